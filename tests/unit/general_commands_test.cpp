// The general commands as scripts use them, and the two text rules under them: the field scan of
// comma-separated text files and what a script gets of the clipboard's text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "commands/general_commands.h"
#include "foundation/error_numbers.h"
#include "foundation/frame_pacing.h"
#include "script/command_table.h"
#include "script/text_array.h"
#include "system/clipboard.h"
#include "tests/unit/script_engine_fixture.h"

namespace qv {
namespace {

std::vector<std::string> Fields(const std::string& bytes) {
  std::vector<std::string> fields;
  ScanTextArray(
      bytes.data(), bytes.size(),
      [](void* context, const char* text, size_t length) {
        static_cast<std::vector<std::string>*>(context)->emplace_back(text, length);
      },
      &fields);
  return fields;
}

TEST(TextArrayScan, FieldsOfLines) {
  using V = std::vector<std::string>;
  struct Case {
    std::string bytes;  // as the load command scans it: the file and a CR LF
    V fields;
  };
  const Case cases[] = {
      {"a,b\r\nc,d\r\n", {"a", "b", "c", "d"}},
      {"a,b\r\nc,d\r\n\r\n", {"a", "b", "c", "d", ""}},  // the file's own last line end
      {"a,b\rc,d\nx,\r\n", {"a", "b", "c", "d", "x", ""}},
      {"x\r\n\r\ny,z\r\n", {"", "y", "z"}},  // a line of text without a comma stores nothing
      {"\"a, b\",c\r\n", {"\"a, b\"", "c"}},
      {" a ,\tb \r\n", {"a ", "b "}},       // leading blanks dropped, trailing kept
      {"\" a\",b\r\n", {"a\"", "b"}},       // a quote before a dropped blank goes with it
      {"\"\"\r\nx,y\r\n", {"", "x", "y"}},  // quotes alone make a blank line
      // The double quote ends with its line; the apostrophe's state goes on.
      {"\"a,b\nc,d\r\n", {"c", "d"}},
      {"'a,b\nc',d\r\n", {"c'", "d"}},
      // A lead byte takes the next byte along, a comma too; NULs are text.
      {"\x82,a,b\r\n", {"\x82,a", "b"}},
      {std::string("a\0b,c\r\n", 7), {std::string("a\0b", 3), "c"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Fields(c.bytes), c.fields) << c.bytes;
}

TEST(TextArrayScan, LongFieldsAreCutOnCharacters) {
  const std::string wide = "\x82\xa0";
  std::string text = "aa";
  for (int i = 0; i < 2500; ++i) text += wide;
  const std::vector<std::string> fields = Fields(std::string(5000, 'x') + "," + text + ",\n");
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_EQ(fields[0], std::string(kMaxTextFieldBytes, 'x'));
  EXPECT_EQ(fields[1].size(), 4094u);  // the next character would need bytes 4095 and 4096
  EXPECT_EQ(fields[1].substr(4092), wide);
  EXPECT_EQ(fields[2], "");
}

TEST(TextArrayScan, OpenLastLine) {
  struct Case {
    const char* bytes;
    uint64_t fields;
    bool open_line_text;
  };
  const Case cases[] = {
      {"a,b\r\nc,d", 3, false}, {"a,b\r\nc", 2, true}, {"", 0, false},
      {"x\r", 0, false},        {"a,\x82", 1, false},  // the lead byte at the end stands alone
  };
  for (const Case& c : cases) {
    TextArrayScan scan = ScanTextArray(c.bytes, std::strlen(c.bytes), nullptr, nullptr);
    EXPECT_EQ(scan.fields, c.fields) << c.bytes;
    EXPECT_EQ(scan.open_line_text, c.open_line_text) << c.bytes;
  }
}

TEST(ClipboardText, CutAtTheReadLengthWithoutControlCharacters) {
  const std::string wide = "\x82\xa0";
  std::string long_wide;
  for (int i = 0; i < 600; ++i) long_wide += wide;
  struct Case {
    std::string text;
    std::string kept;
  };
  const Case cases[] = {
      {"a\tb\r\nc\x1f\x7f", "abc\x7f"},
      {long_wide, long_wide.substr(0, 1024)},
      // A character whose lead byte is byte 1023 is taken whole.
      {"a" + long_wide, "a" + long_wide.substr(0, 1024)},
      {"\x81\x1f", "\x81\x1f"},  // a second byte is never dropped
      {std::string(1000, '\n') + "xyz", "xyz"},
  };
  for (const Case& c : cases) EXPECT_EQ(ClipboardTextForScript(c.text), c.kept) << c.text;
}

class GeneralCommandsTest : public ScriptEngineFixture {};

TEST_F(GeneralCommandsTest, ClipboardSetWaitsForTheClipboardAndGetReadsIt) {
  // Held open elsewhere at first: the set waits a frame, then the get reads what it put.
  gHeadlessClipboard.busy_attempts = 1;
  RunMain(
      "global string got = \"-\"\n"
      "global int after = 0\n"
      "label SYSTEM_START\n"
      "clipboard_set(go = 0, text = \"x\\ty\")\n"
      "clipboard_get(go = 0, out = got)\n"
      "after = 1\n");
  EXPECT_FALSE(gHeadlessClipboard.has_text);
  RunPass();
  EXPECT_FALSE(StopRequested()) << gErrorReport.last_text;
  EXPECT_EQ(gHeadlessClipboard.text, "x\ty");
  EXPECT_STREQ(VarGetStringElement(1000, 0), "xy");
  EXPECT_EQ(VarGetIntElement(1001, 0), 1);
}

TEST_F(GeneralCommandsTest, ClipboardGetWithoutTextGoesOnInTheNextFrame) {
  // Empty, then held open elsewhere (with text on it): each get ends the turn, keeps the string
  // and is not tried again; the next frame starts at the instruction after it.
  RunMain(
      "global string got = \"-\"\n"
      "global int after = 0\n"
      "label SYSTEM_START\n"
      "clipboard_get(go = 0, out = got)\n"
      "after = 1\n"
      "clipboard_get(go = 0, out = got)\n"
      "after = 2\n"
      "clipboard_get(go = 0, out = got)\n"
      "after = 3\n"
      "wait(frames = 1)\n"
      "clipboard_get(go = 0, out = got)\n"
      "after = 4\n");
  EXPECT_EQ(VarGetIntElement(1001, 0), 0);
  gHeadlessClipboard = {true, std::string("late\0hidden", 11), 1};
  RunPass();
  EXPECT_EQ(VarGetIntElement(1001, 0), 1);
  EXPECT_STREQ(VarGetStringElement(1000, 0), "-");
  RunPass();
  EXPECT_EQ(VarGetIntElement(1001, 0), 3);
  EXPECT_STREQ(VarGetStringElement(1000, 0), "late");
  // A huge text is read only as far as a script takes it.
  gHeadlessClipboard = {true, std::string(1 << 24, 'h'), 0};
  RunPass();
  EXPECT_EQ(VarGetIntElement(1001, 0), 4);
  EXPECT_EQ(std::string(VarGetStringElement(1000, 0)), std::string(1024, 'h'));
  EXPECT_FALSE(StopRequested()) << gErrorReport.last_text;
  EXPECT_EQ(gErrorReport.last_number, 0u);
}

TEST_F(GeneralCommandsTest, TextArraysLoadAndCount) {
  folder_.Write("list.csv", std::string("a,b\r\nc,d\r\nx\r\ne,f"));
  RunMain(
      "global string names[4] = \"-\"\n"
      "global int counts[2] = 0\n"
      "label SYSTEM_START\n"
      "text_array(file = \"LIST.CSV\", load = 1, var = names[])\n"
      "text_array(file = \"list.csv\", count = 1, var = counts[1])\n");
  EXPECT_FALSE(StopRequested()) << gErrorReport.last_text;
  const char* expected[] = {"a", "b", "c", "d"};  // e and f lie past the array
  for (int i = 0; i < 4; ++i) EXPECT_STREQ(VarGetStringElement(1000, i), expected[i]);
  EXPECT_EQ(VarGetIntElement(1001, 1), 6);
  EXPECT_EQ(VarGetIntElement(1001, 0), 0);
}

TEST_F(GeneralCommandsTest, TextArrayErrors) {
  struct Case {
    const char* statement;
    uint32_t error;
  };
  const Case cases[] = {
      {"text_array(file = \"none.csv\", load = 1, var = names[])", kErrFileMissing},
      {"text_array(file = \"list.csv\", load = 1, var = number)", kErrWrongVariableType},
      {"text_array(load = 1, var = names[])", 0},  // no file named: nothing to do
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    folder_.Write("list.csv", std::string("a,b\n"));
    RunMain(std::string("global string names[2] = \"-\"\nglobal int number = 0\n"
                        "label SYSTEM_START\n") +
            c.statement + "\nnumber = 5\n");
    EXPECT_EQ(gErrorReport.last_number, c.error) << c.statement;
    EXPECT_EQ(StopRequested(), c.error != 0) << c.statement;
  }
}

TEST_F(GeneralCommandsTest, EndProgramStopsAndAsksForARestartByTheLowByte) {
  for (int64_t value : {int64_t{1}, int64_t{257}, int64_t{256}}) {
    TearDown();
    SetUp();
    RunMain("global int after = 0\nlabel SYSTEM_START\nend_program(restart = " +
            std::to_string(value) + ")\nafter = 1\n");
    EXPECT_TRUE(StopRequested());
    EXPECT_EQ(gErrorReport.last_number, 0u);
    EXPECT_EQ(gStartup.restart_requested, value & 0xFF) << value;
    EXPECT_EQ(VarGetIntElement(1000, 0), 0);
  }
}

TEST_F(GeneralCommandsTest, SwitchesAndFrameRate) {
  unchecked_args_ = true;  // values out of range on purpose: what the command itself does
  RunMain(
      "label SYSTEM_START\n"
      "enable_commands(code1 = 0, code98 = 258)\n"
      "frame_rate(fps = 30, skip = 0)\n"
      "frame_rate(fps = 0)\n");  // refused: the rate stays
  EXPECT_FALSE(StopRequested()) << gErrorReport.last_text;
  EXPECT_EQ(CommandEnableTable[1], 0);
  EXPECT_EQ(CommandEnableTable[98], 2);
  EXPECT_EQ(CommandEnableTable[2], 1);
  EXPECT_EQ(gFramePacing.frame_rate, 30);
  EXPECT_EQ(gFramePacing.skip_enabled, 0u);

  // Ids past 99 (code99 is id 100) cannot reach the engine: the writer refuses them.
  ScriptSources sources;
  sources.scripts = {{"main.txt", "label SYSTEM_START\nenable_commands(code99 = 0)\n"}};
  std::vector<CompiledFile> files;
  std::string error;
  EXPECT_NE(CompileScripts(sources, &files, &error), 0);
  EXPECT_NE(error.find("code99"), std::string::npos) << error;
}

TEST_F(GeneralCommandsTest, ScriptListQueries) {
  ScriptSources sources;
  sources.scripts = {{"main.txt",
                      "global int n[8] = -1\nglobal string s[3] = \"-\"\nlabel SYSTEM_START\n"
                      "script_list(count = 1, value = 1, name = 1, entry = 2, out = n[0])\n"
                      "script_list(value = 1, name = 1, entry = 2, out = n[1])\n"
                      "script_list(value = 1, entry = 0, out = n[2])\n"
                      "script_list(value = 1, entry = 3, out = n[3])\n"
                      "script_list(value = 1, out = n[4])\n"
                      "script_list(emote = 1, out = n[5])\n"
                      "script_list(entry = 1, out = n[6])\n"
                      "script_list(name = 1, emote = 1, entry = 2, out = s[0])\n"
                      "script_list(name = 1, entry = 0, out = s[1])\n"
                      "script_list(name = 1, entry = -1, out = s[2])\n"
                      "label HALT\nwait(frames = 1)\njump HALT\n"},
                     {"other.txt", "label OTHER\nwait(frames = 1)\n"}};
  ASSERT_EQ(CompileAndLoad(sources), 0) << gErrorReport.last_text;
  gScripts.list.values = {7, 4000000000u};
  RunPass();
  EXPECT_FALSE(StopRequested()) << gErrorReport.last_text;
  const int64_t numbers[] = {2, 4000000000, 0, 0, 0, 0, 0};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(VarGetIntElement(1000, i), numbers[i]) << i;
  EXPECT_STREQ(VarGetStringElement(1001, 0), "other.txt");
  EXPECT_STREQ(VarGetStringElement(1001, 1), "");
  EXPECT_STREQ(VarGetStringElement(1001, 2), "");
}

}  // namespace
}  // namespace qv
