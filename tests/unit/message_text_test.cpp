// The message text display: how a block's characters are laid out in the text layer, and when they
// appear as the clock and the player's keys go. Glyphs are drawn by a recorder of fixed pitch (a
// two-byte character is as wide as its size, a one-byte one half of it), so the layout is checked
// without any rasteriser; the clock and the key counters are the test's own.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/engine_reset.h"
#include "foundation/engine_state.h"
#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/key_counters.h"
#include "foundation/object_tree.h"
#include "foundation/platform.h"
#include "graphics/image_payload.h"
#include "text/glyph_draw.h"
#include "text/message_text.h"

namespace qv {
namespace {

struct Drawn {
  std::string character;
  int32_t x, y;
  bool operator==(const Drawn&) const = default;
};
std::vector<Drawn> gDrawn;

int32_t RecordGlyph(const char* character, const GlyphStyle& style, uint32_t, int32_t x, int32_t y,
                    ObjectNode*) {
  gDrawn.push_back({character, x, y});
  return static_cast<int32_t>(std::strlen(character) == 2 ? style.size : style.size / 2);
}

// Key codes of the default advance (1) and skip (17) keys.
constexpr int kAdvance = 1;
constexpr int kSkip = 17;

class MessageTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineState();
    ASSERT_EQ(CreateMessageTextRecord(), 0);
    gMessageTextState.draw_glyph = RecordGlyph;
    gHeadlessPlatform.time_fixed = true;
    gHeadlessPlatform.time_ms = 5000;
    gDrawn.clear();
    Layer(200, 100);
  }
  void TearDown() override { ResetEngineState(); }

  void Layer(int32_t width, int32_t height) {
    image_ = ImagePayload{};
    image_.width = width;
    image_.height = height;
    pixels_.assign(static_cast<size_t>(width) * height * 4, 0x55);
    image_.pixels = pixels_.data();
    layer_ = ObjectNode{};
    layer_.payload = &image_;
    gMessageText->text_layer = &layer_;
  }
  // Appends the text with the current style, then what the block end appends.
  void Block(const std::string& text, const std::string& ends = "E") {
    AppendMessageText(text.data(), text.size(), false);
    for (char op : ends) {
      if (op == kOpNewLine)
        AppendControlOp(kOpNewLine, true);
      else
        AppendBlockEndBareOp(static_cast<uint8_t>(op));
    }
  }
  // One scheduler visit of a waiting task; true while it still waits.
  bool Visit() {
    ProcessMessageWait(&wait_);
    return wait_ != 0;
  }
  std::vector<std::string> DrawnChars() {
    std::vector<std::string> chars;
    for (const Drawn& d : gDrawn) chars.push_back(d.character);
    return chars;
  }

  ImagePayload image_{};
  std::vector<uint8_t> pixels_;
  ObjectNode layer_{};
  uint8_t wait_ = 1;
};

