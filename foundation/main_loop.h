// The main loop and the frame tick.
//
// Each turn drains the message queue, then (unless the run is stopping) runs one frame: the script
// scheduler, the layer commit and redraw, pacing, presentation. With the engine thread switched on
// the frames run on that thread and the main thread only pumps messages. A run whose stop flag is
// set without a quit being requested (a fatal error during start-up, say) is ended, never left
// hidden and idle.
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
  uint8_t last_frame_skipped = 0;
  uint8_t first_frame_done = 0;
  uint8_t quit_requested = 0;
};

extern LoopState gLoop;
void ResetLoopState();

// Runs the loop until WM_QUIT; returns the exit code it carried.
int RunMainLoop();
// One frame: 0 go on, non-zero stop.
uint8_t RunFrame();
// Sets the stop flag and asks the main window to close.
void RequestQuit();
// Starts the engine thread when the configuration asks for it.
void StartEngineThread();
// Dispatches the messages waiting for this thread.
void PumpPendingMessages();

}  // namespace qv
