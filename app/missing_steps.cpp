// The placeholders that are the same on every platform (see missing_steps.h).
#include "app/missing_steps.h"

namespace qv {

// Nothing to set up yet.
void WriteSystemInfo() {}

// The frame: no E-mote redraws yet.
void RequestEmoteRedraw() {}

// The window procedure: no Direct3D device exists.
void RequestDeviceReset() {}

// Shutdown: nothing of these was made.
void ReleaseDirect3D() {}
void ReleaseFlash() {}

// No Flash or E-mote picture is shown yet.
void RepositionFlashWindow(double, double) {}
void ResetEmoteTransforms() {}

}  // namespace qv