TEST_F(MessageTextTest, LaysOutCharactersByTheLineBreakingRules) {
  // A layer 200 wide at size 20 (line height 20, 100 high): a line break comes before a character
  // when x + 22 >= 200, the last cell is x + 42 >= 200, the line's end x + 82 >= 200.
  struct Case {
    const char* name;
    std::string text;
    int32_t pen_x;  // the pen where the text starts on the first line
    std::vector<Drawn> drawn;
    int32_t end_x, end_y;
  };
  const std::vector<Case> cases = {
      {"two-byte and one-byte widths", "あa", 0, {{"あ", 0, 0}, {"a", 20, 0}}, 30, 0},
      {"a character that does not fit starts the next line", "あ", 180, {{"あ", 0, 20}}, 20, 20},
      {"a hanging full stop stays in the last cell", "。", 160, {{"。", 160, 0}}, 180, 0},
      {"another character in the last cell moves on", "あ", 160, {{"あ", 0, 20}}, 20, 20},
      {"so does a one-byte one", "a", 160, {{"a", 0, 20}}, 10, 20},
      {"an opening bracket near the end moves on", "「", 120, {{"「", 0, 20}}, 20, 20},
      {"another character near the end stays", "あ", 120, {{"あ", 120, 0}}, 140, 0},
      {"！？ near the end stay together",
       "！？あ",
       120,
       {{"！", 120, 0}, {"？", 140, 0}, {"あ", 0, 20}},
       20,
       20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gMessageText->block_done = 1;
    ResetMessageTextRecord();
    gDrawn.clear();
    gMessageText->pen_x = c.pen_x;
    gMessageText->pen_y = 0;
    Block(c.text);
    wait_ = 1;
    EXPECT_FALSE(Visit());
    EXPECT_EQ(gDrawn, c.drawn);
    EXPECT_EQ(gMessageText->pen_x, c.end_x);
    EXPECT_EQ(gMessageText->pen_y, c.end_y);
  }
}

TEST_F(MessageTextTest, TheExclamationKeepsItsQuestionOnlyWhenItIsTheNextOp) {
  // "！" then a wait op then "？": the pair rule must not eat the wait.
  gMessageText->pen_x = 120;
  AppendMessageText("！", 2, false);
  AppendControlOp(kOpWaitKey, false);
  AppendMessageText("？", 2, false);
  AppendControlOp(kOpBlockEnd, true);
  EXPECT_TRUE(Visit());
  EXPECT_EQ(DrawnChars(), (std::vector<std::string>{"！"}));
  EXPECT_EQ(gMessageText->waiting_for_key, 1);
  gKeyCounters.counter[kAdvance] = 1;
  EXPECT_TRUE(Visit());  // the wait is passed; the rest comes at the next visit
  gKeyCounters.counter[kAdvance] = 2;
  EXPECT_FALSE(Visit());
  EXPECT_EQ(DrawnChars(), (std::vector<std::string>{"！", "？"}));
  EXPECT_EQ(gDrawn[1].x, 140);
}

TEST_F(MessageTextTest, AFullPageDropsTheRestOfTheBlockAndReleasesTheTask) {
  // 100 high: the lines at y 0, 20, 40 and 60 fit (60 + 20 + 2 < 100), the fifth does not.
  gMessageText->line_height = 20;
  std::string text;
  for (int line = 0; line < 6; ++line) text += "あいうえおかきくけ";  // 9 a line; 8 fit
  Block(text);
  EXPECT_FALSE(Visit());
  ASSERT_FALSE(gDrawn.empty());
  EXPECT_EQ(gDrawn.back().y, 60);
  for (const Drawn& d : gDrawn) EXPECT_LE(d.x + 20, 200) << d.character;
  EXPECT_EQ(gDrawn.size(), 4u * 8u);
}

TEST_F(MessageTextTest, TheWaitTimeline) {
  struct Step {
    uint32_t advance_ms;  // the clock moves by this before the visit
    int32_t advance_key, skip_key;
    size_t drawn;  // characters shown after the visit
    bool waiting;
  };
  struct Case {
    const char* name;
    uint32_t speed;
    std::string ends;
    std::vector<Step> steps;
  };
  const std::vector<Case> cases = {
      {"speed 0 shows the block in one frame", 0, "E", {{0, 0, 0, 3, false}}},
      {"100 ms apart, the first at once",
       100,
       "E",
       {{0, 0, 0, 1, true}, {99, 0, 0, 1, true}, {1, 0, 0, 2, true}, {100, 0, 0, 3, false}}},
      {"a 250 ms frame catches up", 100, "E", {{0, 0, 0, 1, true}, {250, 0, 0, 3, false}}},
      {"a held skip key shows the rest at once",
       100,
       "E",
       {{0, 0, 0, 1, true}, {0, 0, 5, 3, false}}},
      {"a wait op waits for an advance key pressed this frame",
       0,
       "CE",
       {{0, 0, 0, 3, true},
        {500, 0, 0, 3, true},
        {0, 2, 0, 3, true},
        {0, 1, 0, 3, true},
        {0, 2, 0, 3, false}}},
      {"a held skip key passes the wait", 0, "CE", {{0, 0, 0, 3, true}, {0, 0, 3, 3, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gMessageText->block_done = 1;
    ResetMessageTextRecord();
    gMessageTextState.skip = 0;
    gMessageText->pen_x = gMessageText->pen_y = 0;
    gMessageText->speed = c.speed;
    gDrawn.clear();
    Block("あいう", c.ends);
    wait_ = 1;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      gHeadlessPlatform.time_ms += s.advance_ms;
      gKeyCounters.counter[kAdvance] = s.advance_key;
      gKeyCounters.counter[kSkip] = s.skip_key;
      EXPECT_EQ(Visit(), s.waiting) << "step " << i;
      EXPECT_EQ(gDrawn.size(), s.drawn) << "step " << i;
    }
  }
}

TEST_F(MessageTextTest, DisplayOffOrOtherValuesDropTheBlockAtOnce) {
  for (uint8_t display : {0, 2}) {
    SCOPED_TRACE(display);
    gMessageText->display_on = display;
    gMessageText->block_done = display == 0;  // the block end marks it with the display off
    Block("あい", display == 0 ? "E" : "CRPE");
    wait_ = 1;
    EXPECT_FALSE(Visit());
    EXPECT_TRUE(gDrawn.empty());
    EXPECT_EQ(gMessageText->op_count, 0);
    EXPECT_EQ(gMessageText->text_length, 0);
  }
}

TEST_F(MessageTextTest, WithoutALayerNothingIsShownAndTheTaskWaits) {
  gMessageText->text_layer = nullptr;
  Block("あ");
  for (int frame = 0; frame < 3; ++frame) EXPECT_TRUE(Visit());
  EXPECT_TRUE(gDrawn.empty());
  gMessageText->text_layer = &layer_;
  EXPECT_FALSE(Visit());
  EXPECT_EQ(gDrawn.size(), 1u);
}

TEST_F(MessageTextTest, ANewPageClearsTheLayerAndAnUnknownOpStopsTheRun) {
  Block("あ", "PE");
  EXPECT_FALSE(Visit());
  EXPECT_EQ(pixels_, std::vector<uint8_t>(pixels_.size(), 0));
  EXPECT_EQ(gMessageText->pen_x, 0);

  AppendControlOp('Z', false);
  wait_ = 1;
  EXPECT_TRUE(Visit());
  EXPECT_EQ(gErrorReport.last_number, kErrBadMessageOp);
  EXPECT_TRUE(StopRequested());
}

TEST_F(MessageTextTest, OpsOutOfStepWithTheTextNeverReadPastIt) {
  // Two-byte ops over a text of three bytes ending in a lead byte: the lead byte is a character
  // of its own, and the ops left over draw nothing.
  AppendMessageText("あ\x82", 3, false);
  EXPECT_EQ(gMessageText->op_count, 2);
  EXPECT_EQ(gMessageText->ops[1], kOpOneByte);
  for (int i = 0; i < 3; ++i) AppendControlOp(kOpTwoByte, false);
  EXPECT_FALSE(Visit());
  EXPECT_EQ(gDrawn.size(), 2u);
  EXPECT_EQ(gDrawn[1].character, "\x82");
  EXPECT_EQ(gMessageText->text_position, gMessageText->text_length);
}

}  // namespace
}  // namespace qv
