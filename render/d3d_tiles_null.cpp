// Without Direct3D no picture ever gets a texture: releasing tiles only clears the slots.
#include "render/d3d_tiles.h"
#include "render/texture_tiles.h"

namespace qv {

void ReleaseCgTextures(ImagePayload* picture) {
  if (TextureTiles* tiles = TilesOf(picture))
    for (IDirect3DTexture9*& slot : tiles->slots) slot = nullptr;
}

}  // namespace qv
