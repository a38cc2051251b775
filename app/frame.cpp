/*
 * Carries one frame from the scripts to the screen, and raises the end of the run. The stages
 * share gLoop, whose last_frame_skipped takes the pacing's verdict into the next call. Composing
 * comes before the pacing wait and presenting after it, so the finished picture waits for its
 * turn.
 */
#include "app/frame.h"

#include "app/input_poll.h"
#include "app/menu_bar.h"
#include "app/shell.h"
#include "foundation/engine_state.h"
#include "foundation/frame_pacing.h"
#include "foundation/main_loop.h"
#include "foundation/startup_timeline.h"
#include "foundation/system_objects.h"
#include "foundation/window.h"
#include "graphics/compositor.h"
#include "media/emote_binding.h"
#include "media/emote_frame_time.h"
#include "media/emote_player.h"
#include "media/movie_state.h"
#include "render/present.h"
#include "script/scheduler.h"

namespace qv {

void RequestQuit() {
  StopFlag = 1;
  gLoop.quit_requested = 1;
  // The program itself asked to close: the main window's destruction ends the loop.
  if (gWindowRecords[0]) gWindowRecords[0]->close_mode = kCloseEnds;
  PostCloseToMainWindow();
}

uint8_t RunFrame() {
  ++gLoop.frame_call_count;
  // A suspended call is still counted but returns 0, so the caller keeps looping.
  if (gLoop.frame_suspend) return 0;
  if (StopRequested()) return 1;
  if (gLoop.redraw_countdown) {
    --gLoop.redraw_countdown;
    RedrawDesktop();
  }
  PollInput();
  do {
    // Cleared before the pass, so a request raised during it survives to the loop's test.
    gLoop.rerun_request = 0;
    ++gLoop.scheduler_pass_count;
    // Only the low byte of the result counts: 0x100 goes on, 0x101 stops.
    if (RunTaskTree(&gObjects.tasks.root) & 0xFF) StopFlag = 1;
    if (StopRequested()) return 1;
  } while (gLoop.rerun_request);
  if (!gLoop.first_frame_done) TimelineMark(kFirstSchedulerPassStep);
  CommitLayerChanges();

  bool draw = !gLoop.last_frame_skipped && !MovieCoversScreen();
  if (draw) {
    for (int window = 0; window < kWindowCount; ++window)
      if (RedrawWindowLayers(window) != 0) return 1;
  }
  // Kept in a local because the flag is set before the second first-frame step below needs it.
  const bool first_frame = !gLoop.first_frame_done;
  if (first_frame) {
    gLoop.first_frame_done = 1;
    ShowMainWindowAfterFirstFrame();
  }
  const FrameClock clock = SystemFrameClock();
  // The players' time is measured where the frame is paced: up to now from the reference time.
  PassEmoteFrameTime(clock.now_ms() - gFramePacing.reference_time);
  uint8_t skip = WaitNextFrame(&gFramePacing, clock);
  if (gEmote.available && IsEmoteAnimating()) RequestEmoteRedraw();
  UpdateFullscreenMenuWindow();
  if (draw) {
    for (int window = 0; window < kWindowCount; ++window)
      if (RepaintWindow(window) != 0) return 1;
    ResetTreeBounds();
  }
  if (first_frame) {
    TimelineMark(kFirstFrameStep);
    RequestMenuBarWindow();  // start-up left it for after the first frame
  }
  ShowPendingPopupMenu();
  // Stored for the next call; this frame's draw was decided from the previous value.
  gLoop.last_frame_skipped = skip;
  return StopRequested() ? 1 : 0;
}

}  // namespace qv
