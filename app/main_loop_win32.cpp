// The Windows message loop, the engine thread that runs the frames when the configuration asks
// for it, and the frame's and the quit's Windows verbs.
#include <windows.h>
#include <process.h>

#include "app/crash_report.h"
#include "app/frame.h"
#include "app/main_loop_win32.h"
#include "app/menu_bar.h"
#include "app/shell.h"
#include "foundation/engine_config.h"
#include "foundation/engine_state.h"
#include "foundation/main_loop.h"
#include "foundation/startup.h"
#include "foundation/win32_state.h"
#include "input/input.h"

namespace qv {

namespace {
int gExitCode = 0;
}  // namespace

void DrainMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
    if (GetMessageA(&message, nullptr, 0, 0) <= 0) {
      gStartup.loop_running = 0;
      gExitCode = static_cast<int>(message.wParam);
      return;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

namespace {

void RunFrameLoop() {
  while (RunFrame() == 0) {
  }
  RequestQuit();
}

void __cdecl EngineThreadProc(void*) {
  NoteThreadForCrashReport("engine");
  {
    std::lock_guard<std::mutex> guard(EngineLock);
    gStartup.engine_thread_ended = 0;
  }
  RunFrameLoop();
  {
    std::lock_guard<std::mutex> guard(EngineLock);
    gStartup.engine_thread_ended = 1;
  }
}

}  // namespace

void PostCloseToMainWindow() {
  if (gWin32.main_window) {
    PostMessageA(gWin32.main_window, WM_CLOSE, 0, 0);
  } else {
    PostQuitMessage(0);
  }
}

void StartEngineThread() {
  if (!gEngineConfig.engine_thread) return;
  // From now on the frame runs elsewhere and hands what must happen on this thread over; without
  // the hand-over the frames stay on this thread.
  if (!StartWindowThreadRunner()) {
    gEngineConfig.engine_thread = 0;
    return;
  }
  {
    std::lock_guard<std::mutex> guard(EngineLock);
    gStartup.engine_thread_ended = 0;
  }
  if (_beginthread(EngineThreadProc, 0, nullptr) == static_cast<uintptr_t>(-1)) {
    std::lock_guard<std::mutex> guard(EngineLock);
    gStartup.engine_thread_ended = 255;
    RequestQuit();
  }
}

int RunMainLoop() {
  DrainMessages();
  while (gStartup.loop_running) {
    if (StopRequested()) {
      if (!gLoop.quit_requested) RequestQuit();
      Sleep(1);
    } else {
      UpdateCursorState();
      MakeRequestedMenuBarWindow();
      if (gEngineConfig.engine_thread) {
        Sleep(1);
      } else if (RunFrame() != 0) {
        RequestQuit();
      }
    }
    DrainMessages();
  }
  return gExitCode;
}

void RedrawDesktop() {
  RedrawWindow(nullptr, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_ERASENOW);
}

}  // namespace qv
