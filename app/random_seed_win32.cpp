// The engine's seed: the millisecond timer, so every run draws differently. This file is compiled
// into each engine program rather than the shared objects: the seeded test variant names its seed
// with QV_TEST_RANDOM_SEED.
#include "app/startup_sequence.h"
#include "foundation/frame_pacing.h"

namespace qv {

uint32_t StartupRandomSeed() {
#ifdef QV_TEST_RANDOM_SEED
  return QV_TEST_RANDOM_SEED;
#else
  return SystemFrameClock().now_ms();
#endif
}

}  // namespace qv
