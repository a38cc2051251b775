// The arithmetic of GPU layer drawing that needs no device: how a blend mode's states are chosen,
// the mask threshold handed to the layer effect, and how much of a drawn frame a read-back copies.
#pragma once

#include <cstdint>

namespace qv {

// Normal, add, subtract, multiply, screen, lighten, darken and exclusion: the modes the device draws
// with texture-stage and blend states of their own.
bool HasOwnBlendStates(uint8_t blend_mode);

// The blend mode whose texture-stage and blend states draw a layer of this mode. Normal, add,
// subtract, multiply, screen, lighten, darken and exclusion have states of their own; every other
// mode is drawn as normal, so that what a layer looks like never depends on the layer before it.
uint8_t BlendStateMode(uint8_t blend_mode);

// The mask pass's threshold for a mask opacity (0..256) and a softness above 0: the opacity scaled
// by (256 / softness + 128) / 65536, the quotient taken in whole numbers as the processor's rule
// transition takes it. 0 for a softness of 0 or less (no mask pass is drawn then).
float MaskFadeValue(int32_t mask_opacity, int32_t softness);

// What a read-back copies: the part of a picture of width x height that a surface of
// surface_width x surface_height covers (0 x 0 when either is empty). A picture larger than the
// surface keeps its pixels beyond it.
struct ReadBackArea {
  int32_t width = 0;
  int32_t height = 0;
};
ReadBackArea ReadBackOverlap(int32_t width, int32_t height, int32_t surface_width,
                             int32_t surface_height);

}  // namespace qv
