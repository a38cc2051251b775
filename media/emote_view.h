// The Direct3D view an E-mote player draws through. The player places the model in a space whose
// unit is the target's pixel: the camera looks down the z axis from half the target height, with y
// pointing down and x mirrored, so that the model origin lands on the pixel (x, y) asked for.
#pragma once

#include <cstdint>

namespace qv {

// Row-major 4 x 4 matrices for row vectors, as Direct3D 9's fixed pipeline takes them.
struct EmoteMatrix {
  float m[4][4];
};

struct EmoteView {
  EmoteMatrix world;
  EmoteMatrix view;
  EmoteMatrix projection;
};

// The transforms for a target of width x height (a height of 0 counts as 1 x 1), offset by
// (x, y), turned by angle degrees.
EmoteView EmoteViewFor(float width, float height, float x, float y, float angle);

// Sets the device's world, view and projection transforms to EmoteViewFor; without a device
// nothing.
void SetEmoteTransforms(float width, float height, float x, float y, float angle);
// The view of a 1 x 1 target, when E-mote is there.
void ResetEmoteTransforms();

}  // namespace qv
