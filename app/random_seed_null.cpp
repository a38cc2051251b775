// The headless engine's seed: the one --seed gives, else its clock, which starts where --start-ms
// puts it, so a run is repeatable.
#include "app/startup_sequence.h"
#include "foundation/frame_pacing.h"
#include "foundation/platform.h"

namespace qv {

uint32_t StartupRandomSeed() {
  if (gHeadlessPlatform.random_seed_fixed) return gHeadlessPlatform.random_seed;
  return SystemFrameClock().now_ms();
}

}  // namespace qv
