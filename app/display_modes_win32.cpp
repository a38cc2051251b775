// Display modes and full screen on Windows. Entering full screen saves the other programs' window
// placements and the engine's sizes, picks a display mode of the monitor's shape when the
// settings allow it, and turns the main window into a borderless window over the monitor; leaving
// puts everything back. A switch the system refuses goes straight back to the window.
#include "app/display_modes_win32.h"
#include "foundation/library_entry_win32.h"

#include <cstring>

#include "app/display_modes.h"
#include "app/menu_bar.h"
#include "app/window_win32.h"
#include "foundation/display_state.h"
#include "foundation/engine_config.h"
#include "foundation/engine_state.h"
#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/platform.h"
#include "foundation/settings.h"
#include "foundation/startup.h"
#include "foundation/window.h"
#include "render/d3d_context.h"
#include "shell/menu_build.h"

namespace qv {

MultiMonitorApi gMultiMonitorApi;
DisplayModeApi gDisplayModeApi;

namespace {

constexpr LONG kFramedStyle = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX;
constexpr size_t kMaxSavedPlacements = 1024;

bool monitor_api_tried = false;
int monitor_count = 0;  // entries written by the current enumeration

struct SavedPlacement {
  HWND window;
  WINDOWPLACEMENT placement;
};
std::vector<SavedPlacement> saved_placements;

HWND MainWindow() { return static_cast<HWND>(gWindowRecords[0]->handle); }

BOOL CALLBACK CollectMonitorRectProc(HMONITOR, HDC, LPRECT rect, LPARAM) {
  if (monitor_count >= kMonitorTableEntries) return FALSE;
  gDisplay.monitor_table[monitor_count++] = {rect->left, rect->top, rect->right - rect->left,
                                             rect->bottom - rect->top};
  return monitor_count < kMonitorTableEntries;
}

// Sets the screen size from the monitor at the index and returns it made safe.
int32_t UseMonitor(int32_t index) {
  index = UsableMonitorIndex(gDisplay.monitor_table, index);
  gSystemCaps.screen_width = gDisplay.monitor_table[index].width;
  gSystemCaps.screen_height = gDisplay.monitor_table[index].height;
  return index;
}

void CursorToMonitorCentre(int32_t index) {
  const MonitorRect& m = gDisplay.monitor_table[index];
  SetCursorPos(m.left + m.width / 2, m.top + m.height / 2);
}

BOOL CALLBACK SaveWindowPlacementProc(HWND window, LPARAM) {
  if (saved_placements.size() >= kMaxSavedPlacements || !IsWindowVisible(window)) return TRUE;
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutA(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length) ||
      length == 0)
    return TRUE;
  char class_name[16] = {};
  GetClassNameA(window, class_name, sizeof class_name);
  if (std::strcmp(class_name, "Progman") == 0) return TRUE;
  SavedPlacement entry{window, {}};
  entry.placement.length = sizeof(WINDOWPLACEMENT);
  if (GetWindowPlacement(window, &entry.placement)) saved_placements.push_back(entry);
  return TRUE;
}

// Puts a window back where it was. The system may refuse to place another process's window (Wine
// does): its normal rectangle, kept in work-area coordinates, is then applied as a move that does
// not wait for a hung program, and its show state after it.
void PlaceWindow(HWND window, const WINDOWPLACEMENT& placement) {
  if (SetWindowPlacement(window, &placement)) return;
  if (!IsIconic(window)) {
    RECT work{0, 0, 0, 0};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    const RECT& normal = placement.rcNormalPosition;
    SetWindowPos(window, nullptr, work.left + normal.left, work.top + normal.top,
                 normal.right - normal.left, normal.bottom - normal.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_ASYNCWINDOWPOS);
  }
  if (placement.showCmd != SW_SHOWNORMAL) ShowWindowAsync(window, placement.showCmd);
}

BOOL CALLBACK RestoreWindowPlacementProc(HWND window, LPARAM) {
  for (const SavedPlacement& entry : saved_placements)
    if (entry.window == window) {
      PlaceWindow(window, entry.placement);
      break;
    }
  return TRUE;
}

void SaveDesktopWindows() {
  saved_placements.clear();
  saved_placements.reserve(kMaxSavedPlacements);
  EnumWindows(SaveWindowPlacementProc, 0);
}

void RestoreDesktopWindows() { EnumWindows(RestoreWindowPlacementProc, 0); }

// The style the main window had as a window: the frame it was made with (none for a borderless
// one), the sizing frame only when the game allows resizing.
LONG WindowedStyle(LONG style) {
  style &= ~WS_POPUP;
  if (!gEngineConfig.framed) return (style & ~kFramedStyle) | WS_POPUP;
  style |= kFramedStyle;
  if (!gEngineConfig.resizable) style &= ~WS_THICKFRAME;
  return style;
}

// The main window's menu bar from its menu path, on the menu-bar window while in full screen. A
// window being left is windowed again before its bar is made, so the bar lands on the window.
void RebuildMenuBar(const WindowRecord* record) {
  if (!StopRequested()) BuildMenuBar(record->menu_path, record->index, "");
}

int ApplyWindowedMode(WindowRecord* record) {
  HWND window = static_cast<HWND>(record->handle);
  gDisplayModeApi.change_display_settings(nullptr, 0);
  if (!StopRequested()) SetWindowStyle(window, WindowedStyle(GetWindowStyle(window)));
  RestoreDesktopWindows();
  if (gDisplay.window_maximized == 1) {
    RECT work{0, 0, 0, 0};
    int x = 0, y = 0;
    if (SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0)) {
      x = work.left + (work.right - work.left) / 2 - record->width / 2;
      y = work.top + (work.bottom - work.top) / 2 - record->height / 2;
    }
    SetWindowPosition(window, x, y);
    PostMessageA(window, WM_SYSCOMMAND, SC_RESTORE, 0);
  }
  return 0;
}

