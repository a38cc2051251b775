// Another program's window for the full-screen test: "placement_child TITLE X Y WIDTH HEIGHT" shows
// a titled window there and pumps messages until it is closed. It ends by itself after 5 minutes
// (the test that uses it takes seconds, and may take a minute on a busy machine), so a test that
// died never leaves it behind.
#include <windows.h>

#include <cstdlib>

namespace {

LRESULT CALLBACK ChildProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_DESTROY || message == WM_TIMER) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(window, message, w, l);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) return 2;
  WNDCLASSA window_class = {};
  window_class.lpfnWndProc = ChildProc;
  window_class.hInstance = GetModuleHandleA(nullptr);
  window_class.lpszClassName = "qv_placement_child";
  if (!RegisterClassA(&window_class)) return 1;
  HWND window =
      CreateWindowExA(0, window_class.lpszClassName, argv[1], WS_OVERLAPPEDWINDOW,
                      std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                      std::atoi(argv[5]), nullptr, nullptr, window_class.hInstance, nullptr);
  if (!window) return 1;
  ShowWindow(window, SW_SHOWNOACTIVATE);
  SetTimer(window, 1, 300000, nullptr);
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
  return 0;
}
