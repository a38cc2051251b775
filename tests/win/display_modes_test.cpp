/*
 * Drives the switches between window and full screen on a real window, while functions defined
 * below answer the monitor and display-mode calls. The fixture puts them into gMultiMonitorApi and
 * gDisplayModeApi; they take their modes from, and record requests in, the shared `fake`. A test
 * adjusts `fake` and the settings, switches, then compares the requests with gDisplay, gFrame and
 * what Windows reports for the window. The later tests cover the menu bar's second window and the
 * sizing messages. The engine state is global, so SetUp and TearDown both reset it.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/display_modes.h"
#include "app/display_modes_win32.h"
#include "app/engine_reset.h"
#include "app/menu_bar.h"
#include "app/window_win32.h"
#include "app/world.h"
#include "foundation/display_state.h"
#include "foundation/engine_config.h"
#include "foundation/engine_state.h"
#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/object_tree.h"
#include "foundation/settings.h"
#include "foundation/startup.h"
#include "foundation/system_objects.h"
#include "foundation/win32_state.h"
#include "foundation/window.h"
#include "shell/menu_build.h"
#include "shell/menu_item.h"
#include "tests/win/main_window.h"

namespace qv {
namespace {

constexpr const char* kClassName = "qv_display_test";
constexpr char kDevice[] = "\\\\.\\DISPLAY1";

// One faked 1920 x 1080 monitor on device 0, and the modes its device lists.
struct FakeDisplay {
  std::vector<DisplayModeEntry> modes;
  LONG change_answer = DISP_CHANGE_SUCCESSFUL;
  std::vector<DisplayModeEntry> changes;  // modes asked for
  int desktop_restores = 0;
};
FakeDisplay fake;

// Makes one callback with a handle that is merely a token: the other faked calls ignore the handle
// they get, so nothing looks behind the value 1.
BOOL WINAPI FakeEnumMonitors(HDC, LPCRECT, MONITORENUMPROC proc, LPARAM data) {
  RECT rect{0, 0, 1920, 1080};
  proc(reinterpret_cast<HMONITOR>(1), nullptr, &rect, data);
  return TRUE;
}
HMONITOR WINAPI FakeMonitorFromPoint(POINT, DWORD) { return reinterpret_cast<HMONITOR>(1); }
BOOL WINAPI FakeGetMonitorInfo(HMONITOR, LPMONITORINFO info) {
  info->rcMonitor = {0, 0, 1920, 1080};
  info->rcWork = {0, 0, 1920, 1040};
  // cbSize tells which structure the caller passed. The device name would run past the end of a
  // plain MONITORINFO, so it is written just for the larger one.
  if (info->cbSize >= sizeof(MONITORINFOEXA))
    std::strcpy(reinterpret_cast<MONITORINFOEXA*>(info)->szDevice, kDevice);
  return TRUE;
}
// Lists two devices, of which the second bears the monitor's name, so a search that simply took
// the first would return the wrong name. Number 2 ends the listing.
BOOL WINAPI FakeEnumDevices(LPCSTR, DWORD number, PDISPLAY_DEVICEA device, DWORD) {
  if (number > 1) return FALSE;
  std::strcpy(device->DeviceName, number == 1 ? kDevice : "\\\\.\\DISPLAY0");
  return TRUE;
}
// The special numbers for the current and the registry settings are huge as a DWORD, so they fail
// here like any number past the list.
BOOL WINAPI FakeEnumSettings(LPCSTR, DWORD number, DEVMODEA* mode) {
  if (number >= fake.modes.size()) return FALSE;
  mode->dmPelsWidth = fake.modes[number].width;
  mode->dmPelsHeight = fake.modes[number].height;
  mode->dmBitsPerPel = fake.modes[number].bits_per_pixel;
  return TRUE;
}
// Records the request before answering, so a refused mode is still found in `changes`.
LONG WINAPI FakeChangeEx(LPCSTR, DEVMODEA* mode, HWND, DWORD, LPVOID) {
  fake.changes.push_back({mode->dmPelsWidth, mode->dmPelsHeight, mode->dmBitsPerPel});
  return fake.change_answer;
}
LONG WINAPI FakeChange(DEVMODEA*, DWORD) {
  ++fake.desktop_restores;
  return DISP_CHANGE_SUCCESSFUL;
}

// An 800 x 600 framed main window, windowed, on the faked monitor.
class DisplayModesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineState();
    ASSERT_NO_FATAL_FAILURE(MakeMainWindow(800, 600, "display", kClassName, SW_HIDE, &record_));
    window_ = static_cast<HWND>(record_->handle);
    // The table is loaded before it is copied, so that TearDown puts back loaded entries.
    LoadMultiMonitorApi();
    real_monitors_ = gMultiMonitorApi;
    gMultiMonitorApi.enum_display_monitors = FakeEnumMonitors;
    gMultiMonitorApi.monitor_from_point = FakeMonitorFromPoint;
    gMultiMonitorApi.get_monitor_info = FakeGetMonitorInfo;
    gMultiMonitorApi.enum_display_devices = FakeEnumDevices;
    gDisplayModeApi = {FakeEnumSettings, FakeChangeEx, FakeChange};
    fake = FakeDisplay();
    // As a RandR screen started at 1920 x 1080 with smaller modes added lists them.
    fake.modes = {{1920, 1080, 32}, {1366, 768, 32}, {1280, 720, 32}, {1024, 768, 32}};
    gSystemCaps.screen_width = 1920;
    gSystemCaps.screen_height = 1080;
    gSettings.display_mode_change = 1;
    gSettings.frame_scaling = 1;
    gDisplay.full_screen_colour_depth = 32;
    gDisplay.client_width = gFrame.width = 800;
    gDisplay.client_height = gFrame.height = 600;
    ASSERT_EQ(ReallocFrameBuffer(), 0);
  }
  void TearDown() override {
    gMultiMonitorApi = real_monitors_;
    gDisplayModeApi = DisplayModeApi();
    // The close mode is set first because the window procedure runs during DestroyWindow. The
    // class goes after the window, since Windows refuses to unregister a class still in use.
    record_->close_mode = kCloseOnly;
    DestroyWindow(window_);
    UnregisterClassA(kClassName, GetModuleHandleA(nullptr));
    WindowExists[0] = -1;
    ResetEngineState();
  }
  Size32 Client() const {
    RECT client;
    GetClientRect(window_, &client);
    return {client.right, client.bottom};
  }
  void ExpectWindowedAt800x600() {
    EXPECT_EQ(gDisplay.full_screen_active, 0);
    EXPECT_EQ((Size32{gDisplay.client_width, gDisplay.client_height}), (Size32{800, 600}));
    EXPECT_EQ((Size32{gFrame.width, gFrame.height}), (Size32{800, 600}));
    EXPECT_EQ(Client(), (Size32{800, 600}));
    const LONG style = GetWindowStyle(window_);
    EXPECT_TRUE(style & WS_CAPTION);
    EXPECT_FALSE(style & WS_POPUP);
    EXPECT_FALSE(style & WS_THICKFRAME);  // the game is not resizable
  }
  WindowRecord* record_ = nullptr;
  HWND window_ = nullptr;
  MultiMonitorApi real_monitors_;
};

TEST_F(DisplayModesTest, FullScreenTakesTheSmallestModeOfTheMonitorsShapeAndComesBack) {
  // The result tells whether the state changed: 1 here, then 0 when the same state is asked for
  // again.
  EXPECT_EQ(SetFullscreenMode(1), 1);
  // 1280 x 720 has the monitor's shape because 1280 x 1080 and 720 x 1920 are both 1382400. For
  // 1366 x 768 the products are 1475280 and 1474560, a near miss that still rules it out.
  ASSERT_EQ(fake.changes.size(), 1u);
  EXPECT_EQ(fake.changes[0].width, 1280u);  // 1366 x 768 is not of the 1920 x 1080 shape
  EXPECT_EQ(fake.changes[0].height, 720u);
  EXPECT_EQ(gDisplay.full_screen_active, 1);
  EXPECT_EQ((Size32{gDisplay.client_width, gDisplay.client_height}), (Size32{1280, 720}));
  // The height limits the fit: 720 x 800 / 600 is 960.
  EXPECT_EQ((Size32{gFrame.width, gFrame.height}), (Size32{960, 720}));  // fitted inside
  const LONG style = GetWindowStyle(window_);
  EXPECT_TRUE(style & WS_POPUP);
  EXPECT_FALSE(style & WS_CAPTION);
  EXPECT_EQ(SetFullscreenMode(1), 0);

  EXPECT_EQ(SetFullscreenMode(0), 1);
  EXPECT_EQ(fake.desktop_restores, 1);
  ExpectWindowedAt800x600();
  EXPECT_EQ(SetFullscreenMode(0), 0);
}

TEST_F(DisplayModesTest, AFailedSwitchStaysWindowedWithItsSizes) {
  fake.change_answer = DISP_CHANGE_BADMODE;
  SetFullscreenMode(1);
  EXPECT_EQ(gErrorReport.last_number, kErrDisplayChangeRefused);
  EXPECT_EQ(StopFlag, 0);  // not fatal
  ExpectWindowedAt800x600();

  // No listed mode of the colour depth: the box, and still a window.
  fake.changes.clear();
  gErrorReport.last_number = 0;
  // The listed modes are all 32 bits deep, so a depth of 16 leaves none to ask for, and the
  // refusing answer set above is not reached.
  gDisplay.full_screen_colour_depth = 16;
  SetFullscreenMode(1);
  EXPECT_TRUE(fake.changes.empty());
  EXPECT_EQ(gErrorReport.last_number, 0u);
  EXPECT_EQ(StopFlag, 0);
  ExpectWindowedAt800x600();
}

TEST_F(DisplayModesTest, WithoutModeChangeFullScreenCoversTheMonitor) {
  // With this setting off no mode is asked for, and the client takes the monitor's whole 1920 x
  // 1080. The frame is again limited by height: 1080 x 800 / 600 is 1440.
  gSettings.display_mode_change = 0;
  SetFullscreenMode(1);
  EXPECT_TRUE(fake.changes.empty());
  EXPECT_EQ((Size32{gDisplay.client_width, gDisplay.client_height}), (Size32{1920, 1080}));
  EXPECT_EQ((Size32{gFrame.width, gFrame.height}), (Size32{1440, 1080}));
  EXPECT_EQ(gDisplay.display_device_index, 0);
  LeaveFullScreen();
  ExpectWindowedAt800x600();
}

// A window destroyed in full screen (the player closed it, or a fatal error ended the run) still
// leaves the desktop's mode behind at shutdown.
TEST_F(DisplayModesTest, LeavingAfterTheWindowIsGonePutsTheDesktopsModeBack) {
  ASSERT_EQ(SetFullscreenMode(1), 1);
  record_->handle = nullptr;  // as the window's destruction leaves the record
  // The desktop's mode has to come back although there is no window left to resize, so the restore
  // can't depend on the handle.
  LeaveFullScreen();
  EXPECT_EQ(fake.desktop_restores, 1);
  EXPECT_EQ(gDisplay.full_screen_active, 0);
  record_->handle = window_;
}

TEST_F(DisplayModesTest, TheDeviceSearchFindsTheMonitorsDevice) {
  EnumMonitors();
  char name[32];
  // Device 1 matches, but the table holds one monitor: its entry is used.
  EXPECT_EQ(FindDisplayDevice(window_, name, sizeof name), 0);
  EXPECT_STREQ(name, kDevice);
  // A second table entry makes index 1 valid, so the same match now returns 1. Before, the result
  // fell back to 0 although the name was already that of device 1.
  gDisplay.monitor_table[1] = {1920, 0, 1280, 1024};
  EXPECT_EQ(FindDisplayDevice(window_, name, sizeof name), 1);
  EXPECT_EQ(FindDisplayDevice(nullptr, name, sizeof name), 0);
  EXPECT_STREQ(name, "");
}

// Start-up leaves the hidden menu-bar window for after the first frame; full screen before then
// makes it at once, and the main loop makes it once the first frame asks.
TEST_F(DisplayModesTest, TheMenuBarWindowIsMadeWhenFirstNeeded) {
  ASSERT_EQ(CreateSystemObjects(64, 32), 0);
  gWin32.main_window = window_;
  gWin32.instance = GetModuleHandleA(nullptr);
  PrepareMenuBar();
  EXPECT_EQ(FindWindowA("qvMncl", "qvMncl"), nullptr);
  MakeRequestedMenuBarWindow();  // nothing asked yet
  EXPECT_EQ(FindWindowA("qvMncl", "qvMncl"), nullptr);
  ObjectNode* node = CreateObjectNode(&gObjects.menus.root, "M0/quit", false, 1);
  ASSERT_NE(node, nullptr);
  ASSERT_NE(CreateMenuItemPayload(node, "Quit"), nullptr);
  std::strcpy(record_->menu_path, "M0");
  ASSERT_EQ(BuildMenuBar(record_->menu_path, 0, "window"), 0);
  // RequestMenuBarWindow has not been called yet; the switch makes the window itself, because the
  // menu bar needs it at once.
  SetFullscreenMode(1);
  HWND bar_window = FindWindowA("qvMncl", "qvMncl");
  ASSERT_NE(bar_window, nullptr);
  EXPECT_EQ(GetMenuItemCount(GetMenu(bar_window)), 1);
  SetFullscreenMode(0);
  DestroyMenus();
  EXPECT_EQ(FindWindowA("qvMncl", "qvMncl"), nullptr);

  PrepareMenuBar();
  RequestMenuBarWindow();
  MakeRequestedMenuBarWindow();
  EXPECT_NE(FindWindowA("qvMncl", "qvMncl"), nullptr);
  DestroyMenus();
  // DestroyMenus has removed the window, which must be gone before its class can be unregistered.
  UnregisterClassA("qvMncl", GetModuleHandleA(nullptr));
  gMenuBuilder = nullptr;
}

TEST_F(DisplayModesTest, TheMenuBarMovesToTheMenuBarWindowInFullScreenAndBack) {
  ASSERT_EQ(CreateSystemObjects(64, 32), 0);
  gWin32.main_window = window_;
  gWin32.instance = GetModuleHandleA(nullptr);
  CreateMenuBarWindow();
  HWND bar_window = FindWindowA("qvMncl", "qvMncl");
  ASSERT_NE(bar_window, nullptr);
  ObjectNode* node = CreateObjectNode(&gObjects.menus.root, "M0/quit", false, 1);
  ASSERT_NE(node, nullptr);
  ASSERT_NE(CreateMenuItemPayload(node, "Quit"), nullptr);
  std::strcpy(record_->menu_path, "M0");
  ASSERT_EQ(BuildMenuBar(record_->menu_path, 0, "window"), 0);
  // GetMenuItemCount gives -1 for a window without a menu, so a missing bar can't pass as a bar of
  // one item.
  auto items = [](HWND window) { return GetMenuItemCount(GetMenu(window)); };
  EXPECT_EQ(items(window_), 1);

  SetFullscreenMode(1);
  EXPECT_EQ(GetMenu(window_), nullptr);
  EXPECT_EQ(items(bar_window), 1);
  // The bar shows while the cursor is in the top band of the screen, and only then.
  SetCursorPos(40, 2);
  UpdateFullscreenMenuWindow();
  EXPECT_TRUE(IsWindowVisible(bar_window));
  SetCursorPos(40, 300);
  UpdateFullscreenMenuWindow();
  EXPECT_FALSE(IsWindowVisible(bar_window));
  // Going back must also make the outer window taller by the bar; otherwise the bar would be taken
  // out of the 600 client rows.
  SetFullscreenMode(0);
  EXPECT_EQ(GetMenu(bar_window), nullptr);
  EXPECT_EQ(items(window_), 1);             // a window left full screen has its bar again
  EXPECT_EQ(Client(), (Size32{800, 600}));  // below the bar

  // A refused switch goes back to the window with its bar.
  fake.change_answer = DISP_CHANGE_BADMODE;
  SetFullscreenMode(1);
  EXPECT_EQ(items(window_), 1);
  EXPECT_EQ(GetMenu(bar_window), nullptr);
  DestroyMenus();
  UnregisterClassA("qvMncl", GetModuleHandleA(nullptr));
  gMenuBuilder = nullptr;
}

TEST_F(DisplayModesTest, DraggingTheRightEdgeKeepsTheShape) {
  // The sizing messages carry outer sizes. What borders and caption add is therefore added going
  // in and taken off again before comparing with a client size.
  const Size32 extra = FrameExtra(window_);
  RECT rect{100, 100, 100 + 1000 + extra.width, 100 + 600 + extra.height};
  // Dragging a side edge lets the width lead: 1000 x 600 / 800 is 750, so the bottom edge moves to
  // follow.
  SendMessageA(window_, WM_SIZING, WMSZ_RIGHT, reinterpret_cast<LPARAM>(&rect));
  EXPECT_EQ(rect.bottom - rect.top - extra.height, 750);

  MINMAXINFO info{};
  SendMessageA(window_, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  // The smallest client is a quarter of 800 x 600 in each direction. The largest is the 4:3 fit in
  // the whole 1920 x 1080 monitor, not in its work area of 1040 rows.
  EXPECT_EQ(info.ptMinTrackSize.x, 200 + extra.width);
  EXPECT_EQ(info.ptMinTrackSize.y, 150 + extra.height);
  EXPECT_EQ(info.ptMaxTrackSize.x, 1440 + extra.width);
  EXPECT_EQ(info.ptMaxTrackSize.y, 1080 + extra.height);

  // The window sized freely snaps to the shape; the frame follows the client.
  SetWindowPos(window_, nullptr, 0, 0, 1000 + extra.width, 600 + extra.height,
               SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(Client(), (Size32{800, 600}));
  SetWindowPos(window_, nullptr, 0, 0, 1000 + extra.width, 900 + extra.height,
               SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(Client(), (Size32{1000, 750}));
  EXPECT_EQ((Size32{gFrame.width, gFrame.height}), (Size32{1000, 750}));
  // Steps within the largest size never reallocate the buffer.
  const uint32_t reallocations = gFrame.reallocations;
  for (int step = 0; step < 20; ++step)
    SetWindowPos(window_, nullptr, 0, 0, 600 + 20 * step + extra.width, 450 + extra.height,
                 SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(gFrame.reallocations, reallocations);
}

}  // namespace
}  // namespace qv
