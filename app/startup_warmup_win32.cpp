#include "app/startup_warmup_win32.h"

#include <windows.h>
#include <imm.h>

#include "app/window_win32.h"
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
    // Loading the icons is most of registering the window class; a shared icon or cursor is
    // loaded once per process and handed out again after.
    LoadIconA(gWin32.instance, MAKEINTRESOURCEA(kWindowIconResource));
    LoadSmallWindowIcon(gWin32.instance);
    LoadCursorA(nullptr, IDC_ARROW);
    gWarmQvSnp = LoadLibraryA("QVSnp.dll");
    // The input method is loaded for the process the first time a context is made; the main
    // window's first activation makes one.
    if (HIMC context = ImmCreateContext()) ImmDestroyContext(context);
    TimelineMark("WarmUp");
  });
}

void EndWarmUp() {
  gWarmUp.Wait();
  if (gWarmQvSnp) FreeLibrary(gWarmQvSnp);
  gWarmQvSnp = nullptr;
}

}  // namespace qv
