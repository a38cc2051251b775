#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "graphics/image_payload.h"
#include "media/emote_binding.h"

namespace qv {
namespace {

// A folder of its own as the current directory, with or without the two E-mote libraries.
class EmoteBindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    folder_ = std::string(temp) + "qv_emote_test\\";
    CreateDirectoryA(folder_.c_str(), nullptr);
    GetCurrentDirectoryA(sizeof saved_, saved_);
    SetCurrentDirectoryA(folder_.c_str());
    log_ = folder_ + "emote.log";
    DeleteFileA(log_.c_str());
    _putenv_s("QV_HEADLESS_LOG", log_.c_str());
  }
  void TearDown() override {
    FreeEmoteLibrary();
    _putenv_s("QV_HEADLESS_LOG", "");
    SetCurrentDirectoryA(saved_);
    for (const char* name : {"QVEmote.dll", "emotedriver.dll", "emote.log"})
      DeleteFileA((folder_ + name).c_str());
    RemoveDirectoryA(folder_.c_str());
  }
  void CopyLibrary(const char* name) {
    const char* outside = std::getenv("QV_OUTSIDE");
    ASSERT_NE(outside, nullptr);
    ASSERT_TRUE(CopyFileA((std::string(outside) + "\\" + name).c_str(), (folder_ + name).c_str(), FALSE));
  }
  std::string Log() {
    std::ifstream in(log_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string folder_;
  std::string log_;
  char saved_[MAX_PATH];
};

TEST_F(EmoteBindingTest, RunsWithoutTheLibraries) {
  EXPECT_EQ(LoadEmoteDriver(), 0);
  EXPECT_FALSE(gEmote.available);
  CopyLibrary("QVEmote.dll");  // the wrapper alone is not enough
  EXPECT_EQ(LoadEmoteDriver(), 0);
  EXPECT_FALSE(gEmote.available);
  EXPECT_EQ(gEmote.module, nullptr);
}

TEST_F(EmoteBindingTest, BindsEveryOrdinalAndReleasesPlayersAtShutdown) {
  CopyLibrary("QVEmote.dll");
  CopyLibrary("emotedriver.dll");
  ASSERT_EQ(LoadEmoteDriver(), 0);
  ASSERT_TRUE(gEmote.available);
  for (int ordinal = 1; ordinal < kEmoteOrdinals; ++ordinal)
    EXPECT_EQ(gEmote.entries[ordinal] != nullptr, IsEmoteOrdinal(ordinal)) << ordinal;

  ImagePayload payload{};
  payload.emote_player = 7;
  gEmote.slots[5] = &payload;
  gEmote.driver = &payload;  // any non-null driver object
  EXPECT_EQ(IsEmoteAnimating(), 0);
  ReleaseEmotePlayers();
  EXPECT_EQ(gEmote.slots[5], nullptr);
  EXPECT_EQ(payload.emote_player, 0u);
  EXPECT_EQ(gEmote.driver, nullptr);
  EXPECT_EQ(Log(), "emote\tordinal=255\nemote\tordinal=246\nemote\tordinal=202\nemote\tordinal=102\n");
}

}  // namespace
}  // namespace qv
