/*
 * Backs the frame limiter's clock with timeGetTime and Sleep, both counting in whole milliseconds.
 */
#include <windows.h>
#include <mmsystem.h>

#include "foundation/frame_pacing.h"

namespace qv {

namespace {
uint32_t TimerNow() { return timeGetTime(); }
void TimerSleep(uint32_t ms) { Sleep(ms); }
}  // namespace

FrameClock SystemFrameClock() { return {TimerNow, TimerSleep}; }

}  // namespace qv
