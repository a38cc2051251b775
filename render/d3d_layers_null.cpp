// The headless twin: there is no Direct3D device, so nothing is drawn or read back, pictures get no
// textures (their uploads succeed with nothing to fill) and the picture operations leave their
// objects as they are.
#include "render/d3d_layers.h"

namespace qv {

int RenderFrameD3D() { return 0; }
int ResetD3DDevice() { return -1; }
int ReloadLayerTree(ObjectNode*, int) { return 0; }
int DrawLayerTreeD3D(ObjectNode*) { return 0; }
int DrawLayerD3D(ImagePayload*, ImagePayload*, ImagePayload*, int, uint8_t) { return 0; }
void ReadBackToLayerD3D(IDirect3DSurface9*, uint8_t*, int32_t, int32_t) {}
void EndEffect() {}
int EndSceneChecked() { return 0; }
int UploadCgTextures(ImagePayload*, int32_t, int32_t) { return 0; }
int PasteSpriteD3D(ObjectNode*, ObjectNode*) { return 0; }
int CaptureScreenD3D(ObjectNode*, ObjectNode*) { return 0; }
void ResetD3DLayers() {}

}  // namespace qv
