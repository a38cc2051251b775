// The timeline's clock on Windows: the performance counter, anchored once to the process's creation
// time, so that the time the loader and the runtime took before the program's first line counts
// too and later readings never go back.
#include <windows.h>

#include "foundation/startup_timeline.h"

namespace qv {

namespace {

struct ProcessClock {
  LARGE_INTEGER frequency = {};
  LARGE_INTEGER anchor_count = {};
  double anchor_ms = 0;  // the process's age when anchor_count was read

  ProcessClock() {
    QueryPerformanceFrequency(&frequency);
    FILETIME created, exited, kernel, user, now;
    GetSystemTimeAsFileTime(&now);
    QueryPerformanceCounter(&anchor_count);
    if (GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) {
      ULARGE_INTEGER start, current;
      start.LowPart = created.dwLowDateTime;
      start.HighPart = created.dwHighDateTime;
      current.LowPart = now.dwLowDateTime;
      current.HighPart = now.dwHighDateTime;
      if (current.QuadPart > start.QuadPart) anchor_ms = (current.QuadPart - start.QuadPart) / 1e4;
    }
  }
};

// Built during static initialisation, before WinMain.
const ProcessClock gProcessClock;

}  // namespace

double MsAtProgramStart() { return gProcessClock.anchor_ms; }

double MsSinceProcessStart() {
  LARGE_INTEGER count;
  QueryPerformanceCounter(&count);
  if (gProcessClock.frequency.QuadPart == 0) return gProcessClock.anchor_ms;
  return gProcessClock.anchor_ms +
         static_cast<double>(count.QuadPart - gProcessClock.anchor_count.QuadPart) * 1000.0 /
             static_cast<double>(gProcessClock.frequency.QuadPart);
}

}  // namespace qv