// Leaves a failed switch: the window and the sizes it had come back.
int FailFullscreen(WindowRecord* record) {
  gDisplay.full_screen_active = 0;
  // The style change sizes the window as a free one: the saved sizes are put back after it.
  ApplyWindowedMode(record);
  RebuildMenuBar(record);
  RestoreSizes(gDisplay.saved_full_screen);
  gDisplay.saved_full_screen = SavedSizes();
  ReallocFrameBuffer();
  ApplyClientSize(static_cast<HWND>(record->handle));
  return -1;
}

int ApplyFullscreenDisplayMode(WindowRecord* record, const char* device, int32_t) {
  const bool reset = GpuResetAllowed();
  if (reset) RequestDeviceReset();
  const char* name = device[0] ? device : nullptr;
  DEVMODEA mode;
  bool found = false;
  for (DWORD number = 0; number < 10000; ++number) {
    std::memset(&mode, 0, sizeof mode);
    mode.dmSize = sizeof mode;
    if (!gDisplayModeApi.enum_display_settings(name, number, &mode)) break;
    if (static_cast<int32_t>(mode.dmPelsWidth) == gDisplay.client_width &&
        static_cast<int32_t>(mode.dmPelsHeight) == gDisplay.client_height &&
        static_cast<int32_t>(mode.dmBitsPerPel) == gDisplay.full_screen_colour_depth) {
      found = true;
      break;
    }
  }
  if (found) {
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    if (gDisplayModeApi.change_display_settings_ex(name, &mode, nullptr, 0, nullptr) ==
        DISP_CHANGE_SUCCESSFUL)
      return 0;
  }
  const int32_t width = gDisplay.client_width, height = gDisplay.client_height;
  FailFullscreen(record);
  if (!found) {
    ErrorBox("", "PC環境が %d x %d 解像度でのフルスクリーンに対応していません。", {width, height});
  } else {
    ReportError(kErrDisplayChangeRefused, false);
  }
  return -1;
}

