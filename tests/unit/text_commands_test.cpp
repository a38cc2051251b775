// The text commands as scripts use them: small scripts written with the script writer, loaded by
// the engine and run for one scheduler pass, then the message text's record, the font slots and
// the script's variables are read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/error_numbers.h"
#include "foundation/platform.h"
#include "foundation/window.h"
#include "graphics/image_payload.h"
#include "tests/unit/script_engine_fixture.h"
#include "text/fonts.h"
#include "text/message_text.h"

namespace qv {
namespace {

// Variables 1000..1003 of every case.
constexpr const char* kDeclarations =
    "int a = 7\nint b = 7\nfloat f = 7.5\nstring s = \"x\"\nlabel SYSTEM_START\n";
constexpr uint32_t kA = 1000, kB = 1001, kF = 1002, kS = 1003;

class TextCommandsTest : public ScriptEngineFixture {
 protected:
  void SetUp() override {
    ScriptEngineFixture::SetUp();
    ASSERT_EQ(CreateMessageTextRecord(), 0);
  }
  // Runs the lines for one pass; the script then waits for good.
  void Run(const std::string& lines) {
    ScriptSources sources;
    sources.scripts = {
        {"a.txt", kDeclarations + lines + "\nlabel HALT\nwait(frames = 1)\njump HALT\n"}};
    ASSERT_EQ(CompileAndLoad(sources), 0);
    RunPass();
  }
  std::string Ops() { return reinterpret_cast<const char*>(gMessageText->ops); }
  ObjectNode* Layer(const char* name) {
    std::string path;
    ResolveObjectPath(&path, name, gObjects.layers.current_folder, false);
    ObjectNode* node = CreateObjectNode(&gObjects.layers.root, path, false, 0);
    CreateImagePayload(node);
    return node;
  }
};

TEST_F(TextCommandsTest, StyleOperatorsHoldTheirBounds) {
  unchecked_args_ = true;  // values out of range on purpose: what the command itself does
  struct Case {
    const char* lines;
    int64_t expected;  // what text_info reads back into a
  };
  const Case cases[] = {
      {"text_attr(size = 250)\ntext_attr(size += 10)\ntext_info(size = 1, out = a)", 256},
      {"text_attr(size = 10)\ntext_attr(size -= 20)\ntext_info(size = 1, out = a)", 0},
      {"text_attr(colour = 0x800000)\ntext_attr(colour *= 4)\ntext_info(colour = 1, out = a)",
       0xFFFFFF},
      {"text_attr(size = 30)\ntext_attr(size /= 0)\ntext_info(size = 1, out = a)", 30},
      {"text_attr(size = 300)\ntext_info(size = 1, out = a)", 300},
      // The second colour starts at -1 and counts as -1.
      {"text_info(colour2 = 1, out = a)", -1},
      {"text_attr(colour2 += 5)\ntext_info(colour2 = 1, out = a)", 4},
      // No query stores 0; the first query in order wins.
      {"text_info(out = a)", 0},
      {"text_info(size = 1, colour = 1, out = a)", 0xFFFFFF},
      // A character size without a text to measure is 0.
      {"text_info(width = 1, out = a)", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    SetUp();
    Run(c.lines);
    EXPECT_EQ(VarGetIntElement(kA, 0), c.expected);
    EXPECT_FALSE(StopRequested()) << gErrorReport.last_text;
  }
}

TEST_F(TextCommandsTest, AnotherSlotTakesSlotZerosValueAsBaseAndLeavesSlotZero) {
  Run("text_attr(size = 30)\ntext_attr(slot = 3, size += 5)\ntext_attr(size += 1)");
  EXPECT_EQ(FontSlotAt(3).size, 35u);
  EXPECT_EQ(FontSlotAt(0).size, 31u);
  EXPECT_EQ(gMessageText->size, 31u);
  EXPECT_EQ(CurrentFontSlotIndex(), 0);
}

TEST_F(TextCommandsTest, RefusedNumbers) {
  struct Case {
    std::string lines;
    uint32_t error;
  };
  const std::vector<Case> cases = {
      {"text_attr(slot = 8, size = 1)", kErrArgOutOfRange},
      {"text_attr(font = 0)", kErrArgBelowMinimum},
      {"text_info(font_count = 1, out = b)\ntext_attr(font = b + 1)", kErrFontNumberTooHigh},
      {"text_info(font = 0, face = 1, out = s)", kErrArgBelowMinimum},
      {"window_info(window = 4, exists = 1, out = a)", kErrArgOutOfRange},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    SetUp();
    Run(c.lines);
    EXPECT_EQ(gErrorReport.last_number, c.error);
    EXPECT_TRUE(StopRequested());
  }
}

TEST_F(TextCommandsTest, CharacterOpsCarryTheStyleAndTheirDelays) {
  Run("text_window(speed = 50)\ntext_attr(size = 24, colour = 0x123456)\nsay \"ab\"\n"
      "say \"あ\"\ntext_window(speed = 1)\nvalue_text(value = \"c\")");
  EXPECT_EQ(Ops(), "1121");
  const MessageTextRecord& r = *gMessageText;
  EXPECT_EQ(std::vector<int16_t>(r.op_delay, r.op_delay + 4),
            (std::vector<int16_t>{25, 25, 50, 0}));
  EXPECT_EQ(r.op_size[2], 24);
  EXPECT_EQ(r.op_colour[2], 0x123456u);
  EXPECT_EQ(r.op_second_colour[2], 0xFFFFFFFFu);
  EXPECT_STREQ(r.text, "abあc");
}

TEST_F(TextCommandsTest, TextLimits) {
  const std::string filler = "say \"" + std::string(8180, 'a') + "\"\n";
  struct Case {
    std::string append;
    int32_t length;  // the text's length after it; 8180 when refused
  };
  const std::vector<Case> cases = {
      {"say \"0123456789\"", 8190},
      {"say \"0123456789A\"", 8180},
      {"value_text(value = 123456789)", 8189},  // a value stays below 8190
      {"value_text(value = 1234567890)", 8180},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.append);
    SetUp();
    Run(filler + c.append);
    EXPECT_EQ(gMessageText->text_length, c.length);
    EXPECT_EQ(gMessageText->op_count, c.length);
    EXPECT_EQ(gErrorReport.last_number, c.length == 8180 ? kErrMessageTextFull : 0u);
  }
  SetUp();
  Run("s = \"" + std::string(1000, 'a') + "\"\ns += \"" + std::string(25, 'a') +
      "\"\nvalue_text(value = s)");
  EXPECT_EQ(gErrorReport.last_number, kErrValueTextTooLong);
}

TEST_F(TextCommandsTest, ValueTexts) {
  struct Case {
    const char* value;
    std::string text;
  };
  const Case cases[] = {
      {"1.5", "1.500000"},
      {"-12", "-12"},
      {"\"x\\ty\"", "x y"},
      {"0.1 + 0.2", "0.300000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    SetUp();
    Run(std::string("value_text(value = ") + c.value + ")");
    EXPECT_EQ(std::string(gMessageText->text), c.text);
  }
  // Beyond the doubles: one form for infinity and one for not-a-number, whatever its sign bit.
  const std::string huge = "1" + std::string(308, '0') + ".0 * 10.0";
  for (const auto& [value, text] :
       {std::pair{huge, "inf"}, std::pair{huge + " - " + huge, "nan"}}) {
    SCOPED_TRACE(value);
    SetUp();
    Run("value_text(value = " + value + ")");
    EXPECT_STREQ(gMessageText->text, text);
  }
  // The largest doubles are written out in full, with the same digits on every platform.
  SetUp();
  Run("value_text(value = 1" + std::string(308, '0') + ".0)");
  const std::string text = gMessageText->text;
  EXPECT_EQ(text.size(), 309u + 7u);
  EXPECT_EQ(text.substr(0, 20), "10000000000000000109");
  EXPECT_EQ(text.substr(text.size() - 7), ".000000");
}

TEST_F(TextCommandsTest, BlockEnd) {
  Run("say \"あ\"\ntext_end\na = 1");
  EXPECT_EQ(Ops(), "2CRPE");
  EXPECT_EQ(gMessageText->op_line_height[2], 20);
  EXPECT_EQ(VarGetIntElement(kA, 0), 7);  // the task waits: without a layer for good
  RunPass();
  EXPECT_EQ(VarGetIntElement(kA, 0), 7);

  SetUp();
  Run("text_window(display = 0)\nsay \"あ\"\ntext_end\na = 1");
  EXPECT_EQ(Ops(), "2E");
  RunPass();  // released at the next visit, nothing shown
  EXPECT_EQ(VarGetIntElement(kA, 0), 1);
  EXPECT_EQ(gMessageText->op_count, 0);
}

TEST_F(TextCommandsTest, TextWindowSettings) {
  Run("text_window(advance_key1 = 0, skip_key2 = 32, line_at_end = 0, speed = 70)\n"
      "text_query(line_at_end = 1, out = a)\n"
      "text_window(wait_key = 1, page_at_end = 0)\nb = 1");
  EXPECT_EQ(gMessageTextState.key_codes[0], kUnusedKeyCode);
  EXPECT_EQ(gMessageTextState.key_codes[5], 32u);
  EXPECT_EQ(gMessageText->speed, 70u);
  EXPECT_EQ(VarGetIntElement(kA, 0), 0);
  // A wait op with the display on ends the turn before the switches after it.
  EXPECT_EQ(Ops(), "C");
  EXPECT_EQ(gMessageText->new_page_at_end, 1u);
  EXPECT_EQ(VarGetIntElement(kB, 0), 7);
  RunPass();
  EXPECT_EQ(VarGetIntElement(kB, 0), 1);
}

TEST_F(TextCommandsTest, TheTextLayer) {
  ObjectNode* first = Layer("first");
  Run("text_window(layer = \"first\")\nsay \"あ\"\ntext_window(end_block = 1)\n"
      "wait(frames = 1)\ntext_window(layer = \"missing\")");
  EXPECT_EQ(gMessageText->text_layer, first);
  EXPECT_EQ(PayloadOf(first)->message_text, 1);
  EXPECT_EQ(gMessageText->op_count, 0);  // the block was ended and cleared

  // A path naming nothing leaves no layer behind.
  RunPass();
  EXPECT_EQ(gErrorReport.last_number, kErrObjectNotFound);
  EXPECT_EQ(gMessageText->text_layer, nullptr);
  EXPECT_EQ(PayloadOf(first)->message_text, 0);
}

TEST_F(TextCommandsTest, TheBlockAsSystemVariables) {
  // The text variable holds at most 4095 bytes, cut before a character it would split.
  Run("say \"" + std::string(4094, 'a') + "あ\"\ns = sys[122]");
  EXPECT_EQ(std::string(VarGetStringElement(kS, 0)), std::string(4094, 'a'));
  SetUp();
  Run("say \"aあ\"\ntext_window(new_page = 1)\ns = sys[123]");
  EXPECT_STREQ(VarGetStringElement(kS, 0), "12P");
}

TEST_F(TextCommandsTest, WindowInfo) {
  ASSERT_EQ(CreateWindowRecords(), 0);
  WindowExists[0] = 1;
  gWindowRecords[0]->width = 640;
  gWindowRecords[0]->x = 12;
  gHeadlessPlatform.window_minimised = true;
  Run("window_info(window = 0, width = 1, out = a)\nwindow_info(window = 0, minimized = 1, out = "
      "b)\nwindow_info(window = 0, x = 1, out = f)\nwindow_info(window = 0, title = 1, out = a)\n"
      "wait(frames = 1)\nwindow_info(window = 2, width = 1, out = a)\n"
      "window_info(window = 2, out = f)\nwindow_info(window = 2, title = 1, out = s)");
  EXPECT_EQ(VarGetIntElement(kA, 0), 640);  // a title goes only into a string variable
  EXPECT_EQ(VarGetIntElement(kB, 0), 1);
  EXPECT_EQ(VarGetFloatElement(kF, 0), 12.0);

  // A missing window answers nothing of the variable's own type, whatever was asked.
  RunPass();
  EXPECT_EQ(VarGetIntElement(kA, 0), 0);
  EXPECT_EQ(VarGetFloatElement(kF, 0), 0.0);
  EXPECT_STREQ(VarGetStringElement(kS, 0), "");
  EXPECT_FALSE(StopRequested());
}

}  // namespace
}  // namespace qv
