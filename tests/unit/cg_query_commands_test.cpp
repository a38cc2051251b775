// Deleting pictures and asking about them, as scripts do.
#include "commands/cg_query_commands.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/engine_state.h"
#include "foundation/error_report.h"
#include "foundation/object_tree.h"
#include "foundation/system_objects.h"
#include "foundation/window.h"
#include "graphics/image_payload.h"
#include "image_files.h"
#include "script/variables.h"
#include "tests/unit/cg_script_fixture.h"

namespace qv {
namespace {

// Runs scripts that load, share and delete pictures or ask about them, then checks the object
// tree, the window record and the variables the answers land in. SetUp puts a window on the W0
// folder in slot 0 and writes two small pictures whose pixels are known exactly. The tests then
// hand script text to Run and read results through Node, PayloadOf and Int. The global window slot
// is borrowed, so SetUp and TearDown must run in pairs.
class CgQueryTest : public CgScriptFixture {
 protected:
  void SetUp() override {
    CgScriptFixture::SetUp();
    // Window 0, 20 x 20, showing the W0 folder.
    window_ = WindowRecord{};
    // Elements 2 and 3 hold the far corner, so the window covers 0..19 both ways and px = -1 falls
    // outside it.
    window_.client_rect[2] = 20;
    window_.client_rect[3] = 20;
    window_.layer_root = Node("W0", FindMode::kFolder);
    if (ImagePayload* root = PayloadOf(window_.layer_root)) root->window_root = 1;
    saved_window_ = gWindowRecords[0];
    gWindowRecords[0] = &window_;
    // a.png: 8 x 9, transparent but for one half-transparent red pixel at (5, 7).
    test::PngLayout sparse;
    sparse.width = 8;
    sparse.height = 9;
    sparse.colour_type = PNG_COLOR_TYPE_RGB_ALPHA;
    sparse.samples.assign(8 * 9 * 4, 0);
    // Row 7, column 5 of an 8-wide picture with four samples a pixel: (7 * 8 + 5) * 4 = 244 is red
    // and 247 is alpha. Red 200 is 0xC8, hence the 0xC80000 expected from pixel_colour, which
    // leaves the alpha out.
    sparse.samples[(7 * 8 + 5) * 4] = 200;
    sparse.samples[(7 * 8 + 5) * 4 + 3] = 128;
    folder_.Write("a.png", test::EncodePng(sparse));
    // w.png: 4 x 3 opaque white.
    test::PngLayout white;
    white.width = 4;
    white.height = 3;
    white.samples.assign(4 * 3 * 3, 255);
    folder_.Write("w.png", test::EncodePng(white));
  }
  void TearDown() override {
    // window_ is a member of the fixture, so the global slot must stop pointing at it before the
    // fixture is destroyed.
    gWindowRecords[0] = saved_window_;
    CgScriptFixture::TearDown();
  }
  // The variable must already exist, because the result of the lookup is used unchecked. The first
  // global a script declares is number 1000, the next 1001.
  int64_t Int(uint32_t number) { return FindVariable(number)->ints[0]; }

