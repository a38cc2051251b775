#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "foundation/headless_log.h"
#include "foundation/message_box.h"
#include "tests/unit/headless_log_capture.h"

namespace qv {
namespace {

class HeadlessLogTest : public ::testing::Test {
 protected:
  HeadlessLogCapture log_;
};

TEST_F(HeadlessLogTest, RecordsStayOnOneLineWithTheirBytes) {
  // A double-byte character whose second byte is a backslash passes unchanged; a real backslash
  // is escaped.
  HeadlessLogRecord("msgbox", {{"caption", "エラー"}, {"text", "a\tb\r\nソ\\"}, {"answer", 1}});
  HeadlessLogRecord("error", {{"number", int64_t{100242}}, {"fatal", 1}});
  EXPECT_EQ(log_.Read(),
            "msgbox\tcaption=エラー\ttext=a\\tb\\r\\n\x83\\\\\\\tanswer=1\n"
            "error\tnumber=100242\tfatal=1\n");
}

TEST_F(HeadlessLogTest, MessageBoxIsLoggedAndAnsweredWithItsDefault) {
  EXPECT_EQ(ShowMessageBox("", "IDR miss.", kMbOk), kIdOk);
  EXPECT_EQ(ShowMessageBox("確認", "終了しますか？", kMbYesNo | kMbDefButton2), kIdNo);
  std::string log = log_.Read();
  EXPECT_NE(log.find("msgbox\tcaption=\ttext=IDR miss.\tstyle=0\tanswer=1\n"), std::string::npos);
  EXPECT_NE(log.find("text=終了しますか？\tstyle=260\tanswer=7\n"), std::string::npos);
}

// The shell's box answers while the headless log is off; with the log on, the log takes every box
// and the installed one is never shown. With none installed the default answers.
TEST(MessageBoxShower, InstalledBoxAnswersUnlessTheLogTakesIt) {
  static int shown = 0;
  constexpr uint32_t kStyle = kMbRetryCancel | kMbDefButton2;
  SetHeadlessLogPathForTest("");
  SetMessageBoxShower([](const char*, const char*, uint32_t) { return ++shown, kIdRetry; });
  EXPECT_EQ(ShowMessageBox("c", "t", kStyle), kIdRetry);
  {
    HeadlessLogCapture log;
    EXPECT_EQ(ShowMessageBox("c", "t", kStyle), kIdCancel);
  }
  SetMessageBoxShower(nullptr);
  EXPECT_EQ(ShowMessageBox("c", "t", kStyle), kIdCancel);
  EXPECT_EQ(shown, 1);
}

TEST(MessageBoxDefaults, DefaultButtonOfEveryButtonSet) {
  struct Case {
    uint32_t style;
    int answer;
  } cases[] = {
      {kMbOk, kIdOk},
      {kMbOkCancel, kIdOk},
      {kMbOkCancel | kMbDefButton2, kIdCancel},
      {kMbAbortRetryIgnore | kMbDefButton3, kIdIgnore},
      {kMbYesNoCancel, kIdYes},
      {kMbYesNoCancel | kMbDefButton3, kIdCancel},
      {kMbYesNo | kMbIconQuestion, kIdYes},
      {kMbRetryCancel | kMbDefButton2, kIdCancel},
      {0xF, kIdOk},                    // unknown button set: a plain OK box
      {kMbYesNo | 0x300, kIdYes},      // fourth default button does not exist for two buttons
  };
  for (const Case& c : cases) EXPECT_EQ(DefaultMessageBoxAnswer(c.style), c.answer) << c.style;
}

}  // namespace
}  // namespace qv
