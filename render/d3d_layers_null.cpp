// Headless: there is no Direct3D device, so GPU layer drawing renders nothing and uploads nothing.
#include "render/d3d_layers.h"

namespace qv {

void RenderFrameD3D() {}
int UploadCgTextures(ImagePayload*, int32_t, int32_t) { return 0; }

}  // namespace qv