  WindowRecord window_{};
  WindowRecord* saved_window_ = nullptr;
};

TEST_F(CgQueryTest, DeletingAFolderTakesEverythingInItAndTheWindowsRoot) {
  Run("cg(name = \"box/\", width = 4, height = 4, order = 2)\n"
      "cg(name = \"box/a\", file = \"a.png\", order = 1)\n"
      "cg(name = \"b\", file = \"a.png\", order = 3)\n"
      "cg_delete(name = \":W0/\")");
  ASSERT_EQ(StopFlag.load(), 0) << gErrorReport.last_text;
  EXPECT_FALSE(Node("W0", FindMode::kFolder));
  // The window pointed straight at the W0 node, so this pointer would dangle if deleting the
  // folder did not clear it.
  EXPECT_EQ(window_.layer_root, nullptr);
}

TEST_F(CgQueryTest, DeletingASharedPictureKeepsItForTheOtherName) {
  // Sharing gives the picture two holders and deleting a leaves one. Deleting the unknown name
  // ghost must not stop the script.
  Run("cg(name = \"a\", file = \"a.png\", order = 1)\n"
      "cg(name = \"b\", share = \"a\", order = 2)\n"
      "cg_delete(name = \"a\")\n"
      "cg_delete(name = \"ghost\")");
  ASSERT_EQ(StopFlag.load(), 0) << gErrorReport.last_text;
  EXPECT_FALSE(Node("W0/a"));
  const ImagePayload* b = PayloadOf(Node("W0/b"));
  ASSERT_TRUE(b);
  EXPECT_EQ(b->reference_count, 1u);
  EXPECT_EQ(b->width, 8);
}

TEST_F(CgQueryTest, QueriesAnswerTheFirstGivenSelector) {
  struct Case {
    const char* query;
    int64_t expected;
  };
  // The picture w is 4 x 3 at (3, 2), so it covers x 3..6 and y 2..4: point (6, 4) is its last
  // pixel and (7, 4) is just outside.
  const Case cases[] = {
      {"name = \"a\", height = 1, width = 1", 8},  // the width comes first in the order
      {"name = \"a\", exists = 1", 1},
      {"name = \"a\", order = 1", 7},
      {"name = \"a\", x = 1", 3},
      {"name = \"a\", visible_edge = 1, px = 2", 7},  // the bottom edge
      {"name = \"a\", visible_edge = 1, px = 3", 5},  // the left edge
      {"name = \"a\", visible_edge = 1, px = 9", 0},
      {"name = \"a\", pixel_colour = 1, px = 5, py = 7", 0xC80000},
      {"name = \"a\", pixel_colour = 1, px = 8, py = 0", -1},
      {"name = \"w\", visible_edge = 1, px = 1", 0},
      // Window points: the picture w lies at (3, 2) in window 0; window -2 is window 0.
      {"name = \"w\", window_argb = 0, px = 3, py = 2", -1},  // opaque white as signed 32 bits
      {"name = \"w\", window_colour = -2, px = 6, py = 4", 0xFFFFFF},
      {"name = \"w\", window_alpha = 0, px = 7, py = 4", -1},  // right of the picture
      {"name = \"w\", window_alpha = 0, px = -1, py = 0", -1},
      {"name = \"ghost\", width = 1", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    // No case expects 99, so a query that never writes n fails, including the one for ghost that
    // expects 0.
    Run(std::string("global int n = 99\n"
                    "cg(name = \"a\", file = \"a.png\", order = 7, x = 3)\n"
                    "cg(name = \"w\", file = \"w.png\", order = 8, x = 3, y = 2)\n"
                    "cg_info(") +
        c.query + ", out = n)");
    ASSERT_EQ(StopFlag.load(), 0) << gErrorReport.last_text;
    EXPECT_EQ(Int(1000), c.expected);
    // Each case starts from a fresh tree. TearDown has to come first: a second SetUp without it
    // would save &window_ as the old window record and later restore that.
    TearDown();
    SetUp();
  }
}

TEST_F(CgQueryTest, AMissingPictureAnswersNothingOfTheVariablesType) {
  // Both variables start with something other than the expected answer, so the test shows that a
  // missing picture overwrites them with an empty string or 0.0.
  Run("global string s = \"x\"\nglobal float f = 2.5\n"
      "cg_info(name = \"ghost\", mask = 1, out = s)\n"
      "cg_info(name = \"ghost\", width = 1, out = f)");
  ASSERT_EQ(StopFlag.load(), 0) << gErrorReport.last_text;
  EXPECT_STREQ(FindVariable(1000)->strings[0], "");
  EXPECT_EQ(FindVariable(1001)->doubles[0], 0.0);
}

TEST_F(CgQueryTest, APixelQueryNeedsBothCoordinates) {
  // Clears the last error number, so that 101295 can only come from this script, which gives px
  // without py.
  ResetErrorReport();
  Run("global int n = 0\ncg(name = \"a\", file = \"a.png\", order = 1)\n"
      "cg_info(name = \"a\", pixel_colour = 1, px = 1, out = n)");
  EXPECT_EQ(gErrorReport.last_number, 101295u);
  EXPECT_EQ(StopFlag.load(), 1);
}

}  // namespace
}  // namespace qv
