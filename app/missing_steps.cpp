// The placeholders that are the same on every platform (see missing_steps.h).
#include "app/missing_steps.h"

namespace qv {

// No E-mote picture is drawn or shown yet.
void RequestEmoteRedraw() {}
void ResetEmoteTransforms() {}

}  // namespace qv
