// Frame pacing: the limiter that holds the frame rate and decides when a late frame skips its
// redraw.
//
// The period is kept as 16.16 fixed-point milliseconds whose fraction carries from frame to frame,
// so rates that do not divide 1000 still average exactly (at 60 frames: 16, 17, 16, 17, 17, 16 ms).
// A frame found three periods late skips the redraw and presentation of the next frame (when frame
// skip is on); a stall of 250 ms or more is not caught up: pacing restarts from the current time.
#pragma once

#include <cstdint>

namespace qv {

inline constexpr int32_t kDefaultFrameRate = 60;
inline constexpr uint32_t kResyncLateMs = 250;

struct FramePacing {
  int32_t frame_rate = kDefaultFrameRate;  // never 0
  uint32_t skip_enabled = 1;
  uint32_t period_accumulator = 0;  // 16.16 ms
  uint32_t reference_time = 0;      // ms; the time the next frame is paced against
  uint32_t frame_time = 0;          // ms; the frame's time stamp for input
};

extern FramePacing gFramePacing;
void ResetFramePacing();

// The clock behind pacing: the system's millisecond timer and sleep, replaced by tests.
struct FrameClock {
  uint32_t (*now_ms)();
  void (*sleep_ms)(uint32_t ms);
};

// Paces one frame: sleeps when early, and returns 1 when the coming redraw and presentation are
// to be skipped.
uint8_t WaitNextFrame(FramePacing* pacing, const FrameClock& clock);

// Stores a new frame rate; values below 1 are refused (they would divide by zero) and keep the old
// rate. Returns 0 when stored, -1 when refused.
int SetFrameRate(FramePacing* pacing, int32_t frames_per_second);

// The system clock of the platform layer.
FrameClock SystemFrameClock();

}  // namespace qv
