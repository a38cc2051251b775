// The image set command as scripts use it: compiled by the script writer, run by the scheduler.
#include "commands/cg_set_command.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "error_capture.h"
#include "graphics/compositor.h"
#include "graphics/image_payload.h"
#include "graphics/kernels/blend_kernels.h"
#include "graphics/kernels/blend_tables.h"
#include "graphics/kernels/row_ops.h"
#include "image_files.h"
#include "media/emote_state.h"
#include "script/command_table.h"
#include "tests/unit/cg_script_fixture.h"
#include "tools/script_compiler/script_compiler.h"

namespace qv {
namespace {

using CgSetTest = CgScriptFixture;

// Siblings are kept in ascending order of number: fg.1 is created after bg.3 but has to stand
// before it. No order argument is given, so the number 3 alone supplies the key.
TEST_F(CgSetTest, ANumberedPictureTakesItsNumberAsOrder) {
  WritePicture("a.bmp", 4, 2, 9);
  Run("cg(name = \"bg\", number = 3, file = \"a.bmp\", x = 5, y = 6)\n"
      "cg(name = \"fg\", number = 1, file = \"a.bmp\")");
  ASSERT_EQ(StopFlag.load(), 0) << gErrorReport.last_text;
  ObjectNode* node = Node("W0/bg.3");
  ASSERT_TRUE(node);
  EXPECT_EQ(node->order_key, 3);
  EXPECT_EQ(Node("W0/fg.1")->next_sibling, node);  // ordered by key
  const ImagePayload* image = Image("W0/bg.3");
  EXPECT_EQ(image->width, 4);
  EXPECT_EQ(image->height, 2);
  // Pixels read as alpha, red, green, blue from the top byte down: at (3, 1) that is red 09, green
  // 01, blue 03. The 24-bit file has no alpha, so it is filled with FF.
  EXPECT_EQ(Pixel(image, 3, 1), 0xFF090103u);
  EXPECT_EQ(image->x, 5);
  // Subpixel positions count hundredths of a pixel, so x = 5 becomes 500.
  EXPECT_EQ(image->subpixel_x, 500);
  EXPECT_EQ(image->subpixel_y, 600);
  // Its rectangle waits to be composed in the window's picture.
  const ImagePayload* root = Image("W0", FindMode::kFolder);
  EXPECT_EQ(root->has_dirty, 1);
  EXPECT_EQ(root->dirty_left, 0);
  // The edges are inclusive and join both pictures: fg starts at 0, and bg ends at 5 + 4 - 1 = 8.
  EXPECT_EQ(root->dirty_right, 8);
}

// Operators on opacity and the other limited values; a division by 0 keeps the value.
TEST_F(CgSetTest, AssignmentOperatorsAndLimits) {
  unchecked_args_ = true;  // values out of range on purpose: what the command itself does
  WritePicture("a.bmp", 2, 2, 0);
  struct Case {
    const char* change;
    int16_t pending_opacity;
  };
  // Compound operators start from the opacity in force, 256, not from the 200 still pending: that
  // is why /= 0 gives 256. Their results are held to 0..256, so 256 + 300 ends at 256 and 256 -
  // 300 at 0, while a plain assignment of 300 goes through as it is.
  const Case cases[] = {
      {"opacity = 200", 200}, {"opacity += 300", 256}, {"opacity -= 300", 0},
      {"opacity = 300", 300}, {"opacity /= 0", 256},   {"opacity *= 2", 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    Run(std::string("cg(name = \"a\", number = 1, file = \"a.bmp\", opacity = 200)\n"
                    "cg(name = \"a\", number = 1, ") +
        c.change + ")");
    ASSERT_EQ(StopFlag.load(), 0) << gErrorReport.last_text;
    const ImagePayload* image = Image("W0/a.1");
    // The opacity is not in force before the frame's commit.
    EXPECT_EQ(image->opacity, 256);
    EXPECT_EQ(image->pending_opacity_set, 1);
    EXPECT_EQ(image->pending_opacity, c.pending_opacity);
    // Each case needs a tree without the previous a.1. The picture file is written once, before
    // the loop, and has to outlast the restart.
    Restart();
  }
  Run("cg(name = \"a\", number = 1, file = \"a.bmp\", zoom_x /= 0, mask_opacity += 999, "
      "colour = 5, second_fade -= 9, keep_buffer *= 7, user1 = -4, rotate_z += 45)");
  const ImagePayload* image = Image("W0/a.1");
  EXPECT_EQ(image->zoom_x, 10000);
  EXPECT_EQ(image->mask_opacity, 256);
  EXPECT_EQ(EmoteStateOf(image).colour, 5u);
  EXPECT_EQ(image->second_layer_fade, 0);
  EXPECT_EQ(image->keep_buffer, 0);
  EXPECT_EQ(image->user_value1, -4);
  EXPECT_EQ(image->rotation_z, 45.0f);
}

// Each wait puts the next command in a frame of its own, so its effect on the window's rectangle
// can be read separately.
TEST_F(CgSetTest, MovingMarksTheOldAndTheNewRectangle) {
  WritePicture("a.bmp", 4, 4, 0);
  Run("cg(name = \"a\", number = 1, file = \"a.bmp\", x = 2, y = 3)\n"
      "wait(frames = 1)\n"
      "cg(name = \"a\", number = 1, x += 10)\n"
      "wait(frames = 1)\n"
      "cg(name = \"a\", number = 1, mask = \"rule\", mask_number = 2)");
  ImagePayload* root = Image("W0", FindMode::kFolder);
  // Clears what the first frame marked; otherwise the bounds below could not be put down to the
  // move.
  ResetTreeBounds();
  Step();
  EXPECT_EQ(root->dirty_left, 2);
  // Old columns 2..5 joined with new columns 12..15. The rows stay 3..6, since only x changes.
  EXPECT_EQ(root->dirty_right, 15);
  EXPECT_EQ(root->dirty_top, 3);
  EXPECT_EQ(root->dirty_bottom, 6);
  EXPECT_EQ(Image("W0/a.1")->x, 12);
  // A mask path alone changes nothing that is drawn.
  ResetTreeBounds();
  Step();
  // The mask's name and number are joined with a dot, as in picture names.
  EXPECT_STREQ(Image("W0/a.1")->mask_path, "rule.2");
  EXPECT_EQ(root->has_dirty, 0);
}

TEST_F(CgSetTest, VisibilityWaitsForTheCommit) {
  WritePicture("a.bmp", 2, 2, 0);
  Run("cg(name = \"a\", number = 1, file = \"a.bmp\", visible = 0)");
  ImagePayload* image = Image("W0/a.1");
  EXPECT_EQ(image->visible, 1);
  // Running the script only records the new visibility; this explicit commit, starting at the
  // root's first child, puts it in force.
  CommitLayerChangesFrom(gObjects.layers.root.first_child);
  EXPECT_EQ(image->visible, 0);
}

// A folder is a picture of its children.
TEST_F(CgSetTest, FolderComposesItsChildren) {
  WritePicture("a.bmp", 3, 2, 7);
  // A trailing slash in the name makes a folder. The second box/ line resizes the existing folder,
  // and the child must still be in its picture afterwards.
  Run("cg(name = \"box/\", width = 8, height = 6, order = 2)\n"
      "cg(name = \"box/a\", number = 1, file = \"a.bmp\", x = 1, y = 1)\n"
      "cg(name = \"box/\", width = 10, height = 6)");
  ASSERT_EQ(StopFlag.load(), 0) << gErrorReport.last_text;
  const ImagePayload* box = Image("W0/box", FindMode::kFolder);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->width, 10);
  EXPECT_EQ(box->height, 6);
  EXPECT_EQ(box->has_alpha, 0);  // a folder's own picture is opaque
  EXPECT_EQ(Pixel(box, 0, 0), 0u);
  EXPECT_EQ(Pixel(box, 1, 1), 0xFF070000u);
  // The child sits at (1, 1), so this is its own last pixel (2, 1): blue 2, green 1, red 7.
  EXPECT_EQ(Pixel(box, 3, 2), 0xFF070102u);
  // Column 9 exists only after the widening from 8 to 10; places no child covers stay 0, alpha
  // included.
  EXPECT_EQ(Pixel(box, 9, 5), 0u);
}

TEST_F(CgSetTest, CanvasSizeKeepsTheTopLeftAndPadsWithBlack) {
  WritePicture("a.bmp", 4, 4, 1);
  Run("cg(name = \"small\", number = 1, file = \"a.bmp\", width = 2, height = 3)\n"
      "cg(name = \"large\", number = 1, file = \"a.bmp\", width = 6, height = 5)");
  ASSERT_EQ(StopFlag.load(), 0) << gErrorReport.last_text;
  const ImagePayload* small = Image("W0/small.1");
  EXPECT_EQ(small->width, 2);
  EXPECT_EQ(small->height, 3);
  EXPECT_EQ(Pixel(small, 1, 2), 0xFF010201u);
  const ImagePayload* large = Image("W0/large.1");
  EXPECT_EQ(Pixel(large, 3, 3), 0xFF010303u);
  // First column past the 4-pixel picture, then the first row below it: padding is opaque black,
  // unlike the empty parts of a folder.
  EXPECT_EQ(Pixel(large, 4, 0), 0xFF000000u);
  EXPECT_EQ(Pixel(large, 0, 4), 0xFF000000u);
}

TEST_F(CgSetTest, SharedPictureAndAlphaSource) {
  WritePicture("a.bmp", 2, 2, 0);
  WritePicture("b.bmp", 3, 3, 0);
  Run("cg(name = \"a\", number = 1, file = \"a.bmp\")\n"
      "cg(name = \"copy\", number = 1, share = \"a.1\")\n"
      "cg(name = \"m\", number = 1, file = \"a.bmp\", alpha_from = \"a.1\")\n"
      "wait(frames = 1)\n"
      "cg(name = \"n\", number = 1, file = \"b.bmp\", alpha_from = \"a.1\")");
  ASSERT_EQ(StopFlag.load(), 0) << gErrorReport.last_text;
  ImagePayload* shared = Image("W0/a.1");
  EXPECT_EQ(Image("W0/copy.1"), shared);
  // The two nodes a.1 and copy.1 hold the one payload. Serving as alpha source for m.1 adds no
  // reference.
  EXPECT_EQ(shared->reference_count, 2u);
  const ImagePayload* masked = Image("W0/m.1");
  EXPECT_EQ(masked->has_alpha, 1);
  EXPECT_EQ(Pixel(masked, 1, 0) >> 24, 1u);  // the source's blue at (1, 0)

  // The 3 x 3 picture does not match the 2 x 2 alpha source: the script stops, yet n.1 stays
  // loaded without alpha. The wait keeps this failure out of the checks above.
  Step();
  EXPECT_EQ(StopFlag.load(), 1);
  EXPECT_EQ(Image("W0/n.1")->has_alpha, 0);
}

TEST_F(CgSetTest, Errors) {
  WritePicture("a.bmp", 2, 2, 0);
  struct Case {
    const char* line;
    uint32_t error;
  };
  // In order: an unknown picture with no file, a picture with neither number nor order, a folder
  // given a file, a share of a missing picture, a new size for a picture already loaded, and a
  // width without a height.
  const Case cases[] = {
      {"cg(name = \"ghost\", number = 1, x = 1)", 101230},
      {"cg(name = \"bg\", file = \"a.bmp\")", 100240},
      {"cg(name = \"dir/\", width = 4, height = 4, order = 1, file = \"a.bmp\")", 101280},
      {"cg(name = \"s\", number = 1, share = \"missing\")", 101250},
      {"cg(name = \"a\", number = 1, file = \"a.bmp\")\ncg(name = \"a\", number = 1, width = 4, "
       "height = 4)",
       100244},
      {"cg(name = \"a\", number = 1, file = \"a.bmp\", width = 4)", 100243},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ResetErrorReport();
    Run(c.line);
    EXPECT_EQ(gErrorReport.last_number, c.error);
    EXPECT_EQ(StopFlag.load(), 1);
    Restart();
  }
  // With the command's entry off, an unknown picture without a file is passed over quietly.
  ResetErrorReport();
  // Starts from 0 so that the check below speaks for this run alone.
  StopFlag = 0;
  CommandEnableTable[kCmdCodeCgSet] = 0;
  Run("cg(name = \"ghost\", number = 1, x = 1)");
  EXPECT_EQ(StopFlag.load(), 0) << gErrorReport.last_number << " " << gErrorReport.last_text;
  EXPECT_FALSE(Node("W0/ghost.1"));
}

}  // namespace
}  // namespace qv
