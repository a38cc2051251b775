/*
 * Checks how the 32-bit words of the settings file become engine settings, and how a location code
 * becomes the save folder. ApplyEngineSettings also takes a flag telling whether the file was
 * read, because a missing file and a file of zeros give different results.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "foundation/settings.h"
#include "tests/unit/test_folder.h"

namespace qv {
namespace {

TEST(Settings, MissingFileKeepsTheDefaults) {
  EngineSettings s;
  uint32_t words[kSettingsWords] = {};
  // With false the words are ignored: these same zeros would otherwise set movie_backend to 0.
  ApplyEngineSettings(words, false, &s);
  EXPECT_EQ(s.movie_backend, 1);
  EXPECT_EQ(s.worker_max, 4);
  EXPECT_EQ(s.frame_scaling, 1);
  EXPECT_EQ(s.smooth_scaling, 1);
  EXPECT_EQ(s.gpu_mode_selected, 0);
  EXPECT_EQ(s.tile_max_width, 0);
}

TEST(Settings, EmptyFileAppliesZeros) {
  // The process number keeps test processes running side by side from sharing the file.
  std::string path =
      ::testing::TempDir() + "empty_qvcfg" + std::to_string(TestFolder::ProcessId()) + ".dat";
  std::fclose(std::fopen(path.c_str(), "wb"));
  // Left uninitialised, so the zeros applied below must come from ReadSettingsWords.
  uint32_t words[kSettingsWords];
  ASSERT_TRUE(ReadSettingsWords(path, words));
  EngineSettings s;
  ApplyEngineSettings(words, true, &s);
  EXPECT_EQ(s.movie_backend, 0);
  EXPECT_EQ(s.use_sse, 0);
  EXPECT_EQ(s.use_sse2, 0);
  EXPECT_EQ(s.worker_max, 1);
  EXPECT_EQ(s.display_mode_change, 1);
  EXPECT_EQ(s.frame_scaling, 1);
  EXPECT_EQ(s.screen_filter, 3);
  EXPECT_EQ(s.gpu_mode_selected, 1);
  EXPECT_EQ(s.tile_max_width, 512);
  EXPECT_EQ(s.tile_max_height, 256);
  std::remove(path.c_str());
}

TEST(Settings, UnknownValuesKeepTheirDefaults) {
  uint32_t words[kSettingsWords] = {};
  words[0] = 7;   // not a movie back-end
  words[4] = 9;   // only 0 limits the workers
  // This word is inverted: 1 gives display_mode_change 0, and 0 gives 1.
  words[6] = 1;   // keep the desktop's display mode
  words[7] = 3;   // scaling mode 0
  words[8] = 7;   // unknown drawing mode
  EngineSettings s;
  ApplyEngineSettings(words, true, &s);
  EXPECT_EQ(s.movie_backend, 1);
  EXPECT_EQ(s.worker_max, 4);
  EXPECT_EQ(s.display_mode_change, 0);
  EXPECT_EQ(s.frame_scaling, 0);
  EXPECT_EQ(s.screen_filter, 0);
  EXPECT_EQ(s.smooth_scaling, 1);
  EXPECT_EQ(s.gpu_mode_selected, 0);
}

// Code 1 builds on the first folder passed, codes 2 and 3 on the second. The unknown code 4 falls
// back to the relative folder of code 0.
TEST(Settings, SaveFolderByLocationCode) {
  struct Case {
    uint32_t code;
    const char* folder;
  } cases[] = {
      {0, "save\\"},
      {1, "c:\\appdata\\MySoftware_SaveData\\MyGame\\save\\"},
      {2, "c:\\docs\\MySoftware_SaveData\\MyGame\\save\\"},
      {3, "c:\\docs\\My Games\\MySoftware_SaveData\\MyGame\\save\\"},
      {4, "save\\"},
  };
  for (const Case& c : cases) {
    EngineSettings s;
    ApplySaveLocation(c.code, "c:\\appdata", "c:\\docs", &s);
    EXPECT_EQ(s.save_folder, c.folder) << c.code;
  }
}

}  // namespace
}  // namespace qv