void SwitchToFullscreen(WindowRecord* record) {
  HWND window = static_cast<HWND>(record->handle);
  EnumMonitors();
  char device[32] = {};
  const int32_t index = UseMonitor(FindDisplayDevice(window, device, sizeof device));
  const MonitorRect monitor = gDisplay.monitor_table[index];
  SaveDesktopWindows();
  gDisplay.saved_full_screen = CurrentSizes();
  SetMenu(window, nullptr);
  Size32 display{monitor.width, monitor.height};
  if (gSettings.display_mode_change) {
    const std::vector<DisplayModeEntry> modes = ReadDisplayModes(device);
    display =
        ChooseDisplayMode(modes.data(), modes.size(), display, {record->width, record->height},
                          static_cast<uint32_t>(gDisplay.full_screen_colour_depth));
  }
  AllocScreenBuffers(record->width, record->height, display.width, display.height);
  SetWindowStyle(window, (GetWindowStyle(window) | WS_POPUP) & ~kFramedStyle);
  if (gSettings.display_mode_change && ApplyFullscreenDisplayMode(record, device, index) != 0)
    return;
  SetWindowPosition(window, monitor.left, monitor.top);
  RefreshWindowFrame(window);
  ApplyClientSize(window);
  CursorToMonitorCentre(index);
  RebuildMenuBar(record);
}

void SwitchToWindowed(WindowRecord* record) {
  HWND window = static_cast<HWND>(record->handle);
  DetachMenuBarWindowMenu();
  RestoreSizes(gDisplay.saved_full_screen);
  gDisplay.saved_full_screen = SavedSizes();
  ApplyWindowedMode(record);
  if (GpuResetAllowed()) RequestDeviceReset();
  ReallocFrameBuffer();
  ApplyClientSize(window);
  CursorToMonitorCentre(MainWindowMonitor());
}

}  // namespace

int LoadMultiMonitorApi() {
  if (monitor_api_tried) return gMultiMonitorApi.get_monitor_info != nullptr;
  monitor_api_tried = true;
  HMODULE user32 = GetModuleHandleA("USER32");
  MultiMonitorApi api;
  if (user32) {
    LookUpEntry(user32, "GetSystemMetrics", &api.get_system_metrics);
    LookUpEntry(user32, "MonitorFromWindow", &api.monitor_from_window);
    LookUpEntry(user32, "MonitorFromRect", &api.monitor_from_rect);
    LookUpEntry(user32, "MonitorFromPoint", &api.monitor_from_point);
    LookUpEntry(user32, "EnumDisplayMonitors", &api.enum_display_monitors);
    LookUpEntry(user32, "GetMonitorInfoA", &api.get_monitor_info);
    LookUpEntry(user32, "EnumDisplayDevicesA", &api.enum_display_devices);
  }
  const bool all = api.get_system_metrics && api.monitor_from_window && api.monitor_from_rect &&
                   api.monitor_from_point && api.enum_display_monitors && api.get_monitor_info &&
                   api.enum_display_devices;
  gMultiMonitorApi = all ? api : MultiMonitorApi();
  gMultiMonitorApi.loaded = 1;
  return all ? 1 : 0;
}

void EnumMonitors() {
  if (!LoadMultiMonitorApi()) {
    gDisplay.monitor_table[0] = {0, 0, GetSystemMetrics(SM_CXSCREEN),
                                 GetSystemMetrics(SM_CYSCREEN)};
    return;
  }
  monitor_count = 0;
  gMultiMonitorApi.enum_display_monitors(nullptr, nullptr, CollectMonitorRectProc, 0);
}

