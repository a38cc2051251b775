// Headless twin of the Windows layer for the native build: no window, no dialogs, the steady clock
// (or a clock of its own that a test or the headless engine sets, which moves only when slept on).
#include <time.h>

#include <atomic>

#include "foundation/frame_pacing.h"
#include "foundation/platform.h"

namespace qv {

HeadlessPlatform gHeadlessPlatform;

void ResetPlatformState() { gHeadlessPlatform = HeadlessPlatform(); }

namespace {
// The fixed clock is read by the sound thread too, while the frames move it: one atomic word.
std::atomic_ref<uint32_t> FixedTime() {
  return std::atomic_ref<uint32_t>(gHeadlessPlatform.time_ms);
}

uint32_t SteadyNow() {
  if (gHeadlessPlatform.time_fixed) return FixedTime().load(std::memory_order_relaxed);
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint32_t>(now.tv_sec * 1000u + now.tv_nsec / 1000000);
}
void SteadySleep(uint32_t ms) {
  if (gHeadlessPlatform.time_fixed) {
    FixedTime().fetch_add(ms, std::memory_order_relaxed);
    return;
  }
  timespec delay{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  nanosleep(&delay, nullptr);
}
}  // namespace

FrameClock SystemFrameClock() { return {SteadyNow, SteadySleep}; }

bool MainWindowActive() { return gHeadlessPlatform.window_active; }

void CursorScreenPosition(int32_t* x, int32_t* y) {
  *x = gHeadlessPlatform.cursor_x;
  *y = gHeadlessPlatform.cursor_y;
}

void LocalTimeNow(LocalTime* time) { *time = gHeadlessPlatform.local_time; }

void ReadMemoryStatus(MemoryStatus* status) { *status = gHeadlessPlatform.memory; }

void SetThreadIdealProcessorHint(int) {}
void SetThreadPriorityBelowNormal() {}

}  // namespace qv
