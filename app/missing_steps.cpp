// The placeholders that are the same on every platform (see missing_steps.h).
#include "app/missing_steps.h"

namespace qv {

// The frame: no movies or E-mote redraws yet.
bool MovieCoversScreen() { return false; }
void RequestEmoteRedraw() {}

// The window procedure: no filter graph plays.
int OnGraphEvent() { return 0; }

// Shutdown: nothing of these was made.
void ReleaseMovie() {}

// No movie or E-mote picture is shown yet.
void RepositionMovieWindow(double, double) {}
void ResetEmoteTransforms() {}

}  // namespace qv
