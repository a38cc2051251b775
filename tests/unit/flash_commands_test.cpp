// The Flash movie commands over the headless twin of the host window and the control: what the
// scripts see with and without a control, the missing file, the names and paths too long to use,
// a second open while a movie is shown, and the root variable's integer texts.
#include <gtest/gtest.h>

#include <string>

#include "foundation/engine_config.h"
#include "foundation/error_numbers.h"
#include "foundation/window.h"
#include "media/flash_host.h"
#include "tests/unit/headless_log_capture.h"
#include "tests/unit/script_engine_fixture.h"

namespace qv {
namespace {

// The integer parser is tested alone, and FlashCommandsTest then runs flash_open, flash_info and
// flash_close from scripts. gHeadlessFlash works both ways: before Run a test sets whether a
// window or control can be made and what the control answers, and afterwards it reads the counts
// of things made and released. gFlash holds the engine's own record of the movie. Scripts put
// their answers into the array q, which Queries turns into one string for comparison.
TEST(FlashInteger, BlanksSignDigitsWithin64Bits) {
  struct Case {
    const char* text;
    bool parsed;
    int64_t value;
  };
  // The limits are tested from both sides: 9223372036854775807 is accepted, and one more is
  // refused instead of wrapping round to a negative number.
  const Case cases[] = {
      {"42", true, 42},
      {"  -17\t", true, -17},
      {"+5", true, 5},
      {"007", true, 7},
      {"9223372036854775807", true, INT64_MAX},
      {"-9223372036854775808", true, INT64_MIN},
      {"9223372036854775808", false, 0},
      {"-9223372036854775809", false, 0},
      {"99999999999999999999999", false, 0},
      {"", false, 0},
      {"   ", false, 0},
      {"-", false, 0},
      {"+-1", false, 0},
      {"1 2", false, 0},
      {"12a", false, 0},
      {"0x10", false, 0},
      {"1.5", false, 0},
      {"\x82\x50", false, 0},  // a full-width digit is no digit
  };
  for (const Case& c : cases) {
    int64_t value = 0;
    EXPECT_EQ(ParseFlashInteger(c.text, &value), c.parsed) << c.text;
    // The value is compared only after a successful parse; for refused text the table makes no
    // claim about the output.
    if (c.parsed) EXPECT_EQ(value, c.value) << c.text;
  }
}

class FlashCommandsTest : public ScriptEngineFixture {
 protected:
  // gWindowRecords[0] is pointed at a member of this fixture, so the old pointer is saved first
  // and put back in TearDown. Left in place, it would dangle once the fixture is gone.
  void SetUp() override {
    ScriptEngineFixture::SetUp();
    gHeadlessFlash = {};
    // The picture is 64 x 32; the frame twice its size inside a client with a border of 10 and 20
    // pixels.
    window_ = WindowRecord{};
    window_.width = 64;
    window_.height = 32;
    saved_window_ = gWindowRecords[0];
    gWindowRecords[0] = &window_;
    gFrame.width = 128;
    gFrame.height = 64;
    gFrame.present_offset_x = 10;
    gFrame.present_offset_y = 20;
    gPaths.working_folder = "c:\\game\\";
    folder_.Folder("movie");
    // Three bytes are enough, because these tests need the file to be found and never play it.
    folder_.Write("movie\\intro.swf", "FWS");
  }
  void TearDown() override {
    gWindowRecords[0] = saved_window_;
    gHeadlessFlash = {};
    ScriptEngineFixture::TearDown();
  }
  // Runs the lines, then writes each query of `selectors` into q[0], q[1], ...
  void Run(const std::string& lines) {
    // q is declared first, which makes it variable 1000. Its elements start at -1, so a query that
    // never ran can be told from one that answered 0.
    RunMain("global int q[9] = -1\nlabel SYSTEM_START\n" + lines);
  }
  // A blank follows each number, the last included, so expected strings end in a blank and the
  // substr calls elsewhere count it.
  std::string Queries() {
    std::string all;
    for (int i = 0; i < 9; ++i) all += std::to_string(VarGetIntElement(1000, i)) + " ";
    return all;
  }
  // Query i writes q[i], so the order of these names is the order of the numbers in the string
  // from Queries.
  static std::string AllQueries() {
    const char* names[] = {"playing", "variable", "x",    "y",    "width",
                           "height",  "frame",    "user", "total"};
    std::string lines;
    for (int i = 0; i < 9; ++i)
      lines +=
          "flash_info(" + std::string(names[i]) + " = 1, out = q[" + std::to_string(i) + "])\n";
    return lines;
  }
  HeadlessLogCapture log_;
  WindowRecord window_{};
  WindowRecord* saved_window_ = nullptr;
};

TEST_F(FlashCommandsTest, WithoutAControlTheWindowShowsAndTheQueriesAnswerZero) {
  Run("flash_open(file = \"Movie/Intro.SWF\", show = 1, user = 7, x = 4)\n" + AllQueries());
  ASSERT_FALSE(StopRequested()) << gErrorReport.last_text;
  EXPECT_EQ(gFlash.file_name, "movie\\intro.swf");
  // The window is made even though control_available was left false by the reset in SetUp.
  EXPECT_EQ(gHeadlessFlash.windows_made, 1);
  // Not given: the whole picture; scaled to the frame and moved by its offset.
  EXPECT_EQ(Queries(), "0 0 4 0 64 32 0 7 0 ");
  const FlashRect& at = gHeadlessFlash.last_move;
  // The frame is twice the picture's width, so x = 4 becomes 8, and the border of 10 brings it to
  // 18.
  EXPECT_EQ(at.x, 10 + 8);
  EXPECT_EQ(at.y, 20);
  EXPECT_EQ(at.width, 128);
  EXPECT_EQ(at.height, 64);
  EXPECT_EQ(log_.Read().find("msgbox"), std::string::npos) << "no control is no error";
}

// The second open works on the stored rectangle: x is 3 + 2 = 5 and width 20 * 2 = 40, while
// dividing the height by 0 leaves it at 10. These values must survive the close, whereas frame,
// total and user go back to 0.
TEST_F(FlashCommandsTest, CloseForgetsAllButTheRectangle) {
  gHeadlessFlash.control_available = true;
  gHeadlessFlash.total_frames = 30;
  gHeadlessFlash.current_frame = 12;
  gHeadlessFlash.playing = true;
  Run("flash_open(file = \"movie/intro.swf\", x = 3, y = 5, width = 20, height = 10)\n"
      "flash_open(show = 1, user = 9, x += 2, width *= 2, height /= 0)\n"
      "flash_info(total = 1, out = q[0])\n"
      "flash_info(frame = 1, out = q[1])\n"
      "flash_info(playing = 1, out = q[2])\n"
      "flash_info(user = 1, out = q[3])\n"
      "flash_close()\n"
      "flash_info(total = 1, out = q[4])\n"
      "flash_info(frame = 1, out = q[5])\n"
      "flash_info(user = 1, out = q[6])\n"
      "flash_info(x = 1, out = q[7])\n"
      "flash_info(width = 1, playing = 1, out = q[8])\n");
  ASSERT_FALSE(StopRequested()) << gErrorReport.last_text;
  // The first open only keeps the name and the rectangle; the second shows them.
  EXPECT_EQ(gHeadlessFlash.controls_made, 1);
  EXPECT_EQ(gHeadlessFlash.last_path, "c:\\game\\movie\\intro.swf");
  // The last number comes from a query that asks for width and playing together. It is 0 and not
  // the stored width of 40, so playing takes precedence.
  EXPECT_EQ(Queries(), "30 12 1 9 0 0 0 5 0 ");
  EXPECT_EQ(gHeadlessFlash.controls_released, 1);
  EXPECT_EQ(gHeadlessFlash.windows_destroyed, 1);
  EXPECT_EQ(gFlash.references, 0);
  EXPECT_EQ(gFlash.control, nullptr);
  EXPECT_EQ(gFlash.width, 40);
  EXPECT_EQ(gFlash.height, 10);
}

// The second open names no file and reuses the stored name. It makes its own window and control
// after the first pair is released, and the second close finds nothing shown, so the counts stay
// at two.
TEST_F(FlashCommandsTest, ASecondOpenClosesTheShownMovieFirst) {
  gHeadlessFlash.control_available = true;
  Run("flash_open(file = \"movie/intro.swf\", show = 1)\n"
      "flash_open(show = 1)\n"
      "flash_close()\n"
      "flash_close()\n");
  ASSERT_FALSE(StopRequested()) << gErrorReport.last_text;
  EXPECT_EQ(gHeadlessFlash.windows_made, 2);
  EXPECT_EQ(gHeadlessFlash.windows_destroyed, 2);
  EXPECT_EQ(gHeadlessFlash.controls_made, 2);
  EXPECT_EQ(gHeadlessFlash.controls_released, 2) << "each control released once";
  EXPECT_EQ(gHeadlessFlash.last_path, "c:\\game\\movie\\intro.swf") << "the name is kept";
  EXPECT_EQ(gFlash.references, 0);
}

// The rectangle is taken over before the file is looked for, so y becomes 6 while the shown movie,
// its name and its window stay as they were. The error stops the script before its last query.
TEST_F(FlashCommandsTest, AMissingFileChangesOnlyTheRectangle) {
  gHeadlessFlash.control_available = true;
  Run("flash_open(file = \"movie/intro.swf\", show = 1, user = 3)\n"
      "flash_open(file = \"movie/none.swf\", show = 1, y = 6)\n"
      "flash_info(user = 1, out = q[0])\n");
  EXPECT_TRUE(StopRequested());
  EXPECT_EQ(gErrorReport.last_number, kErrFileMissing);
  EXPECT_NE(gErrorReport.last_text.find("movie\\none.swf"), std::string::npos);
  EXPECT_EQ(gFlash.file_name, "movie\\intro.swf");
  EXPECT_EQ(gFlash.active, 1);
  EXPECT_EQ(gHeadlessFlash.windows_made, 1);
  EXPECT_EQ(gFlash.x, 0);
  EXPECT_EQ(gFlash.y, 6);
  EXPECT_EQ(gFlash.width, 64);
}

TEST_F(FlashCommandsTest, NamesAndPathsTooLongToUse) {
  gHeadlessFlash.control_available = true;
  // 287 bytes are kept; 288 are refused as a missing file.
  const std::string folder(200, 'a');
  // 200 + 1 + 82 + 4 makes 287 bytes, and the next name has one 'b' more.
  const std::string kept = folder + "\\" + std::string(82, 'b') + ".swf";
  const std::string refused = folder + "\\" + std::string(83, 'b') + ".swf";
  folder_.Folder(folder);
  folder_.Write(kept, "FWS");
  // The file with the long name really exists, so its length alone can cause the refusal.
  folder_.Write(refused, "FWS");
  const auto script_name = [](std::string name) {
    // Byte 200 is the separator after the folder of 200 letters; scripts here write it as '/'.
    name[200] = '/';
    return name;
  };
  Run("flash_open(file = \"" + script_name(kept) + "\")\nflash_open(file = \"" +
      script_name(refused) + "\")\n");
  EXPECT_TRUE(StopRequested());
  EXPECT_EQ(gErrorReport.last_number, kErrFileMissing);
  EXPECT_EQ(gFlash.file_name, kept);
}

TEST_F(FlashCommandsTest, APathOver261Utf16UnitsMakesNoControl) {
  gHeadlessFlash.control_available = true;
  gHeadlessFlash.total_frames = 5;
  // The working folder makes the path long (the files themselves stay short, which Windows needs);
  // a double-byte character is one unit: 261 units make a control, 262 show the window without.
  gPaths.working_folder = "c:\\" + std::string(261 - 4 - 5, 'w') + "\\";
  const std::string fits = "\x93\xfa.swf";   // "日.swf", 5 units
  const std::string over = "\x93\xfax.swf";  // 6 units
  folder_.Write(fits, "FWS");
  folder_.Write(over, "FWS");
  Run("flash_open(file = \"" + fits + "\", show = 1)\nflash_info(total = 1, out = q[0])\n" +
      "flash_open(file = \"" + over + "\", show = 1)\nflash_info(total = 1, out = q[1])\n" +
      "flash_info(user = 1, playing = 1, out = q[2])\n");
  ASSERT_FALSE(StopRequested()) << gErrorReport.last_text;
  // One control but two windows: the path that is too long still shows its window and is no script
  // error, and the total then reads 0.
  EXPECT_EQ(gHeadlessFlash.controls_made, 1) << gHeadlessFlash.last_path;
  EXPECT_EQ(Queries().substr(0, 6), "5 0 0 ");
  EXPECT_EQ(gFlash.active, 1);
  EXPECT_EQ(gHeadlessFlash.windows_made, 2);
}

// Without a window the open is given up: the user value 4 is not kept and the movie stays
// inactive. The script sees no error and goes on to its query.
TEST_F(FlashCommandsTest, NoWindowShowsTheBoxAndKeepsTheMovieClosed) {
  gHeadlessFlash.window_fails = true;
  Run("flash_open(file = \"movie/intro.swf\", show = 1, user = 4)\n"
      "flash_info(user = 1, out = q[0])\n");
  ASSERT_FALSE(StopRequested()) << gErrorReport.last_text;
  EXPECT_EQ(gFlash.active, 0);
  EXPECT_EQ(gFlash.user_value, 0);
  EXPECT_EQ(VarGetIntElement(1000, 0), 0);
  EXPECT_NE(log_.Read().find("ウィンドウを生成できませんでした。"), std::string::npos);
}

TEST_F(FlashCommandsTest, TheRootVariableDerezu) {
  gHeadlessFlash.control_available = true;
  gHeadlessFlash.variables["derezu"] = " 12 ";
  gHeadlessFlash.variables["other"] = "5";
  // The selector's own value names nothing: "derezu" is always read.
  Run("flash_info(variable = 1, out = q[0])\n"
      "flash_open(file = \"movie/intro.swf\", show = 1)\n"
      "flash_info(variable = 99, out = q[1])\n");
  // Before the movie is opened the answer is 0. Afterwards " 12 " reads as 12, so blanks around
  // the number are allowed.
  EXPECT_EQ(Queries().substr(0, 5), "0 12 ");
  EXPECT_EQ(log_.Read().find("msgbox"), std::string::npos) << "no box without a control";

  struct Case {
    const char* text;  // null: the control has no such variable
    int64_t value;
  };
  const Case cases[] = {{"-3", -3}, {"x", 0}, {"", 0}, {"99999999999999999999", 0}, {nullptr, 0}};
  for (const Case& c : cases) {
    gHeadlessFlash.variables.clear();
    if (c.text) gHeadlessFlash.variables["derezu"] = c.text;
    // The log keeps growing, so its length is noted first and only text added by this call is
    // searched for the box.
    const size_t before = log_.Read().size();
    EXPECT_EQ(GetFlashVariable(kFlashScriptVariable), c.value) << (c.text ? c.text : "(none)");
    const bool box =
        log_.Read().find("変数 derezu が見つかりませんでした。", before) != std::string::npos;
    // In this table each 0 stands for a failed read, be it text that is no number, too large,
    // empty or missing, and each shows the box. A variable whose text is "0" is not among the
    // cases, so its behaviour is not settled here.
    EXPECT_EQ(box, c.value == 0) << (c.text ? c.text : "(none)");
  }
}

}  // namespace
}  // namespace qv
