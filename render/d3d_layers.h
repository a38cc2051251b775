// Direct3D drawing of the layer tree (GPU layer drawing).
#pragma once

#include <cstdint>

namespace qv {

struct ImagePayload;

// Renders the main window's layers with Direct3D.
void RenderFrameD3D();
// Uploads a picture as textures in tiles of at most the given size. 0, or -1 after reporting.
int UploadCgTextures(ImagePayload* payload, int32_t tile_width, int32_t tile_height);

}  // namespace qv
