// The window verbs on real windows. Each runs on the window thread: a window answers only while
// the thread that made it pumps messages, and the size and style changes send messages that its
// window procedure handles at once.
#include <windows.h>

#include "app/display_modes.h"
#include "app/display_modes_win32.h"
#include "app/window_verbs.h"
#include "app/window_win32.h"
#include "foundation/display_state.h"
#include "foundation/platform.h"
#include "foundation/settings.h"
#include "foundation/win32_state.h"
#include "foundation/window.h"
#include "render/d3d_context.h"

namespace qv {

namespace {

// The window's handle while it exists, else null.
HWND ScriptWindow(int window) {
  const WindowRecord* record = gWindowRecords[window];
  // A record can outlast its window, so both are tested. The number indexes both arrays directly
  // and must already be in 0..3.
  if (!record || WindowExists[window] == -1) return nullptr;
  return WindowHandle(record);
}

// Runs work(window handle) on the window thread when window n exists.
template <typename Work>
void OnScriptWindow(int window, Work work) {
  HWND handle = ScriptWindow(window);
  // The work is captured by reference, and ShapeMainWindow reads a local that its work fills, so
  // this relies on OnWindowThread returning only after the work has run.
  if (handle) OnWindowThread([handle, &work] { work(handle); });
}

void SetStyleBit(HWND window, LONG bit, bool on) {
  // The whole style is read and written back with one bit changed, so the other bits survive.
  // SetWindowStyle then makes the system recompute the frame.
  const LONG style = GetWindowStyle(window);
  SetWindowStyle(window, on ? style | bit : style & ~bit);
}

}  // namespace

int CreateScriptWindow(WindowRecord* record, const char* class_name) {
  if (!CreateGameWindow(record, gWin32.instance, SW_SHOW, class_name, record->title)) return 0;
  HWND window = WindowHandle(record);
  // CreateGameWindow ignores the show argument and leaves the window hidden. Window 0 stays so
  // until ShowMainWindowAfterFirstFrame.
  if (record->index > 0) OnWindowThread([window] { ShowWindow(window, SW_SHOW); });
  return 1;
}

void ResizeWindowClient(int window, int32_t width, int32_t height) {
  OnScriptWindow(window, [width, height](HWND handle) {
    RECT place;
    if (!GetWindowRect(handle, &place)) return;
    const Size32 extra = FrameExtra(handle);
    // MoveWindow takes the outer size, so the frame is added: a 640x480 client with a 16x39 frame
    // needs 656x519.
    MoveWindow(handle, place.left, place.top, width + extra.width, height + extra.height, TRUE);
  });
}

void SetWindowTitleText(int window, const char* title) {
  OnScriptWindow(window, [title](HWND handle) {
    SendMessageA(handle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(title));
  });
}

void ShowScriptWindow(int window, bool show) {
  OnScriptWindow(window, [show](HWND handle) { ShowWindow(handle, show ? SW_SHOW : SW_HIDE); });
}

void MoveScriptWindow(int window, int32_t x, int32_t y) {
  OnScriptWindow(window, [x, y](HWND handle) { SetWindowPosition(handle, x, y); });
}

void SetWindowZOrder(int window, int64_t z_order) {
  OnScriptWindow(window, [z_order](HWND handle) {
    // These flags make the zero position and size in the calls below ignored, so only the stacking
    // order changes and focus stays put.
    constexpr UINT kKeepAll = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
    if (z_order == 1) {
      SetWindowPos(handle, HWND_TOPMOST, 0, 0, 0, 0, kKeepAll);
      return;
    }
    // A topmost window stays above ordinary ones wherever it is placed among them, so that state
    // goes first. A value such as 5 stops after this step.
    SetWindowPos(handle, HWND_NOTOPMOST, 0, 0, 0, 0, kKeepAll);
    if (z_order == 0) SetWindowPos(handle, HWND_TOP, 0, 0, 0, 0, kKeepAll);
    if (z_order == 2) SetWindowPos(handle, HWND_BOTTOM, 0, 0, 0, 0, kKeepAll);
    if (z_order == 3 && gWindowRecords[0])
      PlaceWindowBehind(handle, WindowHandle(gWindowRecords[0]));
  });
}

void FlashScriptWindow(int window, uint32_t count, uint32_t timeout) {
  OnScriptWindow(window,
                 [count, timeout](HWND handle) { FlashGameWindow(handle, count, timeout); });
}

int ShapeMainWindow(const ImagePayload* image) {
  // Stays -1 when window 0 does not exist, because the work then never runs.
  int result = -1;
  OnScriptWindow(
      0, [image, &result](HWND handle) { result = SetWindowShapeFromImage(handle, image); });
  return result;
}

void SetMaximizeBox(int window, bool on) {
  OnScriptWindow(window, [on](HWND handle) { SetStyleBit(handle, WS_MAXIMIZEBOX, on); });
}

void BringWindowToForeground(int window) {
  OnScriptWindow(window, [](HWND handle) { SetForegroundWindow(handle); });
}

int ChangeFullScreen(int mode) { return SetFullscreenMode(mode); }

void MinimizeAndHideWindow(int window) {
  OnScriptWindow(window, [](HWND handle) {
    ShowWindow(handle, SW_MINIMIZE);
    ShowWindow(handle, SW_HIDE);
  });
}

void RestoreMinimizedWindow(int window) {
  OnScriptWindow(window, [window](HWND handle) {
    OpenIcon(handle);
    // Cleared after OpenIcon, whose size and position messages are handled before it returns. A
    // restore still pending here is dropped without RestoreSizes being called.
    gDisplay.restore_pending = 0;
    gDisplay.window_maximized = 0;
    if (gSettings.display_mode_change) RequestDeviceReset();
    OnPaint(gWindowRecords[window]);
  });
}

void ToggleWindowMaximize(int window, bool maximized) {
  OnScriptWindow(window, [maximized](HWND handle) {
    // Posted, not sent, so the call returns before the window changes size. The direction comes
    // from the caller's flag; the window itself is not asked.
    PostMessageA(handle, WM_SYSCOMMAND, maximized ? SC_RESTORE : SC_MAXIMIZE, 0);
  });
}

void SetSizingFrame(int window, bool on) {
  OnScriptWindow(window, [on](HWND handle) {
    // Must come before the style change, while the old frame can still be measured. OnSize later
    // shifts the corner by half the difference: going from a 6x29 frame to 16x39 moves it by (6 -
    // 16) / 2 = -5 and (29 - 39) / 2 = -5, which keeps the client in place.
    SaveFrameExtra(handle);
    SetStyleBit(handle, WS_THICKFRAME, on);
    if (gSettings.gpu_mode_selected && gSettings.display_mode_change) RequestDeviceReset();
  });
}

void WindowClearBlack(WindowRecord* record) {
  OnScriptWindow(record->index, [record](HWND handle) {
    const uint32_t black = 0;
    // The source is a single black pixel stretched over the whole client area, so no full-size
    // buffer is needed. The 1x1 size stays in the record's header after the call.
    record->bitmap_info.width = 1;
    record->bitmap_info.height = 1;
    HDC dc = GetDC(handle);
    if (!dc) return;
    StretchDIBits(dc, 0, 0, gDisplay.client_width, gDisplay.client_height, 0, 0, 1, 1, &black,
                  reinterpret_cast<const BITMAPINFO*>(&record->bitmap_info), DIB_RGB_COLORS,
                  SRCCOPY);
    ReleaseDC(handle, dc);
  });
}

}  // namespace qv
