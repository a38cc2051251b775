// The Win32 side of the display modes: the monitor functions, looked up at run time (all or
// none), and the display-mode functions, both as tables tests can fill with fakes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "foundation/display_sizing.h"
#include "foundation/settings.h"

namespace qv {

struct MultiMonitorApi {
  int(WINAPI* get_system_metrics)(int) = nullptr;
  HMONITOR(WINAPI* monitor_from_window)(HWND, DWORD) = nullptr;
  HMONITOR(WINAPI* monitor_from_rect)(LPCRECT, DWORD) = nullptr;
  HMONITOR(WINAPI* monitor_from_point)(POINT, DWORD) = nullptr;
  BOOL(WINAPI* enum_display_monitors)(HDC, LPCRECT, MONITORENUMPROC, LPARAM) = nullptr;
  BOOL(WINAPI* get_monitor_info)(HMONITOR, LPMONITORINFO) = nullptr;
  BOOL(WINAPI* enum_display_devices)(LPCSTR, DWORD, PDISPLAY_DEVICEA, DWORD) = nullptr;
  uint8_t loaded = 0;
};
extern MultiMonitorApi gMultiMonitorApi;

// 1 when the monitor functions can be used. The first call looks all seven up in "USER32"; one
// missing clears them all.
int LoadMultiMonitorApi();

struct DisplayModeApi {
  BOOL(WINAPI* enum_display_settings)(LPCSTR, DWORD, DEVMODEA*) = EnumDisplaySettingsA;
  LONG(WINAPI* change_display_settings_ex)
  (LPCSTR, DEVMODEA*, HWND, DWORD, LPVOID) = ChangeDisplaySettingsExA;
  LONG(WINAPI* change_display_settings)(DEVMODEA*, DWORD) = ChangeDisplaySettingsA;
};
extern DisplayModeApi gDisplayModeApi;

// The primary monitor's handle served when the monitor functions are missing.
inline HMONITOR const kPrimaryMonitor = reinterpret_cast<HMONITOR>(0x12340042);

BOOL GetMonitorRect(HMONITOR monitor, MONITORINFO* info);
// The display-device search: the table index of the device showing the window's centre, and its
// device name (empty when no device matched).
int32_t FindDisplayDevice(HWND window, char* device_name, size_t name_bytes);
// The device's display modes as listed (mode numbers from 0 until the first that fails).
std::vector<DisplayModeEntry> ReadDisplayModes(const char* device_name);

// Whether a display change may ask for a Direct3D device reset: a GPU mode is in use and the
// settings allow display-mode changes.
inline bool GpuResetAllowed() {
  return (gSettings.gpu_layer_drawing || gSettings.gpu_mode_selected) &&
         gSettings.display_mode_change;
}

// The frame's extra size around a client area, from the window's current styles and menu bar.
Size32 FrameExtra(HWND window);
// Gives the main window the client size the engine tracks (a borderless window gets no WM_SIZE
// from a style change, and a new menu bar takes its height from the client).
void ApplyClientSize(HWND window);
// Keeps the frame's extra size before the sizing frame is added or removed, so that the next
// WM_SIZE leaves the client where it was.
void SaveFrameExtra(HWND window);

}  // namespace qv
