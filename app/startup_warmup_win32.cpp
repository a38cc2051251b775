#include "app/startup_warmup_win32.h"

#include <windows.h>

#include "foundation/background_task.h"
#include "foundation/startup_timeline.h"
#include "foundation/win32_state.h"
#include "foundation/window.h"

namespace qv {

namespace {

BackgroundTask gWarmUp;
HMODULE gWarmQvSnp = nullptr;

}  // namespace

void StartWarmUp() {
  gWarmUp.Start([] {
    // Loading the shared icon is the largest part of registering the window class; a shared
    // icon or cursor is loaded once per process and handed out again after.
    LoadIconA(gWin32.instance, MAKEINTRESOURCEA(kWindowIconResource));
    LoadCursorA(nullptr, IDC_ARROW);
    gWarmQvSnp = LoadLibraryA("QVSnp.dll");
    // The process's first class registration costs more than the ones after it.
    WNDCLASSA warm = {};
    warm.lpfnWndProc = DefWindowProcA;
    warm.hInstance = gWin32.instance;
    warm.lpszClassName = "QvWarmUp";
    if (RegisterClassA(&warm)) UnregisterClassA(warm.lpszClassName, gWin32.instance);
    TimelineMark("WarmUp");
  });
}

void EndWarmUp() {
  gWarmUp.Wait();
  if (gWarmQvSnp) FreeLibrary(gWarmQvSnp);
  gWarmQvSnp = nullptr;
}

}  // namespace qv
