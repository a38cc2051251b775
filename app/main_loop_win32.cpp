#include <windows.h>
#include <process.h>

#include "foundation/engine_config.h"
#include "foundation/engine_state.h"
#include "foundation/engine_steps.h"
#include "foundation/frame_pacing.h"
#include "foundation/main_loop.h"
#include "foundation/startup.h"
#include "foundation/system_objects.h"
#include "foundation/win32_state.h"
#include "foundation/window.h"
#include "media/emote_binding.h"
#include "script/scheduler.h"

namespace qv {

namespace {

int gExitCode = 0;

// Drains the queue; clears the loop's running byte at WM_QUIT.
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

void RunFrameLoop() {
  while (RunFrame() == 0) {
  }
  RequestQuit();
}

void __cdecl EngineThreadProc(void*) {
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

void PumpPendingMessages() { DrainMessages(); }

void RequestQuit() {
  StopFlag = 1;
  gLoop.quit_requested = 1;
  // The program itself asked to close: the main window's destruction ends the loop.
  if (gWindowRecords[0]) gWindowRecords[0]->close_mode = kCloseEnds;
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

uint8_t RunFrame() {
  ++gLoop.frame_call_count;
  if (gLoop.frame_suspend) return 0;
  if (StopRequested()) return 1;
  if (gLoop.redraw_countdown) {
    --gLoop.redraw_countdown;
    RedrawWindow(nullptr, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_ERASENOW);
  }
  PollInput();
  do {
    gLoop.rerun_request = 0;
    ++gLoop.scheduler_pass_count;
    if (RunTaskTree(&gObjects.tasks.root) & 0xFF) StopFlag = 1;
    if (StopRequested()) return 1;
  } while (gLoop.rerun_request);
  CommitLayerChanges();

  bool draw = !gLoop.last_frame_skipped && !MovieCoversScreen();
  if (draw) {
    for (int window = 0; window < 4; ++window)
      if (RedrawWindowLayers(window) != 0) return 1;
  }
  if (!gLoop.first_frame_done) {
    gLoop.first_frame_done = 1;
    ShowMainWindowAfterFirstFrame();
  }
  uint8_t skip = WaitNextFrame(&gFramePacing, SystemFrameClock());
  if (gEmote.available && IsEmoteAnimating()) RequestEmoteRedraw();
  UpdateFullscreenMenuWindow();
  if (draw) {
    for (int window = 0; window < 4; ++window)
      if (RepaintWindow(window) != 0) return 1;
    ResetTreeBounds();
  }
  ShowPendingPopupMenu();
  gLoop.last_frame_skipped = skip;
  return StopRequested() ? 1 : 0;
}

}  // namespace qv
