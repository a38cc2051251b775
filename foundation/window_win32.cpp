// Window classes and creation. Each record registers its own class the first time its window is
// made and keeps it for the run, so a sub-window closed and created again reuses its class. Every
// window is created hidden; window 0 appears after its first composed frame, so the player never
// sees an empty frame.
#include "foundation/window_win32.h"

#include <shellapi.h>

#include <cstddef>

#include "foundation/engine_config.h"
#include "foundation/engine_steps.h"
#include "foundation/startup.h"

namespace qv {

// The record's header is handed to the blits as a BITMAPINFO.
static_assert(sizeof(WindowBitmapInfo) == sizeof(BITMAPINFO));
static_assert(offsetof(WindowBitmapInfo, spare_colour) == offsetof(BITMAPINFO, bmiColors));

namespace {

bool RegisterWindowClass(WindowRecord* record, HINSTANCE instance, const char* class_name) {
  if (record->class_registered) return true;
  // Marked before trying: a class that cannot be registered is not tried again for this record.
  record->class_registered = 1;
  WNDCLASSA window_class = {};
  window_class.style = CS_HREDRAW | CS_VREDRAW;
  window_class.lpfnWndProc = GameWndProc;
  window_class.hInstance = instance;
  window_class.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(kWindowIconResource));
  window_class.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  window_class.lpszClassName = class_name;
  return RegisterClassA(&window_class) != 0;
}

}  // namespace

int CreateGameWindow(WindowRecord* record, HINSTANCE instance, int, const char* class_name,
                     const char* title) {
  if (!record->class_registered && !RegisterWindowClass(record, instance, class_name)) return 0;

  const bool main_window = record->index == 0;
  const bool framed = gEngineConfig.framed != 0;
  DWORD style = WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  if (main_window && gEngineConfig.resizable) style |= WS_THICKFRAME;
  if (main_window && !framed) style = WS_POPUP | WS_CLIPCHILDREN;
  DWORD ex_style = 0;
  if (framed) {
    if (gStartup.screen_saver_mode) ex_style = WS_EX_TOPMOST;
  } else if (main_window) {
    ex_style = WS_EX_TOOLWINDOW;  // a borderless main window gets no taskbar button
  }

  int32_t x = 0;
  int32_t y = 0;
  if (main_window || !framed) {
    RECT work;
    if (SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0))
      CenterOnWorkArea(work.left, work.top, work.right, work.bottom, record->width, record->height,
                       &x, &y);
  }
  RECT frame = {0, 0, record->width, record->height};
  AdjustWindowRectEx(&frame, style, FALSE, ex_style);

  HWND window = CreateWindowExA(ex_style, class_name, title, style, x, y, frame.right - frame.left,
                                frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
  record->handle = window;
  if (!window) return 0;
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(record));

  if (main_window) {
    // Both go in at position 0: the item heads the menu with the separator under it.
    HMENU system_menu = GetSystemMenu(window, FALSE);
    InsertMenuA(system_menu, 0, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    InsertMenuA(system_menu, 0, MF_BYPOSITION | MF_STRING, kSystemMenuResetItem,
                "ウィンドウサイズ初期化");
    DrawMenuBar(window);
  }
  if (main_window && !framed) {
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
  } else {
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }
  DragAcceptFiles(window, TRUE);
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  return 1;
}

void ShowMainWindowAfterFirstFrame() {
  WindowRecord* record = gWindowRecords[0];
  if (record && record->handle && record->shown) ShowWindow(WindowHandle(record), SW_SHOW);
}

void SetWindowPosition(HWND window, int x, int y) {
  SetWindowPos(window, nullptr, x, y, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
}

LONG GetWindowStyle(HWND window) { return GetWindowLongA(window, GWL_STYLE); }

void SetWindowStyle(HWND window, LONG style) {
  SetWindowLongA(window, GWL_STYLE, style);
  SetWindowPos(window, nullptr, 0, 0, 0, 0,
               SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED |
                   SWP_NOOWNERZORDER);
}

void RefreshWindowFrame(HWND window) {
  SetWindowPos(window, nullptr, 0, 0, 0, 0,
               SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOOWNERZORDER);
}

void PlaceWindowBehind(HWND window, HWND other) {
  SetWindowPos(window, other, 0, 0, 0, 0,
               SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

int FlashGameWindow(HWND window, UINT count, DWORD timeout) {
  HMODULE user32 = LoadLibraryA("user32.dll");
  if (!user32) return -1;
  using FlashProc = BOOL(WINAPI*)(PFLASHWINFO);
  auto flash = reinterpret_cast<FlashProc>(
      reinterpret_cast<void*>(GetProcAddress(user32, "FlashWindowEx")));
  if (!flash) {
    FreeLibrary(user32);
    return -1;
  }
  // The structure is 20 bytes on i686 and larger on x86_64: its size always comes from sizeof.
  FLASHWINFO info = {};
  info.cbSize = sizeof info;
  info.hwnd = window;
  info.dwFlags = FLASHW_TRAY;
  info.uCount = count;
  info.dwTimeout = timeout;
  flash(&info);
  FreeLibrary(user32);
  return 0;
}

}  // namespace qv
