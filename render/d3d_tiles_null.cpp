// Without Direct3D no picture ever gets a texture: releasing tiles only clears the slots.
#include "render/d3d_tiles.h"

namespace qv {

void ReleaseCgTextures(ImagePayload* picture) {
  for (void*& slot : picture->texture_slots) slot = nullptr;
}

}  // namespace qv
