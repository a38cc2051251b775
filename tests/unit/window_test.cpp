/*
 * Checks how window records are set up and reset, where titles and dropped folder names are cut,
 * how a window is centred, and which layer pixels the hit test counts. The tests that use the
 * global records share a fixture, which resets the engine and creates the records before each of
 * them and resets again afterwards. The title, folder and placement tests do without it and pass
 * local records, buffers or plain numbers. Tables of cases run through one loop each, so a new
 * boundary needs only a new row.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/engine_reset.h"
#include "app/window_hit_test.h"
#include "foundation/object_tree.h"
#include "foundation/window.h"
#include "graphics/image_payload.h"

namespace qv {
namespace {

struct WindowRecordsTest : ::testing::Test {
  void SetUp() override {
    ResetEngineState();
    // A fatal failure here makes gtest skip the test body, so the tests can use gWindowRecords
    // without checking it; TearDown still runs.
    ASSERT_EQ(CreateWindowRecords(), 0);
  }
  void TearDown() override { ResetEngineState(); }
};

TEST_F(WindowRecordsTest, RecordsStartAbsentAndSetUpByIndex) {
  for (int index = 0; index < kWindowCount; ++index) {
    EXPECT_EQ(WindowExists[index], -1);
    WindowRecord* record = gWindowRecords[index];
    EXPECT_EQ(record->index, index);
    EXPECT_EQ(record->shown, 0);
    EXPECT_EQ(record->class_registered, 0);
    // Each record gets its own width, 322 for index 2, so values taken from a neighbouring record
    // would show up below.
    record->width = 320 + index;
    record->height = 200;
    EXPECT_EQ(SetupWindowRecord(record, "t"), 0);
    EXPECT_EQ(record->shown, index > 0 ? 1 : 0);  // window 0 takes it from the configuration
    EXPECT_EQ(record->opacity, 256u);
    EXPECT_EQ(record->close_mode, kCloseConfirm);
    EXPECT_EQ(record->maximize_allowed, index == 0 ? 1 : 0);
    EXPECT_EQ(record->minimize_allowed, 1);
    EXPECT_EQ(record->reshow_on_move + record->reshow_on_button + record->reshow_on_wheel, 3);
    EXPECT_EQ(record->client_rect[2], 320 + index);
    EXPECT_EQ(record->client_rect[3], 200);
    const WindowBitmapInfo& info = record->bitmap_info;
    EXPECT_EQ(info.size, 40u);
    EXPECT_EQ(info.width, 320 + index);
    EXPECT_EQ(info.height, 200);  // positive: bottom-up rows
    EXPECT_EQ(info.planes, 1);
    EXPECT_EQ(info.bit_count, 32);
    EXPECT_EQ(info.compression, 0u);
  }
  // The size field above counts the 40-byte header alone, while the structure has four more bytes
  // after it.
  EXPECT_EQ(sizeof(WindowBitmapInfo), 44u);
}

// The width has to survive the reset. gWindowEvents is one global, not part of the record, yet
// resetting record 2 clears it as well.
TEST_F(WindowRecordsTest, ResetKeepsSizeAndClearsState) {
  WindowRecord* record = gWindowRecords[2];
  record->width = 128;
  record->shown = 1;
  record->class_registered = 1;
  std::strcpy(record->menu_path, "menu");
  gWindowEvents.mouse_moved = 0x80;
  gWindowEvents.wheel_delta = 120;
  ResetWindowRecord(record, 2);
  EXPECT_EQ(record->width, 128);
  EXPECT_EQ(record->shown, 0);
  EXPECT_EQ(record->class_registered, 0);
  EXPECT_EQ(record->menu_path[0], '\0');
  EXPECT_EQ(gWindowEvents.mouse_moved, 0);
  EXPECT_EQ(gWindowEvents.wheel_delta, 0);
}

// Titles are cut at 262 bytes, never inside a double-byte character ("\x82\xa0" is one).
TEST(WindowTitle, CutAtCharacterBoundary) {
  const std::string dbcs = "\x82\xa0";
  struct Case {
    std::string text;
    size_t expected;
  } cases[] = {
      {"short", 5},
      {std::string(262, 'a'), 262},
      {std::string(300, 'a'), 262},
      {std::string(261, 'a') + dbcs, 261},  // the pair would end at byte 263
      {std::string(260, 'a') + dbcs + "b", 262},
  };
  for (const Case& c : cases) {
    WindowRecord record{};
    SetupWindowRecord(&record, c.text);
    // strlen also relies on the terminator behind the cut. With 260 letters and a pair, the pair
    // ends exactly at byte 262 and stays; with 261 letters the whole pair goes.
    EXPECT_EQ(std::strlen(record.title), c.expected) << c.text.size();
    EXPECT_EQ(std::string(record.title), c.text.substr(0, c.expected));
  }
}

// A dropped folder always gets its '\' without writing past the 521-byte buffer.
TEST(DroppedFolder, MarkFitsTheBuffer) {
  const std::string dbcs = "\x82\xa0";
  struct Case {
    std::string name;
    std::string expected;
  } cases[] = {
      {"C:\\games", "C:\\games\\"},
      {std::string(519, 'a'), std::string(519, 'a') + "\\"},
      {std::string(520, 'a'), std::string(519, 'a') + "\\"},
      {std::string(518, 'a') + dbcs, std::string(518, 'a') + "\\"},
  };
  // In the last case 518 letters and a pair fill 520 bytes. Dropping one byte would leave a lead
  // byte that takes the '\' as its second half, so the whole pair makes way and 519 bytes remain.
  for (const Case& c : cases) {
    char buffer[kDroppedNameBytes + 8];
    // The eight extra bytes act as a guard: any write past kDroppedNameBytes replaces a 'Z' and
    // fails the loop at the end.
    std::memset(buffer, 'Z', sizeof buffer);
    std::memcpy(buffer, c.name.data(), c.name.size());
    buffer[c.name.size()] = '\0';
    AppendFolderMark(buffer, kDroppedNameBytes);
    EXPECT_EQ(std::string(buffer), c.expected);
    for (size_t i = kDroppedNameBytes; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], 'Z');
  }
}

TEST(WindowPlacement, CentredOnWorkArea) {
  struct Case {
    int32_t left, top, right, bottom, width, height, x, y;
  } cases[] = {
      {0, 0, 1024, 768, 640, 480, 192, 144},
      {0, 30, 1024, 768, 640, 480, 192, 159},
      {0, 0, 800, 600, 1001, 701, 400 - 500, 300 - 350},  // larger than the area
      {0, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Starting from -1 shows that the empty area, whose answer is 0, 0, really has its results
    // written.
    int32_t x = -1, y = -1;
    // With the top at 30 the free height is 738 - 480 = 258, and half of it below the top gives
    // 159. The oversized window gets -100, -50: halves are truncated towards zero, not rounded
    // down.
    CenterOnWorkArea(c.left, c.top, c.right, c.bottom, c.width, c.height, &x, &y);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
  }
}

TEST_F(WindowRecordsTest, HitTestFindsNonBlackPixelsOfThePlacedLayer) {
  // root (unnamed, its position ignored) / folder at (1, 0) / layer at (1, 1): the 8 x 4 layer
  // covers window pixels (2..9, 1..4). Lit: layer pixels (0, 0) red and (5, 2) blue; (1, 0) is
  // black with full alpha, which does not count.
  char folder_name[] = "F";
  char layer_name[] = "L";
  ImagePayload root_image{}, folder_image{}, layer_image{};
  root_image.x = 100;
  folder_image.x = 1;
  layer_image.x = 1;
  layer_image.y = 1;
  layer_image.width = 8;
  layer_image.height = 4;
  std::vector<uint8_t> pixels(8 * 4 * 4, 0);
  pixels[2] = 1;                // (0, 0) red
  // Four bytes a pixel, blue first: (2 * 8 + 5) * 4 = 84. In the window this pixel lies at (2 + 5,
  // 1 + 2) = (7, 3).
  pixels[(2 * 8 + 5) * 4] = 1;  // (5, 2) blue
  pixels[1 * 4 + 3] = 255;      // (1, 0) black, opaque
  layer_image.pixels = pixels.data();
  ObjectNode root{}, folder{}, layer{};
  root.payload = &root_image;
  folder.name = folder_name;
  // Only parent links are set, no child lists, so the layer's place has to be found by climbing
  // from the layer.
  folder.parent = &root;
  folder.payload = &folder_image;
  layer.name = layer_name;
  layer.parent = &folder;
  layer.payload = &layer_image;

  struct Case {
    bool enabled;
    ObjectNode* layer;
    int32_t x, y;
    bool hit;
  };
  const Case cases[] = {
      {true, &layer, 2, 1, true},   // layer pixel (0, 0)
      {true, &layer, 7, 3, true},   // layer pixel (5, 2)
      {true, &layer, 3, 1, false},  // black, alpha ignored
      {true, &layer, 1, 1, false},  // left of the layer
      {true, &layer, 2, 0, false},  // above the layer
      {true, &layer, 9, 3, false},  // inside the placed layer, beyond its own width
      {true, &layer, -1, 1, false}, {false, &layer, 2, 1, false},  // hit test off
      {true, nullptr, 2, 1, false},                                // no layer
  };
  WindowRecord* record = gWindowRecords[0];
  for (const Case& c : cases) {
    gWindowControl.hit_test_enabled = c.enabled ? 1 : 0;
    // The global now points at a node on this test's stack. The last case stores null, so no
    // pointer to it is left when TearDown runs.
    gWindowControl.hit_test_layer = c.layer;
    record->cursor_x = c.x;
    record->cursor_y = c.y;
    EXPECT_EQ(HitTestAtCursor(record), c.hit) << c.x << "," << c.y << " enabled " << c.enabled;
  }
}

}  // namespace
}  // namespace qv
