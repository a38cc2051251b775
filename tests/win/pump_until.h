// Waiting for a state in the Windows layer's tests: the window thread pumps its messages (as the
// main loop does) until the state holds, and every wait has a deadline far above the time the
// state takes under Wine on a busy machine (milliseconds to a second or two), so that only a
// state that never comes fails, never a slow machine, and no test hangs until its time limit.
#pragma once

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace qv::test {

inline constexpr DWORD kStateDeadlineMs = 60000;

// Pumps this thread's messages until `done()` holds (true) or the deadline has passed (false).
template <typename Done>
bool PumpUntil(Done done, DWORD deadline_ms = kStateDeadlineMs) {
  const ULONGLONG end = GetTickCount64() + deadline_ms;
  for (;;) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    if (done()) return true;
    if (GetTickCount64() > end) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
}

// The same for a thread that owns no windows: looks every millisecond.
template <typename Done>
bool WaitUntil(Done done, DWORD deadline_ms = kStateDeadlineMs) {
  const ULONGLONG end = GetTickCount64() + deadline_ms;
  while (!done()) {
    if (GetTickCount64() > end) return false;
    Sleep(1);
  }
  return true;
}

// PumpUntil for a wait that another thread of the test is part of: when the state never comes,
// that thread is stuck (in a dialog, or waiting for this one) and can be neither joined nor
// ended, so the run ends here, saying which state never came.
template <typename Done>
void PumpUntilOrEndRun(Done done, const char* state) {
  if (PumpUntil(done)) return;
  std::fflush(stdout);
  std::fprintf(stderr, "FAILED: %s did not happen within %lu s; the test's other thread is stuck\n",
               state, static_cast<unsigned long>(kStateDeadlineMs / 1000));
  std::fflush(stderr);
  std::_Exit(1);
}

}  // namespace qv::test
