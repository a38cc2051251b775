// The placeholders that are the same on every platform (see missing_steps.h).
#include "app/missing_steps.h"

namespace qv {

// Nothing to set up yet.
void WriteSystemInfo() {}

// The frame: no movies yet.
bool MovieCoversScreen() { return false; }

// The window procedure: no filter graph plays, no Direct3D device exists.
int OnGraphEvent() { return 0; }
void RequestDeviceReset() {}

// Shutdown: nothing of these was made.
void ReleaseDirect3D() {}
void ReleaseMovie() {}
void ReleaseFlash() {}

// No movie or Flash picture is shown yet.
void RepositionFlashWindow(double, double) {}
void RepositionMovieWindow(double, double) {}

}  // namespace qv
