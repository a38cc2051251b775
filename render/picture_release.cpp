/*
 * Hands a picture to its two release functions in a fixed order, ignoring null.
 */
#include "render/picture_release.h"

#include "media/emote_player.h"
#include "render/d3d_tiles.h"

namespace qv {

void ReleasePictureResources(ImagePayload* payload) {
  if (!payload) return;
  ReleaseEmoteOfPayload(payload);
  ReleaseCgTextures(payload);
}

}  // namespace qv
