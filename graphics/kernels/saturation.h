// The saturation change applied to the textures of animated characters: the picture loader
// stores the character's saturation (0..256) in SaturationLevel and hands AdjustSaturationSpan to
// the animation library, which calls it on its own loading call.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

inline constexpr int32_t kNeutralSaturation = 128;

// 128 leaves colours unchanged, above increases and below decreases saturation (0 is grey).
extern int32_t SaturationLevel;
inline void SetSaturationLevel(int32_t level) { SaturationLevel = level; }

// Changes B, G and R of each pixel of len bytes (a multiple of 4) by SaturationLevel, moving each
// channel away from or toward the pixel's grey (B + G + R) / 3; alpha stays. Raising saturation
// never pushes a channel past 0 or 255: the strength is lowered for that pixel instead.
void AdjustSaturationSpan(uint8_t* pixels, size_t len);

}  // namespace qv
