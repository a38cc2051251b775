#include "graphics/kernels/saturation.h"

namespace qv {

int32_t SaturationLevel = kNeutralSaturation;

void AdjustSaturationSpan(uint8_t* pixels, size_t len) {
  // Levels come from a picture's 0..256 setting; holding them there keeps every product in range.
  const int32_t level = SaturationLevel < 0 ? 0 : (SaturationLevel > 256 ? 256 : SaturationLevel);
  for (size_t i = 0; i + 4 <= len; i += 4) {
    uint8_t* p = pixels + i;
    int grey = (p[0] + p[1] + p[2]) / 3;
    if (level >= kNeutralSaturation) {
      int k = level - kNeutralSaturation;
      // Lower the strength until every channel stays within 0..255.
      for (int c = 0; c < 3; ++c) {
        int value = p[c];
        int away = value - grey;
        int moved = value + ((away * k) >> 7);
        if (moved > 255) k = (255 - value) * 128 / away;
        if (moved < 0) k = -value * 128 / away;
      }
      for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(p[c] + (((p[c] - grey) * k) >> 7));
    } else {
      int k = kNeutralSaturation - level;
      for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(p[c] + (((grey - p[c]) * k) >> 7));
    }
  }
}

}  // namespace qv
