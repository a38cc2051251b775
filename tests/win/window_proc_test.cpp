#include <windows.h>
// After windows.h, which it needs.
#include <mmsystem.h>
#include <shellapi.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/engine_reset.h"
#include "app/window_win32.h"
#include "foundation/display_state.h"
#include "foundation/engine_config.h"
#include "foundation/engine_state.h"
#include "foundation/main_loop.h"
#include "foundation/object_tree.h"
#include "foundation/settings.h"
#include "graphics/image_payload.h"
#include "input/input.h"
#include "media/movie_state.h"

namespace qv {
namespace {

constexpr const char* kClassNames[2] = {"qv_proc_test", "qv_proc_test_sub_1"};

// Window 0 (64 x 32, with a layer root) and window 1, created hidden as the engine creates them.
class WindowProcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineState();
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
  }
  void TearDown() override {
    for (int index = 0; index < 2; ++index) {
      gWindowRecords[index]->close_mode = kCloseOnly;  // no quit message for the test thread
      DestroyWindow(window_[index]);
      UnregisterClassA(kClassNames[index], GetModuleHandleA(nullptr));
    }
    ResetEngineState();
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
    uint8_t popup;  // the menu set the frame is to show
    bool painted;   // the picture was shown again and is to be recomposed
  };
  const Case cases[] = {
      {0, 123, WM_RBUTTONUP, 2, true},   {0, 123, WM_LBUTTONDBLCLK, 2, true},
      {0, 123, WM_LBUTTONDOWN, 0, true}, {0, 123, WM_MOUSEMOVE, 0, false},
      {0, 124, WM_RBUTTONUP, 0, false},  {1, 123, WM_RBUTTONUP, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.window << " " << c.id << " " << c.event);
    gLoop.pending_popup_menu = 0;
    root_image_.needs_redraw = root_image_.has_dirty = root_image_.full_dirty = 0;
    root_image_.drawn_right = root_image_.drawn_bottom = 0;
    EXPECT_EQ(SendMessageA(window_[c.window], WM_USER + 10, c.id, c.event), 0);
    EXPECT_EQ(gLoop.pending_popup_menu, c.popup);
    EXPECT_EQ(root_image_.needs_redraw, c.painted ? 1 : 0);
    const uint8_t dirty = c.popup ? 1 : 0;
    EXPECT_EQ(root_image_.full_dirty, dirty);
    EXPECT_EQ(root_image_.has_dirty, dirty);
    if (c.event == WM_LBUTTONDOWN) {
      EXPECT_EQ(root_image_.drawn_right, 63);
      EXPECT_EQ(root_image_.drawn_bottom, 31);
    }
    if (c.popup) {
      EXPECT_EQ(root_image_.dirty_right, 63);
      EXPECT_EQ(root_image_.dirty_bottom, 31);
      // At the cursor on the screen, whatever borders the picture has.
      POINT cursor;
      GetCursorPos(&cursor);
      EXPECT_EQ(gLoop.popup_x, cursor.x);
      EXPECT_EQ(gLoop.popup_y, cursor.y);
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
      // A failed or aborted play ends the movie too; a superseded command does not.
      {MM_MCINOTIFY, MCI_NOTIFY_ABORTED, 1, 0},
      {MM_MCINOTIFY, MCI_NOTIFY_FAILURE, 1, 0},
      {MM_MCINOTIFY, MCI_NOTIFY_SUPERSEDED, 1, 1},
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

// The event values scripts read, and the keys that must never reach the menu bar.
TEST_F(WindowProcTest, InputMessagesBecomeEventValues) {
  SendMessageA(window_[1], WM_KEYDOWN, 'Q', 0);
  EXPECT_EQ(gWindowEvents.last_key_down, 'Q');
  SendMessageA(window_[1], WM_COMMAND, MAKEWPARAM(1234, 1), 0);
  EXPECT_EQ(gWindowEvents.menu_command_id, 1234);
  EXPECT_EQ(SendMessageA(window_[1], WM_RBUTTONDOWN, 0, 0), 0);
  EXPECT_EQ(gWindowEvents.last_mouse_button, 2);
  EXPECT_EQ(SendMessageA(window_[1], WM_MBUTTONDOWN, 0, 0), 0);
  EXPECT_EQ(gWindowEvents.last_mouse_button, 4);
  EXPECT_EQ(SendMessageA(window_[1], WM_MOUSEMOVE, 0, 0), 0);
  EXPECT_EQ(gWindowEvents.mouse_moved, 0x80);
  EXPECT_EQ(SendMessageA(window_[1], WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0), 0);
  EXPECT_EQ(gWindowEvents.wheel_delta, -120);
  EXPECT_EQ(SendMessageA(window_[0], WM_SYSKEYDOWN, VK_F10, 0), 0);
  EXPECT_EQ(SendMessageA(window_[0], WM_SYSKEYDOWN, VK_MENU, 0), 0);

  // Activation follows the low word and shows the picture again.
  SendMessageA(window_[0], WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0);
  EXPECT_EQ(gWindowRecords[0]->active, 1);
  EXPECT_EQ(root_image_.needs_redraw, 1);
  EXPECT_EQ(root_image_.drawn_right, 63);
  EXPECT_EQ(root_image_.drawn_bottom, 31);
  SendMessageA(window_[0], WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0);
  EXPECT_EQ(gWindowRecords[0]->active, 0);
}

TEST_F(WindowProcTest, TitleDoubleClick) {
  struct Case {
    uint8_t setting, maximized;
    uint8_t reported, countdown;
  };
  for (const Case& c : {Case{1, 0, 2, 0}, Case{1, 1, 0, 0}, Case{0, 0, 0, 1}}) {
    SCOPED_TRACE(testing::Message() << int(c.setting) << " " << int(c.maximized));
    gSettings.caption_double_click = c.setting;
    gDisplay.window_maximized = c.maximized;
    gWindowEvents.title_double_click = 0;
    gLoop.redraw_countdown = 0;
    SendMessageA(window_[1], WM_NCLBUTTONDBLCLK, HTCAPTION, 0);
    EXPECT_EQ(gWindowEvents.title_double_click, c.reported);
    EXPECT_EQ(gLoop.redraw_countdown, c.countdown);
    EXPECT_FALSE(IsZoomed(window_[1]));
  }
}

// System commands: what is reported, what is swallowed, and the close modes.
TEST_F(WindowProcTest, SystemCommands) {
  gWindowRecords[1]->minimize_allowed = 0;
  EXPECT_EQ(SendMessageA(window_[1], WM_SYSCOMMAND, SC_MINIMIZE, 0), 0);
  EXPECT_EQ(gWindowEvents.minimize_request, 2);
  EXPECT_FALSE(IsIconic(window_[1]));
  EXPECT_EQ(SendMessageA(window_[1], WM_SYSCOMMAND, SC_MAXIMIZE, 0), 0);  // not allowed
  EXPECT_EQ(gWindowEvents.maximize_request, 2);
  EXPECT_FALSE(IsZoomed(window_[1]));
  EXPECT_EQ(SendMessageA(window_[0], WM_SYSCOMMAND, kSystemMenuResetItem, 0), 0);
  EXPECT_EQ(gWindowEvents.menu_command_id, kSystemMenuResetItem);

  gWindowControl.screen_saver_block = 1;
  EXPECT_EQ(SendMessageA(window_[0], WM_SYSCOMMAND, SC_SCREENSAVE, 0), 0);

  // Mode 0 only reports; the window stays.
  gWindowRecords[1]->close_mode = kCloseAsks;
  SendMessageA(window_[1], WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(gWindowEvents.close_request, 1);
  EXPECT_TRUE(IsWindow(window_[1]));
  EXPECT_EQ(StopFlag, 0);

  // Mode 3 closes that window only: no stop, no quit.
  WindowExists[1] = 1;
  gWindowRecords[1]->close_mode = kCloseOnly;
  SendMessageA(window_[1], WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_FALSE(IsWindow(window_[1]));
  EXPECT_EQ(WindowExists[1], -1);
  EXPECT_EQ(StopFlag, 0);
  MSG message;
  EXPECT_FALSE(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));

  // Mode 1 asks (answered Yes by the headless log), then ends the program: the destroyed window
  // posts the quit.
  gWindowRecords[0]->close_mode = kCloseConfirm;
  SendMessageA(window_[0], WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(StopFlag, 1);
  EXPECT_FALSE(IsWindow(window_[0]));
  EXPECT_TRUE(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  StopFlag = 0;
}

// The close confirmation shows a cursor the engine has hidden before the box, and only once.
TEST_F(WindowProcTest, CloseConfirmationShowsAHiddenCursor) {
  const int shown = ShowCursor(FALSE) + 1;  // the engine hides the cursor
  gCursor.visible = 0;
  gWindowRecords[0]->close_mode = kCloseConfirm;
  SendMessageA(window_[0], WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(gCursor.visible, 1);
  EXPECT_EQ(gCursor.request, 0);
  EXPECT_EQ(ShowCursor(FALSE), shown - 1);
  ShowCursor(TRUE);
  MSG message;
  EXPECT_TRUE(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  StopFlag = 0;
}

// A drop keeps at most the names the shell hands over, a folder marked with a trailing '\'.
TEST_F(WindowProcTest, DroppedFilesAndFolders) {
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  std::string dir = std::string(folder) + "qv_drop_test";
  CreateDirectoryA(dir.c_str(), nullptr);
  const std::string file = dir + "\\a.txt";
  CloseHandle(CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));

  // A DROPFILES block as the shell makes it: the header, then NUL-separated names, then a NUL.
  std::string names = file + '\0' + dir + '\0' + '\0';
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + names.size());
  auto* drop = static_cast<DROPFILES*>(GlobalLock(block));
  drop->pFiles = sizeof(DROPFILES);
  memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), names.data(), names.size());
  GlobalUnlock(block);
  SendMessageA(window_[0], WM_DROPFILES, reinterpret_cast<WPARAM>(block), 0);

  ASSERT_EQ(DroppedFiles.count, 2u);
  EXPECT_STREQ(DroppedFiles.names[0].data(), file.c_str());
  EXPECT_STREQ(DroppedFiles.names[1].data(), (dir + "\\").c_str());
  DeleteFileA(file.c_str());
  RemoveDirectoryA(dir.c_str());
}

}  // namespace
}  // namespace qv
