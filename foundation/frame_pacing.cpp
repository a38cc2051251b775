/*
 * Holds the frame rate by comparing the time since a stored reference point with the current
 * period: an early frame sleeps the rest away, a late one moves the reference and may ask for a
 * skip.
 */
#include "foundation/frame_pacing.h"

namespace qv {

FramePacing gFramePacing;

void ResetFramePacing() { gFramePacing = FramePacing(); }

uint8_t WaitNextFrame(FramePacing* pacing, const FrameClock& clock) {
  uint32_t period16 = 65536000u / static_cast<uint32_t>(pacing->frame_rate);
  uint32_t now = clock.now_ms();
  pacing->period_accumulator = (pacing->period_accumulator & 0xFFFFu) + period16;
  uint32_t period_ms = pacing->period_accumulator >> 16;
  uint32_t elapsed = now - pacing->reference_time;
  if (elapsed < period_ms) {
    clock.sleep_ms(period_ms - elapsed);
    // Advances by the period, not to the wake-up time, so an overlong sleep shortens the next
    // wait.
    pacing->reference_time += period_ms;
    pacing->frame_time = clock.now_ms();
    return 0;
  }
  uint32_t late = elapsed - period_ms;
  if (late >= kResyncLateMs) late = 0;
  uint8_t skip = late >= 3 * period_ms && pacing->skip_enabled ? 1 : 0;
  // The lateness is added, not subtracted: the next frame is paced from beyond now.
  pacing->frame_time = now + late;
  pacing->reference_time = now + late;
  return skip;
}

int SetFrameRate(FramePacing* pacing, int32_t frames_per_second) {
  if (frames_per_second < 1) return -1;
  pacing->frame_rate = frames_per_second;
  return 0;
}

}  // namespace qv
