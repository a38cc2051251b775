// The headless twin of the Direct3D set-up: there is no device, so the set-up answers as a machine
// without Direct3D does unless a test sets another answer in gNullShell (which is why it lives
// beside the shell's other twins), and there is nothing to release or clear.
#include "app/shell.h"
#include "render/d3d_context.h"

namespace qv {

int InitDirect3D() { return NullVerb("InitDirect3D", 1); }
void ReleaseDirect3D() {}
void ReleaseCaptureTexture() {}
void ReleaseAllDirect3D() {}
int ClearRenderTarget() { return 0; }
int CreateDeviceLayerEffect() { return 0; }
void ReleaseDeviceLayerEffect() {}

}  // namespace qv
