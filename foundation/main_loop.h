// The state of the main loop and the frame tick, which the shell runs (app/frame.h) and the window
// procedure and the scripts read or request through.
//
// Each turn of the loop drains the message queue, then (unless the run is stopping) runs one frame:
// the script scheduler, the layer commit and redraw, pacing, presentation. With the engine thread
// switched on the frames run on that thread and the main thread only pumps messages. A run whose
// stop flag is set without a quit being requested (a fatal error during start-up, say) is ended,
// never left hidden and idle.
#pragma once

#include <cstdint>

namespace qv {

struct LoopState {
  uint64_t frame_call_count = 0;
  uint64_t scheduler_pass_count = 0;
  uint32_t rerun_request = 0;
  uint8_t frame_suspend = 0;
  uint8_t redraw_countdown = 0;
  uint8_t pending_popup_menu = 0;
  int32_t popup_x = 0;
  int32_t popup_y = 0;
  // MenuBarShown: the full-screen menu-bar window is up (the cursor stays shown meanwhile).
  uint8_t menu_bar_shown = 0;
  uint8_t last_frame_skipped = 0;
  uint8_t first_frame_done = 0;
  uint8_t quit_requested = 0;
};

extern LoopState gLoop;
void ResetLoopState();

// Dispatches the messages waiting for this thread (the scheduler's long waits keep the windows
// answering through it). The pump is the shell's, installed once at program start; without one
// (the headless engine, tests) there is nothing to dispatch.
void PumpPendingMessages();
using MessagePump = void (*)();
void SetMessagePump(MessagePump pump);

}  // namespace qv
