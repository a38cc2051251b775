// Direct3D drawing of the layer tree (GPU layer drawing).
#pragma once

#include <cstdint>

namespace qv {

struct ImagePayload;
struct ObjectNode;

// Renders the main window's layers with Direct3D.
void RenderFrameD3D();
// Uploads a picture as textures in tiles of at most the given size. 0, or -1 after reporting.
int UploadCgTextures(ImagePayload* payload, int32_t tile_width, int32_t tile_height);
// Loads the picture's pixels into the second object's texture tiles. 0, or -1 when the upload
// failed; without a device there is nothing to load into.
int PasteSpriteD3D(ObjectNode* picture, ObjectNode* second);
// Draws the picture through Direct3D and reads the drawn frame back into the second object;
// without a device it does nothing. Always 0.
int CaptureScreenD3D(ObjectNode* picture, ObjectNode* second);

}  // namespace qv
