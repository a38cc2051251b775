// Direct3D drawing of layers is not part of this build yet: with GPU layer drawing switched on,
// frames are still composed and presented by the processor, and texture uploads succeed without
// making textures.
#include "render/d3d_layers.h"

namespace qv {

void RenderFrameD3D() {}
int UploadCgTextures(ImagePayload*, int32_t, int32_t) { return 0; }

}  // namespace qv
