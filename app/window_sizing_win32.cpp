// The main window's size handlers: a dragged window keeps the picture's aspect ratio, cannot be
// dragged smaller than a quarter of the picture nor larger than the monitor, and a maximised or
// full-screen window re-applies the size the engine tracks. Sub-windows only get their size back.
#include <windows.h>

#include "app/display_modes.h"
#include "app/display_modes_win32.h"
#include "app/window_win32.h"
#include "foundation/display_state.h"
#include "foundation/engine_config.h"
#include "foundation/settings.h"
#include "foundation/startup.h"
#include "foundation/window.h"
#include "render/d3d_context.h"
#include "media/media_windows.h"
#include "media/emote_view.h"

namespace qv {

namespace {

// Moves the window unless it already has that rectangle: a move to the same place still costs a
// round of window messages (and a trip to the display server), once per step of a drag.
void MoveWindowTo(HWND window, const RECT& now, int32_t left, int32_t top, int32_t width,
                  int32_t height) {
  if (now.left == left && now.top == top && now.right - now.left == width &&
      now.bottom - now.top == height)
    return;
  MoveWindow(window, left, top, width, height, TRUE);
}
}  // namespace

void SaveFrameExtra(HWND window) {
  const Size32 extra = FrameExtra(window);
  gDisplay.frame_change_extra_x = extra.width;
  gDisplay.frame_change_extra_y = extra.height;
  gDisplay.frame_toggled = 1;
}

Size32 FrameExtra(HWND window) {
  RECT rect{0, 0, 320, 240};
  // A menu bar takes its height from the window too, or the client would lose the picture's shape.
  AdjustWindowRectEx(&rect, static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)),
                     GetMenu(window) != nullptr,
                     static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE)));
  return {rect.right - rect.left - 320, rect.bottom - rect.top - 240};
}

void ApplyClientSize(HWND window) {
  const Size32 extra = FrameExtra(window);
  SetWindowPos(window, nullptr, 0, 0, gDisplay.client_width + extra.width,
               gDisplay.client_height + extra.height,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

void OnMonitorChanged(WindowRecord*) {
  const int32_t index = MainWindowMonitor();
  if (index == gDisplay.display_device_index) return;
  gDisplay.display_device_index = index;
  if (GpuResetAllowed() && !gDisplay.full_screen_active && !gDisplay.window_maximized)
    RequestDeviceReset();
}

void OnSizing(WindowRecord* record, WPARAM edge, RECT* rectangle) {
  if (record->index != 0 || !rectangle) return;
  const Size32 extra = FrameExtra(static_cast<HWND>(record->handle));
  SizingRect rect{rectangle->left, rectangle->top, rectangle->right, rectangle->bottom};
  CorrectSizingRect(static_cast<int>(edge), extra.width, extra.height,
                    AspectRatio(record->width, record->height), &rect);
  *rectangle = {rect.left, rect.top, rect.right, rect.bottom};
}

void OnGetMinMaxInfo(WindowRecord* record, MINMAXINFO* info) {
  if (record->index != 0 || !info || gDisplay.full_screen_active || gDisplay.window_maximized ||
      gFrame.width == 0 || gFrame.height == 0)
    return;
  const Size32 extra = FrameExtra(static_cast<HWND>(record->handle));
  if (extra.width < 0 || extra.height < 0) return;
  const TrackLimits limits =
      ComputeTrackLimits(record->width, record->height, gSystemCaps.screen_width,
                         gSystemCaps.screen_height, extra.width, extra.height);
  info->ptMinTrackSize = {limits.min_track.width, limits.min_track.height};
  info->ptMaxTrackSize = {limits.max_track.width, limits.max_track.height};
  // Any size the user can drag to then fits the buffer without a reallocation per step.
  GrowFrameBuffer(limits.largest_client.width, limits.largest_client.height);
}

void OnSize(WindowRecord* record) {
  HWND window = static_cast<HWND>(record->handle);
  // A minimised window reports an empty client: nothing to fit.
  if (IsIconic(window)) return;
  RECT rect;
  if (!GetWindowRect(window, &rect)) return;
  const Size32 extra = FrameExtra(window);
  const bool main_window = record->index == 0;
  if (!main_window || gDisplay.frame_toggled || gDisplay.full_screen_active ||
      gDisplay.window_maximized) {
    const RECT now = rect;
    if (gDisplay.frame_toggled) {
      gDisplay.frame_toggled = 0;
      rect.left += (gDisplay.frame_change_extra_x - extra.width) / 2;
      rect.top += (gDisplay.frame_change_extra_y - extra.height) / 2;
    }
    const int32_t w = main_window ? gDisplay.client_width : record->width;
    const int32_t h = main_window ? gDisplay.client_height : record->height;
    MoveWindowTo(window, now, rect.left, rect.top, w + extra.width, h + extra.height);
    if (main_window) RepositionMediaWindows(*record);
  } else {
    const Size32 client =
        AspectClientSize(rect.right - rect.left - extra.width,
                         rect.bottom - rect.top - extra.height, gSystemCaps.screen_width,
                         gSystemCaps.screen_height, AspectRatio(record->width, record->height));
    if (client.width > 0 && client.height > 0) {
      MoveWindowTo(window, rect, rect.left, rect.top, client.width + extra.width,
                   client.height + extra.height);
      SetMainWindowSize({{record->width, record->height}, client, client});
      // While dragging the buffer only grows; its rows are read at the frame's own width.
      GrowFrameBuffer(client.width, client.height);
      RepositionMediaWindows(*record);
    }
  }
  ResetEmoteTransforms();
}

void OnWindowPosChanged(WindowRecord* record) {
  if (record->index != 0 || gDisplay.full_screen_active) return;
  if (gDisplay.restore_pending) {
    gDisplay.restore_pending = 0;
    gDisplay.window_maximized = 0;
    RestoreSizes(gDisplay.saved_maximize);
    gDisplay.saved_maximize = SavedSizes();
    ReallocFrameBuffer();
    if (gSettings.gpu_mode_selected && gSettings.display_mode_change) RequestDeviceReset();
    return;
  }
  HWND window = static_cast<HWND>(record->handle);
  // A maximised window minimised reports an empty client: its sizes wait for its return.
  if (!gDisplay.window_maximized || IsIconic(window)) return;
  RECT client;
  if (!GetClientRect(window, &client)) return;
  if (client.right == gDisplay.client_width && client.bottom == gDisplay.client_height) return;
  AllocScreenBuffers(record->width, record->height, client.right, client.bottom);
}

void PrepareMaximize(WindowRecord* record) {
  HWND window = static_cast<HWND>(record->handle);
  if (!gEngineConfig.resizable) {
    SaveFrameExtra(window);
    SetWindowStyle(window, GetWindowStyle(window) | WS_THICKFRAME);
  }
  gDisplay.window_maximized = 1;
  gDisplay.saved_maximize = CurrentSizes();
  if (GpuResetAllowed()) RequestDeviceReset();
}

void PrepareRestore(WindowRecord* record) {
  HWND window = static_cast<HWND>(record->handle);
  if (!gEngineConfig.resizable) {
    SaveFrameExtra(window);
    SetWindowStyle(window, GetWindowStyle(window) & ~WS_THICKFRAME);
  }
  gDisplay.restore_pending = 1;
}

}  // namespace qv
