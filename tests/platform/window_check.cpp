// Shows a top-level window with a Shift-JIS title and a client area of one known colour, so that
// screenshot_test.sh can find it on the X display. Prints "shown" once the colour has been painted,
// then keeps the window up for the given time (milliseconds, default 1000) and exits; given a file
// name too, it exits as soon as that file exists, the time being then only the longest wait.
// Usage: window_check.exe [milliseconds [file]]
// Exit codes: 0 shown and painted; 1 window not created, not painted, or title not stored
// correctly.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>

namespace {

// Also in screenshot_test.sh.
constexpr COLORREF kColour = RGB(0xD4, 0x2A, 0x9C);  // a colour Wine's own window parts do not use
constexpr int kClientWidth = 320, kClientHeight = 240;
// "表示テスト ウィンドウ": 表 ends in byte 0x5C, the backslash that trips byte-wise code.
constexpr char kTitle[] =
    "\x95\x5c\x8e\xa6\x83\x65\x83\x58\x83\x67\x20\x83\x45\x83\x42\x83\x93\x83\x68\x83\x45";
constexpr wchar_t kTitleWide[] = L"\u8868\u793a\u30c6\u30b9\u30c8 \u30a6\u30a3\u30f3\u30c9\u30a6";

constexpr UINT_PTR kShownTimer = 1, kCloseTimer = 2, kLookTimer = 3;
int g_hold_ms = 1000;
const char* g_close_file = nullptr;  // exits once this exists
bool g_painted = false;

LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT rc;
      GetClientRect(hwnd, &rc);
      HBRUSH brush = CreateSolidBrush(kColour);
      FillRect(dc, &rc, brush);
      DeleteObject(brush);
      EndPaint(hwnd, &ps);
      if (!g_painted) {
        g_painted = true;
        // Wine hands the painted surface to X a little later; give it time before saying so.
        SetTimer(hwnd, kShownTimer, 300, nullptr);
      }
      return 0;
    }
    case WM_TIMER:
      if (wparam == kLookTimer) {
        if (GetFileAttributesA(g_close_file) != INVALID_FILE_ATTRIBUTES) DestroyWindow(hwnd);
        return 0;
      }
      KillTimer(hwnd, wparam);
      if (wparam == kShownTimer) {
        std::printf("shown\n");
        std::fflush(stdout);
        SetTimer(hwnd, kCloseTimer, g_hold_ms, nullptr);
        if (g_close_file) SetTimer(hwnd, kLookTimer, 50, nullptr);
      } else {
        DestroyWindow(hwnd);
      }
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(hwnd, msg, wparam, lparam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR cmdline, int) {
  if (cmdline && *cmdline) {
    char* rest = nullptr;
    g_hold_ms = static_cast<int>(std::strtol(cmdline, &rest, 10));
    while (*rest == ' ') ++rest;
    if (*rest) g_close_file = rest;
  }
  WNDCLASSA wc = {};
  wc.lpfnWndProc = window_proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = "qv_window_check";
  if (!RegisterClassA(&wc)) return 1;

  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  RECT frame = {0, 0, kClientWidth, kClientHeight};
  AdjustWindowRect(&frame, style, FALSE);
  HWND hwnd =
      CreateWindowExA(0, wc.lpszClassName, kTitle, style, 200, 150, frame.right - frame.left,
                      frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
  if (!hwnd) {
    std::printf("CreateWindowExA failed: %lu\n", static_cast<unsigned long>(GetLastError()));
    return 1;
  }
  wchar_t title[64] = {};
  GetWindowTextW(hwnd, title, 64);
  const bool title_ok = std::wcscmp(title, kTitleWide) == 0;
  std::printf("title stored as UTF-16: %s\n", title_ok ? "as expected" : "WRONG");

  ShowWindow(hwnd, SW_SHOWNORMAL);
  UpdateWindow(hwnd);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  std::printf("window_check: %s\n", g_painted && title_ok ? "done" : "FAILED");
  return g_painted && title_ok ? 0 : 1;
}
