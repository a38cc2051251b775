// Small platform verbs the portable core needs from the window layer and the operating system.
// The Windows layer answers them from its windows and the system; the headless twin answers as an
// always-active window with the cursor at the origin, a fixed local time and fixed memory figures,
// and tests can set what it answers.
#pragma once

#include <cstdint>

namespace qv {

// The main window is the active window (scripts pause while it is not, when so configured).
bool MainWindowActive();
// The cursor position in screen coordinates.
void CursorScreenPosition(int32_t* x, int32_t* y);

// The local date and time as the system clock gives it.
struct LocalTime {
  int32_t year = 0;
  int32_t month = 0;        // 1..12
  int32_t day = 0;          // 1..31
  int32_t day_of_week = 0;  // 0 Sunday .. 6 Saturday
  int32_t hour = 0;
  int32_t minute = 0;
  int32_t second = 0;
  int32_t milliseconds = 0;
};
void LocalTimeNow(LocalTime* time);

// Physical memory as the system reports it to the program.
struct MemoryStatus {
  uint64_t total_bytes = 0;
  uint64_t available_bytes = 0;
  uint32_t load_percent = 0;
};
void ReadMemoryStatus(MemoryStatus* status);

// Runs work on the thread that owns the windows and waits for it. Window creation, frame-buffer
// changes and everything else a window's thread must do go through here, so that with the engine
// thread on no window is made on a thread that pumps no messages, and no buffer is replaced while
// the window thread presents from it. On the window thread itself (and headless) the work runs at
// once.
void RunOnWindowThread(void (*work)(void* context), void* context);
// The same for a callable (a lambda with its captures).
template <typename Work>
void OnWindowThread(Work work) {
  RunOnWindowThread([](void* context) { (*static_cast<Work*>(context))(); }, &work);
}

// Asks the system to prefer running the calling thread on the given processor (a hint).
void SetThreadIdealProcessorHint(int processor);
// Lowers the calling thread's priority one step below normal (the sound thread's).
void SetThreadPriorityBelowNormal();

// Headless twin only: what the verbs above answer.
struct HeadlessPlatform {
  bool window_active = true;
  bool window_minimised = false;  // every window answers so
  int32_t cursor_x = 0;
  int32_t cursor_y = 0;
  LocalTime local_time = {2000, 1, 1, 6, 0, 0, 0, 0};
  MemoryStatus memory = {uint64_t{1} << 30, uint64_t{1} << 29, 50};
  // When set, the system clock of SystemFrameClock reads time_ms instead of the steady clock, and
  // its sleep advances time_ms instead of waiting: the clock moves only as the frames are paced,
  // so frame N of a run is the same frame every time.
  bool time_fixed = false;
  uint32_t time_ms = 0;
  // When set, the engine's random numbers start from this seed instead of the clock's reading.
  bool random_seed_fixed = false;
  uint32_t random_seed = 0;
};
extern HeadlessPlatform gHeadlessPlatform;

// Back to the default answers: the headless twin's record; the Windows layer answers from the
// system and keeps nothing to restore.
void ResetPlatformState();

}  // namespace qv
