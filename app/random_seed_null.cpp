// The headless engine's seed: its clock, which starts where --start-ms puts it, so a run is
// repeatable.
#include "app/startup_sequence.h"
#include "foundation/frame_pacing.h"

namespace qv {

uint32_t StartupRandomSeed() { return SystemFrameClock().now_ms(); }

}  // namespace qv
