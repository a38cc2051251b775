// The alpha kernels of the blend pattern written once for any width of vector. L is a lane type of
// the including file: a vector of unsigned 16-bit lanes with its operations (+, -, &, |, Min, Max,
// the shifts, products, unpacks and packs of the instruction set, each within 128-bit halves), and
// L::Floats with its 32-bit float lanes. Every function here is a template over L, and each file
// keeps its lane type to itself, so each file compiles its own copies for its own instruction set.
//
// Each mode's table entries are computed by a closed rule, all channels at once, and the weights
// are applied all at once too. The rules are exact over every pair of bytes, though some differ in
// form from the rules the tables are built by; the kernel tests compare them with the tables over
// all 65536 pairs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/kernels/blend_kernels.h"

namespace qv::blend_lanes {

// The mode rules, and the quotient step they share, are always inlined into the step loops: the
// compiler may otherwise call the longer ones, passing their vectors through memory, which halves
// the speed of the mode (at -O2, as the Windows builds are made, it called the quotient step of
// divide and vivid light so).

// trunc(x / 255) for 0 <= x <= 65535: x x 32897 / 2^23 rounds down to it for every such x.
template <class L>
L Div255(L x) {
  return Srl<7>(MulHiU(x, L::Splat(static_cast<int16_t>(32897))));
}

// a where the mask is set, else b.
template <class L>
L Select(L mask, L a, L b) {
  return (mask & a) | AndNot(mask, b);
}

// Half of the 16-bit lanes of x (the low or the high four of each 128-bit half) as floats without
// a conversion: with kHighHalf as their high halves the 32-bit lanes read as 2^23 + x for 0x4B00,
// or as 2^31 + 256x for 0x4F00 (a float that large steps by 256).
constexpr int16_t kPlus2To23 = 0x4B00, kPlus2To31Times256 = 0x4F00;
template <int16_t kHighHalf, class L>
typename L::Floats BiasedFloats(L x, bool high) {
  const L halves = L::Splat(kHighHalf);
  return AsFloats(high ? UnpackHi16(x, halves) : UnpackLo16(x, halves));
}

// trunc(n / den) for lanes whose numerators n 0..65535 and denominators den 1..256 are made as
// floats half at a time by numerator(high) and denominator(high); quotients above 32767 come out as
// 32767. The division is done in single precision, which is correctly rounded: a quotient below
// 256 that is not a whole number lies at least 1/den >= 1/256 from the next one, far beyond the
// rounding error, and one of 256 or more does not round below 256.
template <class Numerator, class Denominator>
[[gnu::always_inline]] inline auto Quotients(Numerator numerator, Denominator denominator) {
  return TruncatePacked(numerator(false) / denominator(false), numerator(true) / denominator(true));
}

// min(trunc(255m / den), 255) for m 0..256 and denominators den 1..256; 255m is formed as a float.
template <class L>
[[gnu::always_inline]] inline L Quotient255To255(L m, L den) {
  using F = typename L::Floats;
  const F bias = F::Splat(0x1p23f);
  const L q = Quotients(
      [&](bool high) { return (BiasedFloats<kPlus2To23>(m, high) - bias) * F::Splat(255); },
      [&](bool high) { return BiasedFloats<kPlus2To23>(den, high) - bias; });
  return Min(q, L::Splat(255));
}

// Overlay with a the layer byte and b the one it lights (hard light swaps them): below 128
// trunc(a x 2b / 255), at 128 a itself, above trunc(a x (512 - 2b) / 255) + 2b - 257. One product
// serves all three: its factor is the smaller of 2b and 512 - 2b, capped at 255 (which gives a
// itself at 128), and the offset is 2b - 257 where that is positive.
template <class L>
[[gnu::always_inline]] inline L OverlayLanes(L a, L b) {
  const L twice = b + b;
  const L factor = Min(Min(twice, L::Splat(512) - twice), L::Splat(255));
  const L offset = SubSatU(twice, L::Splat(257));
  return Div255(MulLo(a, factor)) + offset;
}

// Vivid light: below 128 the numerator 255 (d + 2s - 255) over 2s, 0 where it is not positive
// (and at s = 0); from 128 the numerator 255d over 510 - 2s, 255 at s = 255 (there the numerator
// is made 255 (d + 1) over 1).
template <class L>
[[gnu::always_inline]] inline L VividLightLanes(L s, L d) {
  const L twice = s + s;
  // 255 - 2s is positive exactly below 128 (from there it saturates to 0), and d less it, floored
  // at 0, is the dark numerator's factor.
  const L m = SubSatU(d, SubSatU(L::Splat(255), twice));
  const L lifted = m - Equal(s, L::Splat(255));
  const L den = Max(Min(twice, L::Splat(510) - twice), L::Splat(1));
  return Quotient255To255(lifted, den);
}

// Soft light is d + ((s - 128) x t) >> 15 below s = 128 and >> 16 above, t = 16384 - sqrt(256 - d)
// truncated, except from s = 128 with d <= 32, where it is >> 15 with t = 16384 - sqrt(256 - d) x
// (768 - 8d) truncated; then clamped to 0..255. The first t lies in 16368..16383, too close to
// 16384 to move the shifted product: above 128 that is the high half of (s - 128) x 16383, below
// it (s - 128) >> 1, the high half of a product by any factor from 32704 to 32767, such as
// (s - 128) >> 1 taken unsigned. Only the second t matters, and any factor giving the same high
// halves for s - 128 in 0..127 as 2t does: 8192 + (d (19466 - 30d)) >> 6 does for every d <= 32.
template <class L>
[[gnu::always_inline]] inline L SoftLightLanes(L s, L d) {
  const L a = s - L::Splat(128);
  const L near_black = Greater(L::Splat(33), d);
  // (d x (19466 - 30d)) >> 6, the product 30d taken as the high half of (d << 10) x 1920.
  const L d_up = Sll<10>(d);
  const L slope = L::Splat(19466) - MulHiU(d_up, L::Splat(1920));
  const L curve = MulHiU(d_up, slope);
  // 8192 + curve where near black, else 16383; from 32704 up below 128, small above.
  const L light_t = (near_black & (curve - L::Splat(16383 - 8192))) + L::Splat(16383);
  const L t = Max(light_t, Srl<1>(a));
  const L x = d + MulHi(a, t);
  return Min(Max(x, L::Splat(0)), L::Splat(255));
}

template <int kMode, class L>
[[gnu::always_inline]] inline L ModeLanes(L s, L d) {
  using F = typename L::Floats;
  const L zero = L::Splat(0);
  if constexpr (kMode == kBlendAdd) return Min(s + d, L::Splat(255));
  if constexpr (kMode == kBlendSubtract) return SubSatU(s, d);
  if constexpr (kMode == kBlendMultiply) return Div255(MulLo(s, d));
  if constexpr (kMode == kBlendDivide) {
    // A black destination gives 255, or 0 under a black source.
    return Quotient255To255(s, Max(d, L::Splat(1)));
  }
  if constexpr (kMode == kBlendScreen) return s + d - Div255(MulLo(s, d));
  if constexpr (kMode == kBlendLighten) return Max(s, d);
  if constexpr (kMode == kBlendDarken) return Min(s, d);
  if constexpr (kMode == kBlendDifference) return Max(s, d) - Min(s, d);
  if constexpr (kMode == kBlendExclusion) {
    const L product = Div255(MulLo(s, d));
    return s + d - (product + product);
  }
  if constexpr (kMode == kBlendOverlay) return OverlayLanes(s, d);
  if constexpr (kMode == kBlendColorDodge) {
    // 256d over 256 - s, both made from the biased floats in one step.
    const L q = Quotients(
        [&](bool high) { return BiasedFloats<kPlus2To31Times256>(d, high) - F::Splat(0x1p31f); },
        [&](bool high) { return F::Splat(0x1p23f + 256) - BiasedFloats<kPlus2To23>(s, high); });
    return Min(q, L::Splat(255));
  }
  if constexpr (kMode == kBlendColorBurn) {
    // 255 less 256 (255 - d) over s + 1, down to 0.
    const L q = Quotients(
        [&](bool high) {
          return F::Splat(0x1p31f + 65280) - BiasedFloats<kPlus2To31Times256>(d, high);
        },
        [&](bool high) { return BiasedFloats<kPlus2To23>(s, high) - F::Splat(0x1p23f - 1); });
    return SubSatU(L::Splat(255), q);
  }
  if constexpr (kMode == kBlendHardLight) return OverlayLanes(d, s);
  if constexpr (kMode == kBlendSoftLight) return SoftLightLanes(s, d);
  if constexpr (kMode == kBlendVividLight) return VividLightLanes(s, d);
  if constexpr (kMode == kBlendLinearBurn) return Max(s + d - L::Splat(255), zero);
  if constexpr (kMode == kBlendLinearLight) {
    const L x = d + (s + s) - L::Splat(256);
    return Min(Max(x, zero), L::Splat(255));
  }
  if constexpr (kMode == kBlendPinLight) {
    const L twice = s + s;
    const L dark = Min(d, twice);
    const L light = Max(d, twice - L::Splat(255));
    return Select(Greater(L::Splat(128), s), dark, light);
  }
}

// The pixels of two vectors in 16-bit lanes by colour, so that no lane is spent on alpha: blue and
// red of the first vector's pixels in br[0] and of the second's in br[1] (blue, red, blue, red,
// ...), green of all of them in g, and their alphas shifted up a byte in alpha_high (the source's
// give the weights, the destination's go back beside the new green). Within each 128-bit half g
// holds the greens of that half's pixels of the first vector, then of the second.
template <class L>
struct ColourLanes {
  L br[2], g, alpha_high;
};

template <class L>
ColourLanes<L> SplitColours(const uint8_t* pixels) {
  ColourLanes<L> lanes;
  L green_alpha[2];
  // The two-vector loops here are laid out in line at -O2 too (the Windows builds' level), where
  // the compiler would otherwise keep them as loops over vectors held in memory.
#pragma GCC unroll 2
  for (int k = 0; k < 2; ++k) {
    const L v = L::Load(pixels + sizeof(L) * k);
    lanes.br[k] = v & L::Splat(0x00FF);
    green_alpha[k] = Srl<8>(v);
  }
  // Green and alpha bytes of the pixels in turn.
  const L packed = PackUS16(green_alpha[0], green_alpha[1]);
  lanes.g = packed & L::Splat(0x00FF);
  lanes.alpha_high = AndNot(L::Splat(0x00FF), packed);
  return lanes;
}

// d moves toward the mode result by weights w: d + ((F - d) x w >> 8), given 2w. With
// |F - d| <= 255 and w <= 256 the high half of ((F - d) << 7) x 2w is that shifted product,
// rounded down as the plain kernel's arithmetic shift rounds it; it lies between d and F.
template <class L>
L WeighTowards(L d, L result, L twice_w) {
  return d + MulHi(Sll<7>(result - d), twice_w);
}

// Blends whole steps of two vectors of pixels and returns the bytes it blended; the caller blends
// what is left. kFade: weights ((alpha + 1) x opacity) >> 8, which fits 16 bits for opacity 0..255;
// otherwise alpha + 1. Alpha stays.
template <class L, int kMode, bool kFade>
size_t AlphaSteps(uint8_t* dst, const uint8_t* src, int32_t opacity, size_t len) {
  constexpr size_t kStep = 2 * sizeof(L);
  const L fade = L::Splat(static_cast<int16_t>(opacity));
  size_t i = 0;
  for (; i + kStep <= len; i += kStep) {
    const ColourLanes<L> s = SplitColours<L>(src + i), d = SplitColours<L>(dst + i);
    L twice_w;  // 2 (alpha + 1), or twice the faded weight
    if constexpr (kFade) {
      const L w = Srl<8>(s.alpha_high) + L::Splat(1);
      twice_w = Sll<1>(Srl<8>(MulLo(w, fade)));
    } else {
      twice_w = Srl<7>(s.alpha_high) + L::Splat(2);
    }
    // The new green beside the destination's alpha, each byte then moved into its pixel's place.
    const L ga = WeighTowards(d.g, ModeLanes<kMode>(s.g, d.g), twice_w) | d.alpha_high;
#pragma GCC unroll 2
    for (int k = 0; k < 2; ++k) {
      const L w_br = k == 0 ? UnpackLo16(twice_w, twice_w) : UnpackHi16(twice_w, twice_w);
      const L br = WeighTowards(d.br[k], ModeLanes<kMode>(s.br[k], d.br[k]), w_br);
      const L zero = L::Splat(0);
      const L ga_k = k == 0 ? UnpackLo8(zero, ga) : UnpackHi8(zero, ga);
      Store(dst + i + sizeof(L) * k, br | ga_k);
    }
  }
  return i;
}

}  // namespace qv::blend_lanes
