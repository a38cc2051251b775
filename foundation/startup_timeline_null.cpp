// The timeline's clock without Windows: the monotonic clock, counted from the program's static
// initialisation (the nearest point to the process start the portable library can read).
#include <time.h>

#include "foundation/startup_timeline.h"

namespace qv {

namespace {

double MonotonicMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

const double gProcessStartMs = MonotonicMs();

}  // namespace

double MsAtProgramStart() { return 0; }

double MsSinceProcessStart() { return MonotonicMs() - gProcessStartMs; }

}  // namespace qv
