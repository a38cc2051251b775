// Direct3D drawing of layers is not part of any build yet: with GPU layer drawing switched on,
// frames are still composed and presented by the processor, and texture uploads succeed without
// making textures. The same holds headless, where there is no Direct3D device at all.
#include "render/d3d_layers.h"

namespace qv {

void RenderFrameD3D() {}
int UploadCgTextures(ImagePayload*, int32_t, int32_t) { return 0; }
int PasteSpriteD3D(ObjectNode*, ObjectNode*) { return 0; }
int CaptureScreenD3D(ObjectNode*, ObjectNode*) { return 0; }

}  // namespace qv
