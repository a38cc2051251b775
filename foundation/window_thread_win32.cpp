// The hand-over of work to the thread that owns the windows.
//
// A message-only window made on that thread receives the work through SendMessage: the sender
// waits until it has run, and the window thread runs it whenever it pumps messages, including
// inside message boxes and the waits of shutdown, which pump as well.
#include <windows.h>

#include "foundation/platform.h"
#include "foundation/win32_state.h"

namespace qv {

namespace {

constexpr UINT kRunWorkMessage = WM_APP + 60;
constexpr const char* kRunnerClass = "QvWindowThreadRunner";

struct Work {
  void (*function)(void*);
  void* context;
};

HWND gRunner = nullptr;
DWORD gWindowThreadId = 0;

LRESULT CALLBACK RunnerProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kRunWorkMessage) {
    auto* work = reinterpret_cast<Work*>(lparam);
    work->function(work->context);
    return 1;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

}  // namespace

// Kept in the base with the runner, so that the Windows files of every floor reach the handles; the
// window procedure keeps the main window's handle in it.
Win32State gWin32;

void ResetWin32State() { gWin32 = Win32State(); }

bool StartWindowThreadRunner() {
  if (gRunner) return true;
  WNDCLASSEXA window_class = {};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = RunnerProc;
  window_class.hInstance = GetModuleHandleA(nullptr);
  window_class.lpszClassName = kRunnerClass;
  RegisterClassExA(&window_class);  // already registered is fine
  gRunner = CreateWindowExA(0, kRunnerClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            window_class.hInstance, nullptr);
  if (!gRunner) return false;
  gWindowThreadId = GetCurrentThreadId();
  return true;
}

void StopWindowThreadRunner() {
  if (gRunner) DestroyWindow(gRunner);
  gRunner = nullptr;
  gWindowThreadId = 0;
}

void RunOnWindowThread(void (*work)(void*), void* context) {
  if (!gRunner || GetCurrentThreadId() == gWindowThreadId) {
    work(context);
    return;
  }
  Work item = {work, context};
  SendMessageA(gRunner, kRunWorkMessage, 0, reinterpret_cast<LPARAM>(&item));
}

}  // namespace qv
