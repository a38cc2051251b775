/*
 * Picks blend states, scales the mask threshold and clips read-back sizes from plain numbers
 * alone, keeping no state between calls.
 */
#include "render/d3d_layer_rules.h"

#include <algorithm>

namespace qv {

bool HasOwnBlendStates(uint8_t blend_mode) {
  switch (blend_mode) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 5:
    case 6:
    case 7:
    case 9:
      return true;
    default:
      return false;
  }
}

uint8_t BlendStateMode(uint8_t blend_mode) { return HasOwnBlendStates(blend_mode) ? blend_mode : 0; }

float MaskFadeValue(int32_t mask_opacity, int32_t softness) {
  if (softness <= 0) return 0.0f;
  // For opacity 256 and softness 64 the quotient is 4, so the result is 256 * 132 / 65536, about
  // 0.516; a softness above 256 makes the quotient 0.
  return static_cast<float>(mask_opacity * (256 / softness + 128)) / 65536.0f;
}

ReadBackArea ReadBackOverlap(int32_t width, int32_t height, int32_t surface_width,
                             int32_t surface_height) {
  ReadBackArea area;
  if (width <= 0 || height <= 0 || surface_width <= 0 || surface_height <= 0) return area;
  area.width = std::min(width, surface_width);
  area.height = std::min(height, surface_height);
  return area;
}

}  // namespace qv
