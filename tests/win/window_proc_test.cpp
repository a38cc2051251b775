#include <windows.h>
// After windows.h, which it needs.
#include <mmsystem.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "foundation/engine_config.h"
#include "foundation/main_loop.h"
#include "foundation/object_tree.h"
#include "foundation/window_win32.h"
#include "graphics/image_payload.h"
#include "media/movie_state.h"

namespace qv {
namespace {

constexpr const char* kClassNames[2] = {"qv_proc_test", "qv_proc_test_sub_1"};

// Window 0 (64 x 32, with a layer root) and window 1, created hidden as the engine creates them.
class WindowProcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CreateWindowRecords(), 0);
    root_image_.width = 64;
    root_image_.height = 32;
    root_.payload = &root_image_;
    for (int index = 0; index < 2; ++index) {
      WindowRecord* record = gWindowRecords[index];
      record->width = 64;
      record->height = 32;
      SetupWindowRecord(record, "test");
      ASSERT_EQ(CreateGameWindow(record, GetModuleHandleA(nullptr), SW_HIDE, kClassNames[index],
                                 record->title),
                1);
      window_[index] = WindowHandle(record);
    }
    gWindowRecords[0]->layer_root = &root_;
    gWindowEvents = WindowEvents{};
    gLoop = LoopState{};
    gMovie = MovieState{};
  }
  void TearDown() override {
    for (int index = 0; index < 2; ++index) {
      gWindowRecords[index]->close_mode = kCloseOnly;  // no quit message for the test thread
      DestroyWindow(window_[index]);
      UnregisterClassA(kClassNames[index], GetModuleHandleA(nullptr));
    }
    FreeWindowRecords();
    gWindowControl = WindowControlState{};
    gFrame.present_offset_x = gFrame.present_offset_y = 0;
  }
  ObjectNode root_{};
  ImagePayload root_image_{};
  HWND window_[2] = {};
};

TEST_F(WindowProcTest, TrayIconClicks) {
  gFrame.present_offset_x = 5;
  gFrame.present_offset_y = 7;
  struct Case {
    int window;
    WPARAM id;
    LPARAM event;
    LRESULT result;
    uint8_t popup;  // the menu set the frame is to show
  };
  const Case cases[] = {
      {0, 123, WM_RBUTTONUP, 0, 2},   {0, 123, WM_LBUTTONDBLCLK, 0, 2},
      {0, 123, WM_LBUTTONDOWN, 0, 0}, {0, 123, WM_MOUSEMOVE, 0, 0},
      {0, 124, WM_RBUTTONUP, 0, 0},   {1, 123, WM_RBUTTONUP, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.window << " " << c.id << " " << c.event);
    gLoop.pending_popup_menu = 0;
    root_image_.needs_redraw = root_image_.has_dirty = root_image_.full_dirty = 0;
    EXPECT_EQ(SendMessageA(window_[c.window], WM_USER + 10, c.id, c.event), c.result);
    EXPECT_EQ(gLoop.pending_popup_menu, c.popup);
    const uint8_t dirty = c.popup ? 1 : 0;
    EXPECT_EQ(root_image_.needs_redraw, dirty);
    EXPECT_EQ(root_image_.full_dirty, dirty);
    EXPECT_EQ(root_image_.has_dirty, dirty);
    if (c.popup) {
      EXPECT_EQ(root_image_.dirty_right, 63);
      EXPECT_EQ(root_image_.dirty_bottom, 31);
      POINT cursor;
      GetCursorPos(&cursor);
      EXPECT_EQ(gLoop.popup_x, cursor.x - 5);
      EXPECT_EQ(gLoop.popup_y, cursor.y - 7);
    }
  }
}

TEST_F(WindowProcTest, MovieEndClearsPlaying) {
  struct Case {
    UINT message;
    WPARAM wparam;
    uint8_t mci_open;
    uint8_t playing_after;
  };
  const Case cases[] = {
      {MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, 1, 0},
      {WM_USER + 200, MCI_NOTIFY_SUCCESSFUL, 1, 0},
      {MM_MCINOTIFY, MCI_NOTIFY_ABORTED, 1, 1},
      {MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, 0, 1},
      {WM_APP + 1, 0, 0, 1},  // no filter graph: nothing ends
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.message << " " << c.wparam << " " << int(c.mci_open));
    gMovie.playing = 1;
    gMovie.mci_open = c.mci_open;
    SendMessageA(window_[0], c.message, c.wparam, 0);
    EXPECT_EQ(gMovie.playing, c.playing_after);
  }
}

TEST_F(WindowProcTest, LeftPressOnTheHitTestLayerRequestsADrag) {
  ImagePayload mask{};
  mask.width = 64;
  mask.height = 32;
  std::vector<uint8_t> pixels(64 * 32 * 4, 0);
  pixels[(4 * 64 + 3) * 4 + 1] = 0x80;  // (3, 4) green
  mask.pixels = pixels.data();
  char name[] = "mask";
  ObjectNode layer{};
  layer.name = name;
  layer.parent = &root_;
  layer.payload = &mask;
  gWindowControl.hit_test_enabled = 1;
  gWindowControl.hit_test_layer = &layer;
  WindowRecord* record = gWindowRecords[1];
  struct Case {
    int32_t x, y;
    uint8_t request;
  };
  for (const Case& c : {Case{3, 4, 2}, Case{4, 4, 0}}) {
    gWindowEvents.drag_request = 0;
    record->cursor_x = c.x;
    record->cursor_y = c.y;
    const LPARAM point = MAKELPARAM(c.x + 10, c.y + 20);
    EXPECT_EQ(SendMessageA(window_[1], WM_LBUTTONDOWN, MK_LBUTTON, point), 0);
    EXPECT_EQ(gWindowEvents.last_mouse_button, 1);
    EXPECT_EQ(gWindowEvents.drag_request, c.request) << c.x;
    if (c.request) EXPECT_EQ(gWindowEvents.drag_point, static_cast<uint32_t>(point));
  }
}

}  // namespace
}  // namespace qv
