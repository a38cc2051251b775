// What a picture holds outside the graphics core: its E-mote player and its Direct3D texture
// tiles. Both are let go when the picture's last reference goes (a deleted picture, one replaced
// by loading save data, an E-mote character), so a game that shows many pictures over its run
// keeps only the video memory of the pictures it still has.
#pragma once

namespace qv {

struct ImagePayload;

// The player first, since it draws into the picture's tile; then every tile. Installed at
// start-up as the layer tree's payload-owner release.
void ReleasePictureResources(ImagePayload* payload);

}  // namespace qv
