// The dialog command as scripts use it: message boxes (their style, and the answer stored as 1, 2
// or 3) and the input dialog, both answered through the headless log, and the answer numbers of
// every button a player can press.
#include <gtest/gtest.h>

#include <string>

#include "commands/dialog_command.h"
#include "foundation/error_numbers.h"
#include "foundation/message_box.h"
#include "input/input.h"
#include "shell/input_dialog.h"
#include "tests/unit/error_capture.h"
#include "tests/unit/headless_log_capture.h"
#include "tests/unit/script_engine_fixture.h"

namespace qv {
namespace {

class DialogCommandTest : public ScriptEngineFixture {
 protected:
  // Runs one dialog line with int n, float f, text s declared (n and f -1, s "-").
  void Run(const std::string& line) {
    RunMain(
        "global int n = -1\nglobal float f = -1.0\nglobal string s = \"-\"\n"
        "label SYSTEM_START\n" +
        line);
  }
};

TEST_F(DialogCommandTest, BoxStyleAndStoredDefaultAnswer) {
  struct Case {
    const char* arguments;
    uint32_t style;
    int answer;  // the default button's, as Windows numbers it
    int64_t stored;
  };
  const Case cases[] = {
      {"out = n", kMbOk, kIdOk, 1},
      {"default = 3, icon = 5, out = n", kMbDefButton3, kIdOk, 1},
      {"ok_cancel = 0, default = 2, icon = 1, out = n",
       kMbOkCancel | kMbDefButton2 | kMbIconInformation, kIdCancel, 2},
      {"ok_cancel = 1, yes_no = 1, default = 2, icon = 4, out = n",
       kMbYesNo | kMbDefButton2 | kMbIconError, kIdNo, 2},
      // Of the button sets, Yes/No/Cancel wins wherever the line names it.
      {"yes_no_cancel = 1, yes_no = 1, default = 3, icon = 2, out = n",
       kMbYesNoCancel | kMbDefButton3 | kMbIconQuestion, kIdCancel, 3},
      {"yes_no = 1, ok_cancel = 1, icon = 3, out = n", kMbYesNo | kMbIconWarning, kIdYes, 1},
      {"yes_no = 1, default = 258", kMbYesNo, kIdYes, -1},  // no variable: nothing stored
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    HeadlessLogCapture log;
    Run(std::string("dialog(caption = \"C\", text = \"T\", ") + c.arguments + ")");
    EXPECT_EQ(TakeReportedError(), "") << c.arguments;
    EXPECT_EQ(log.Read(), "msgbox\tcaption=C\ttext=T\tstyle=" + std::to_string(c.style) +
                              "\tanswer=" + std::to_string(c.answer) + "\n")
        << c.arguments;
    EXPECT_EQ(VarGetIntElement(1000, 0), c.stored) << c.arguments;
  }
}

TEST(DialogAnswerNumber, EveryButtonOfEverySet) {
  struct Case {
    uint32_t style;
    int answer;
    int number;
  };
  const Case cases[] = {
      {kMbOk, kIdOk, 1},
      {kMbOk | kMbDefButton2, kIdCancel, 2},  // Escape on an OK box
      {kMbOkCancel, kIdOk, 1},
      {kMbOkCancel | kMbIconError, kIdCancel, 2},
      {kMbYesNo, kIdYes, 1},
      {kMbYesNo, kIdNo, 2},
      {kMbYesNoCancel, kIdYes, 1},
      {kMbYesNoCancel | kMbDefButton3, kIdNo, 2},
      {kMbYesNoCancel, kIdCancel, 3},
      // A box that failed (0), or an answer of no button the set has, stores nothing.
      {kMbYesNoCancel, 0, 0},
      {kMbYesNo, kIdOk, 0},
      {kMbOkCancel, kIdYes, 0},
      {kMbRetryCancel, kIdCancel, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DialogAnswerNumber(c.style, c.answer), c.number) << c.style << " " << c.answer;
}

TEST_F(DialogCommandTest, AnswerGoesIntoFloatsAndElementsButATextVariableIsFatal) {
  {
    HeadlessLogCapture log;
    RunMain(
        "global float g[3] = 0.5\nlabel SYSTEM_START\n"
        "dialog(yes_no_cancel = 1, default = 2, out = g[2])");
    EXPECT_EQ(TakeReportedError(), "");
    EXPECT_EQ(VarGetFloatElement(1000, 1), 0.5);
    EXPECT_EQ(VarGetFloatElement(1000, 2), 2.0);
  }
  for (const char* line : {"dialog(text = \"T\", out = s)", "dialog(input = 1, out = s)",
                           "dialog(input = 1, out_text = n)"}) {
    TearDown();
    SetUp();
    HeadlessLogCapture log;
    Run(line);
    EXPECT_EQ(gErrorReport.last_number, kErrWrongVariableType) << line;
    EXPECT_TRUE(StopRequested()) << line;
  }
}

TEST_F(DialogCommandTest, InputDialogIsARecordAnsweredWithItsInitialText) {
  HeadlessLogCapture log;
  // "Alice" in katakana, in Shift-JIS.
  const std::string alice = "\x83\x41\x83\x8a\x83\x58";
  Run("dialog(caption = \"Name\", text = \"Who?\", initial = \"" + alice +
      "\", input = 0, limit = 8, out = n, out_text = s)");
  EXPECT_EQ(TakeReportedError(), "");
  EXPECT_EQ(log.Read(),
            "dialog\tcaption=Name\tlabel=Who?\ttext=" + alice + "\tlimit=8\tanswer=1\n");
  EXPECT_EQ(VarGetIntElement(1000, 0), 1);
  EXPECT_EQ(VarGetStringElement(1002, 0), alice);
}

TEST(InputDialog, TheEnteredTextIsCutOnACharacterAndTheEditBoxLimited) {
  InputDialogRequest request;
  request.initial_text = std::string(kInputDialogTextBytes - 1, 'a') + "\x83\x41" + "b";
  EXPECT_EQ(InputDialogUntouchedText(request), std::string(kInputDialogTextBytes - 1, 'a'));
  request.initial_text = "\x83\x41\\";
  EXPECT_EQ(InputDialogUntouchedText(request), "\x83\x41\\");
  struct Case {
    int64_t limit;
    uint32_t edit;
  } cases[] = {{8, 8},       {1, 1},       {0, 4095},        {-5, 4095},
               {4095, 4095}, {4096, 4095}, {1LL << 40, 4095}};
  for (const Case& c : cases) EXPECT_EQ(InputDialogEditLimit(c.limit), c.edit) << c.limit;
}

TEST_F(DialogCommandTest, AHiddenCursorIsShownOnceForTheDialog) {
  HeadlessLogCapture log;
  gCursor.visible = 0;
  gHeadlessInput.cursor_display_count = -1;
  Run("dialog(text = \"T\")\ndialog(input = 1)");
  EXPECT_EQ(TakeReportedError(), "");
  EXPECT_EQ(gCursor.visible, 1);
  EXPECT_EQ(gCursor.request, 0);
  EXPECT_EQ(gHeadlessInput.cursor_display_count, 0);
  EXPECT_EQ(gHeadlessInput.cursor_calls, 1u);
}

}  // namespace
}  // namespace qv