BOOL GetMonitorRect(HMONITOR monitor, MONITORINFO* info) {
  if (LoadMultiMonitorApi()) return gMultiMonitorApi.get_monitor_info(monitor, info);
  RECT work;
  if (monitor != kPrimaryMonitor || info->cbSize < 40 ||
      !SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0))
    return FALSE;
  info->rcMonitor = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  info->rcWork = work;
  info->dwFlags = MONITORINFOF_PRIMARY;
  if (info->cbSize >= sizeof(MONITORINFOEXA))
    std::strcpy(reinterpret_cast<MONITORINFOEXA*>(info)->szDevice, "DISPLAY");
  return TRUE;
}

int32_t FindDisplayDevice(HWND window, char* device_name, size_t name_bytes) {
  if (name_bytes) device_name[0] = '\0';
  int32_t index = 0;
  RECT rect;
  if (window && GetWindowRect(window, &rect)) {
    const POINT centre{rect.left + (rect.right - rect.left) / 2,
                       rect.top + (rect.bottom - rect.top) / 2};
    HMONITOR monitor = LoadMultiMonitorApi()
                           ? gMultiMonitorApi.monitor_from_point(centre, MONITOR_DEFAULTTONEAREST)
                           : kPrimaryMonitor;
    MONITORINFOEXA info{};
    info.cbSize = sizeof info;
    auto enum_devices = gMultiMonitorApi.enum_display_devices;
    if (!enum_devices) {
      HMODULE user32 = LoadLibraryA("USER32");
      if (user32) LookUpEntry(user32, "EnumDisplayDevicesA", &enum_devices);
    }
    if (GetMonitorRect(monitor, &info) && info.szDevice[0] && enum_devices) {
      DISPLAY_DEVICEA device;
      for (DWORD number = 0;; ++number) {
        std::memset(&device, 0, sizeof device);
        device.cb = sizeof device;
        if (!enum_devices(nullptr, number, &device, 0)) break;
        if (std::strcmp(device.DeviceName, info.szDevice) == 0) {
          index = static_cast<int32_t>(number);
          if (name_bytes) {
            std::strncpy(device_name, info.szDevice, name_bytes - 1);
            device_name[name_bytes - 1] = '\0';
          }
          break;
        }
      }
    }
  }
  return UsableMonitorIndex(gDisplay.monitor_table, index);
}

std::vector<DisplayModeEntry> ReadDisplayModes(const char* device_name) {
  std::vector<DisplayModeEntry> modes;
  const char* name = device_name && device_name[0] ? device_name : nullptr;
  for (DWORD number = 0; number < 10000; ++number) {
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    if (!gDisplayModeApi.enum_display_settings(name, number, &mode)) break;
    modes.push_back({mode.dmPelsWidth, mode.dmPelsHeight, mode.dmBitsPerPel});
  }
  return modes;
}

int32_t MainWindowMonitor() {
  EnumMonitors();
  return UseMonitor(FindDisplayDevice(MainWindow(), nullptr, 0));
}

int SetFullscreenMode(int mode) {
  if ((mode != 0) == (gDisplay.full_screen_active != 0)) return 0;
  struct Work {
    int mode;
  } work{mode};
  RunOnWindowThread(
      [](void* data) {
        WindowRecord* record = gWindowRecords[0];
        if (static_cast<Work*>(data)->mode) {
          gDisplay.full_screen_active = 1;
          SwitchToFullscreen(record);
        } else {
          // Still full screen while the window changes, so that WM_SIZE re-applies the sizes.
          SwitchToWindowed(record);
          gDisplay.full_screen_active = 0;
          gDisplay.window_maximized = 0;
          RebuildMenuBar(record);
        }
      },
      &work);
  return 1;
}

void LeaveFullScreen() {
  if (!gDisplay.full_screen_active) return;
  if (gWindowRecords[0] && gWindowRecords[0]->handle) {
    SetFullscreenMode(0);
    return;
  }
  // The window is gone already (closed by the player, or after a fatal error): the system would
  // keep the game's mode as the desktop's, so the mode and the other programs' windows still go
  // back.
  gDisplayModeApi.change_display_settings(nullptr, 0);
  RestoreDesktopWindows();
  gDisplay.full_screen_active = 0;
}

}  // namespace qv
