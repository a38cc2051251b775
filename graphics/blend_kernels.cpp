#include "graphics/blend_kernels.h"

#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "graphics/blend_tables.h"
#include "graphics/row_ops.h"

namespace qv {

BlendKernel BlendKernelTable[kBlendKernelKinds][kBlendModeSlots][2];

namespace {

uint8_t Byte(int x) { return static_cast<uint8_t>(x); }

template <int kMode>
const uint8_t (&ModeTable())[256][256] {
  if constexpr (kMode == kBlendMultiply) return MulTable;
  if constexpr (kMode == kBlendDivide) return DivideTable;
  if constexpr (kMode == kBlendScreen) return ScreenTable;
  if constexpr (kMode == kBlendLighten) return LightenTable;
  if constexpr (kMode == kBlendDarken) return DarkenTable;
  if constexpr (kMode == kBlendDifference) return DifferenceTable;
  if constexpr (kMode == kBlendExclusion) return ExclusionTable;
  if constexpr (kMode == kBlendOverlay) return OverlayTable;
  if constexpr (kMode == kBlendColorDodge) return ColorDodgeTable;
  if constexpr (kMode == kBlendColorBurn) return ColorBurnTable;
  if constexpr (kMode == kBlendLinearBurn) return LinearBurnTable;
  if constexpr (kMode == kBlendHardLight) return HardLightTable;
  if constexpr (kMode == kBlendSoftLight) return SoftLightTable;
  if constexpr (kMode == kBlendVividLight) return VividLightTable;
  if constexpr (kMode == kBlendLinearLight) return LinearLightTable;
  if constexpr (kMode == kBlendPinLight) return PinLightTable;
}

// The mode's result for one channel; the normal mode's is the source itself.
template <int kMode>
int ModeResult(int s, int d) {
  if constexpr (kMode == kBlendNormal) {
    return s;
  } else if constexpr (kMode == kBlendAdd) {
    return SatAddTable[d + s];
  } else if constexpr (kMode == kBlendSubtract) {
    return SatSubTable[s - d + 255];
  } else {
    return ModeTable<kMode>()[s][d];
  }
}

// B, G, R of one pixel move toward the mode's result by weight w >> shift; alpha stays.
template <int kMode, int kShift>
void BlendColours(uint8_t* d, const uint8_t* s, int32_t w) {
  for (int c = 0; c < 3; ++c) {
    int dc = d[c];
    d[c] = Byte(dc + (((ModeResult<kMode>(s[c], dc) - dc) * w) >> kShift));
  }
}

// ----- The pattern every table mode follows.

template <int kMode>
void OpaqueFull(uint8_t* dst, const uint8_t* src, int32_t, size_t len) {
  for (size_t i = 0; i < len; ++i) dst[i] = Byte(ModeResult<kMode>(src[i], dst[i]));
}

template <int kMode>
void OpaqueFade(uint8_t* dst, const uint8_t* src, int32_t opacity, size_t len) {
  for (size_t i = 0; i < len; ++i) {
    int d = dst[i];
    dst[i] = Byte(d + (((ModeResult<kMode>(src[i], d) - d) * opacity) >> 8));
  }
}

template <int kMode>
void AlphaFull(uint8_t* dst, const uint8_t* src, int32_t, size_t len) {
  for (size_t i = 0; i + 4 <= len; i += 4) BlendColours<kMode, 8>(dst + i, src + i, src[i + 3] + 1);
}

template <int kMode>
void AlphaFade(uint8_t* dst, const uint8_t* src, int32_t opacity, size_t len) {
  for (size_t i = 0; i + 4 <= len; i += 4) {
    BlendColours<kMode, 8>(dst + i, src + i, ((src[i + 3] + 1) * opacity) >> 8);
  }
}

// A mask pixel whose rule weight is 0 or 1 leaves its pixel alone.
template <int kMode>
void Masked(uint8_t* dst, const uint8_t* src, const uint8_t* mask, int32_t, int32_t, size_t len) {
  for (size_t i = 0; i + 4 <= len; i += 4) {
    int32_t w = RuleTable[mask[i]];
    if (w > 1) BlendColours<kMode, 8>(dst + i, src + i, w);
  }
}

template <int kMode>
void MaskedAlpha(uint8_t* dst, const uint8_t* src, const uint8_t* mask, int32_t, int32_t,
                 size_t len) {
  for (size_t i = 0; i + 4 <= len; i += 4) {
    int32_t w = RuleTable[mask[i]];
    if (w > 1) BlendColours<kMode, 16>(dst + i, src + i, w * (src[i + 3] + 1));
  }
}

#if defined(__SSE2__)
// The alpha kernels of the pattern eight pixels a step, in 16-bit lanes (SSE2 is the baseline of
// every build). Each mode's table entries are computed by a closed rule, eight channels at once,
// and the weights are applied eight channels at once too. The rules are exact over every pair of
// bytes, though some differ in form from the rules the tables are built by; the kernel tests
// compare them with the tables over all 65536 pairs.

// trunc(x / 255) for 0 <= x <= 65535 in unsigned 16-bit lanes: x x 32897 / 2^23 rounds down to it
// for every such x.
inline __m128i Div255(__m128i x) {
  return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(static_cast<int16_t>(32897))), 7);
}

// a where the mask is set, else b.
inline __m128i Select(__m128i mask, __m128i a, __m128i b) {
  return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

// Four of the eight 16-bit lanes of x (the low four, or the high four) as floats without a
// conversion: with kHighHalf as their high halves the 32-bit lanes read as 2^23 + x for 0x4B00,
// or as 2^31 + 256x for 0x4F00 (a float that large steps by 256).
constexpr int16_t kPlus2To23 = 0x4B00, kPlus2To31Times256 = 0x4F00;
template <int16_t kHighHalf>
inline __m128 BiasedFloats(__m128i x, bool high) {
  const __m128i halves = _mm_set1_epi16(kHighHalf);
  return _mm_castsi128_ps(high ? _mm_unpackhi_epi16(x, halves) : _mm_unpacklo_epi16(x, halves));
}

// trunc(n / den) for eight lanes whose numerators n 0..65535 and denominators den 1..256 are made
// as floats four at a time by numerator(high) and denominator(high); quotients above 32767 come out
// as 32767. The division is done in single precision, which is correctly rounded: a quotient below
// 256 that is not a whole number lies at least 1/den >= 1/256 from the next one, far beyond the
// rounding error, and one of 256 or more does not round below 256.
template <typename Numerator, typename Denominator>
inline __m128i Quotients(Numerator numerator, Denominator denominator) {
  const auto quarter = [&](bool high) {
    return _mm_cvttps_epi32(_mm_div_ps(numerator(high), denominator(high)));
  };
  return _mm_packs_epi32(quarter(false), quarter(true));
}

// min(trunc(255m / den), 255) for m 0..256 and denominators den 1..256 given in unsigned 16-bit
// lanes; 255m is formed as a float.
inline __m128i Quotient255To255(__m128i m, __m128i den) {
  const __m128 bias = _mm_set1_ps(0x1p23f);
  const __m128i q = Quotients(
      [&](bool high) {
        return _mm_mul_ps(_mm_sub_ps(BiasedFloats<kPlus2To23>(m, high), bias), _mm_set1_ps(255));
      },
      [&](bool high) { return _mm_sub_ps(BiasedFloats<kPlus2To23>(den, high), bias); });
  return _mm_min_epi16(q, _mm_set1_epi16(255));
}

// Overlay with a the layer byte and b the one it lights (hard light swaps them): below 128
// trunc(a x 2b / 255), at 128 a itself, above trunc(a x (512 - 2b) / 255) + 2b - 257. One product
// serves all three: its factor is the smaller of 2b and 512 - 2b, capped at 255 (which gives a
// itself at 128), and the offset is 2b - 257 where that is positive.
inline __m128i OverlayLanes(__m128i a, __m128i b) {
  const __m128i twice = _mm_add_epi16(b, b);
  const __m128i factor = _mm_min_epi16(
      _mm_min_epi16(twice, _mm_sub_epi16(_mm_set1_epi16(512), twice)), _mm_set1_epi16(255));
  const __m128i offset = _mm_subs_epu16(twice, _mm_set1_epi16(257));
  return _mm_add_epi16(Div255(_mm_mullo_epi16(a, factor)), offset);
}

// Vivid light: below 128 the numerator 255 (d + 2s - 255) over 2s, 0 where it is not positive
// (and at s = 0); from 128 the numerator 255d over 510 - 2s, 255 at s = 255 (there the numerator
// is made 255 (d + 1) over 1).
inline __m128i VividLightLanes(__m128i s, __m128i d) {
  const __m128i twice = _mm_add_epi16(s, s);
  // 2s - 255 is negative exactly below 128.
  const __m128i dark_shift =
      _mm_min_epi16(_mm_sub_epi16(twice, _mm_set1_epi16(255)), _mm_setzero_si128());
  const __m128i m = _mm_max_epi16(_mm_add_epi16(d, dark_shift), _mm_setzero_si128());
  const __m128i lifted = _mm_sub_epi16(m, _mm_cmpeq_epi16(s, _mm_set1_epi16(255)));
  const __m128i den = _mm_max_epi16(_mm_min_epi16(twice, _mm_sub_epi16(_mm_set1_epi16(510), twice)),
                                    _mm_set1_epi16(1));
  return Quotient255To255(lifted, den);
}

// Soft light is d + ((s - 128) x t) >> 15 below s = 128 and >> 16 above, t = 16384 - sqrt(256 - d)
// truncated, except from s = 128 with d <= 32, where it is >> 15 with t = 16384 - sqrt(256 - d) x
// (768 - 8d) truncated; then clamped to 0..255. The first t lies in 16368..16383, too close to
// 16384 to move the shifted product: above 128 that is the high half of (s - 128) x 16383, below
// it (s - 128) >> 1, the high half of a product by any factor from 32704 to 32767, such as
// (s - 128) >> 1 taken unsigned. Only the second t matters, and any factor giving the same high
// halves for s - 128 in 0..127 as 2t does: 8192 + (d (19466 - 30d)) >> 6 does for every d <= 32.
inline __m128i SoftLightLanes(__m128i s, __m128i d) {
  const __m128i a = _mm_sub_epi16(s, _mm_set1_epi16(128));
  const __m128i near_black = _mm_cmpgt_epi16(_mm_set1_epi16(33), d);
  // (d x (19466 - 30d)) >> 6, the product 30d taken as the high half of (d << 10) x 1920.
  const __m128i d_up = _mm_slli_epi16(d, 10);
  const __m128i slope =
      _mm_sub_epi16(_mm_set1_epi16(19466), _mm_mulhi_epu16(d_up, _mm_set1_epi16(1920)));
  const __m128i curve = _mm_mulhi_epu16(d_up, slope);
  // 8192 + curve where near black, else 16383; from 32704 up below 128, small above.
  const __m128i light_t =
      _mm_add_epi16(_mm_and_si128(near_black, _mm_sub_epi16(curve, _mm_set1_epi16(16383 - 8192))),
                    _mm_set1_epi16(16383));
  const __m128i t = _mm_max_epi16(light_t, _mm_srli_epi16(a, 1));
  const __m128i x = _mm_add_epi16(d, _mm_mulhi_epi16(a, t));
  return _mm_min_epi16(_mm_max_epi16(x, _mm_setzero_si128()), _mm_set1_epi16(255));
}

template <int kMode>
__m128i ModeLanes(__m128i s, __m128i d) {
  const __m128i zero = _mm_setzero_si128();
  if constexpr (kMode == kBlendAdd) return _mm_min_epi16(_mm_add_epi16(s, d), _mm_set1_epi16(255));
  if constexpr (kMode == kBlendSubtract) return _mm_subs_epu16(s, d);
  if constexpr (kMode == kBlendMultiply) return Div255(_mm_mullo_epi16(s, d));
  if constexpr (kMode == kBlendDivide) {
    // A black destination gives 255, or 0 under a black source.
    return Quotient255To255(s, _mm_max_epi16(d, _mm_set1_epi16(1)));
  }
  if constexpr (kMode == kBlendScreen)
    return _mm_sub_epi16(_mm_add_epi16(s, d), Div255(_mm_mullo_epi16(s, d)));
  if constexpr (kMode == kBlendLighten) return _mm_max_epi16(s, d);
  if constexpr (kMode == kBlendDarken) return _mm_min_epi16(s, d);
  if constexpr (kMode == kBlendDifference)
    return _mm_sub_epi16(_mm_max_epi16(s, d), _mm_min_epi16(s, d));
  if constexpr (kMode == kBlendExclusion) {
    const __m128i product = Div255(_mm_mullo_epi16(s, d));
    return _mm_sub_epi16(_mm_add_epi16(s, d), _mm_add_epi16(product, product));
  }
  if constexpr (kMode == kBlendOverlay) return OverlayLanes(s, d);
  if constexpr (kMode == kBlendColorDodge) {
    // 256d over 256 - s, both made from the biased floats in one step.
    const __m128i q = Quotients(
        [&](bool high) {
          return _mm_sub_ps(BiasedFloats<kPlus2To31Times256>(d, high), _mm_set1_ps(0x1p31f));
        },
        [&](bool high) {
          return _mm_sub_ps(_mm_set1_ps(0x1p23f + 256), BiasedFloats<kPlus2To23>(s, high));
        });
    return _mm_min_epi16(q, _mm_set1_epi16(255));
  }
  if constexpr (kMode == kBlendColorBurn) {
    // 255 less 256 (255 - d) over s + 1, down to 0.
    const __m128i q = Quotients(
        [&](bool high) {
          return _mm_sub_ps(_mm_set1_ps(0x1p31f + 65280),
                            BiasedFloats<kPlus2To31Times256>(d, high));
        },
        [&](bool high) {
          return _mm_sub_ps(BiasedFloats<kPlus2To23>(s, high), _mm_set1_ps(0x1p23f - 1));
        });
    return _mm_subs_epu16(_mm_set1_epi16(255), q);
  }
  if constexpr (kMode == kBlendHardLight) return OverlayLanes(d, s);
  if constexpr (kMode == kBlendSoftLight) return SoftLightLanes(s, d);
  if constexpr (kMode == kBlendVividLight) return VividLightLanes(s, d);
  if constexpr (kMode == kBlendLinearBurn)
    return _mm_max_epi16(_mm_sub_epi16(_mm_add_epi16(s, d), _mm_set1_epi16(255)), zero);
  if constexpr (kMode == kBlendLinearLight) {
    const __m128i x = _mm_sub_epi16(_mm_add_epi16(d, _mm_add_epi16(s, s)), _mm_set1_epi16(256));
    return _mm_min_epi16(_mm_max_epi16(x, zero), _mm_set1_epi16(255));
  }
  if constexpr (kMode == kBlendPinLight) {
    const __m128i twice = _mm_add_epi16(s, s);
    const __m128i dark = _mm_min_epi16(d, twice);
    const __m128i light = _mm_max_epi16(d, _mm_sub_epi16(twice, _mm_set1_epi16(255)));
    return Select(_mm_cmplt_epi16(s, _mm_set1_epi16(128)), dark, light);
  }
}

// Eight pixels (32 bytes) in 16-bit lanes by colour, so that no lane is spent on alpha: blue and
// red of pixels 0..3 in br[0] and of pixels 4..7 in br[1] (blue, red, blue, red, ...), green of all
// eight in g, and their alphas shifted up a byte in alpha_high (the source's give the weights, the
// destination's go back beside the new green).
struct ColourLanes {
  __m128i br[2], g, alpha_high;
};

inline ColourLanes SplitColours(const uint8_t* pixels) {
  ColourLanes lanes;
  __m128i green_alpha[2];
  for (int k = 0; k < 2; ++k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 16 * k));
    lanes.br[k] = _mm_and_si128(v, _mm_set1_epi16(0x00FF));
    green_alpha[k] = _mm_srli_epi16(v, 8);
  }
  // Green and alpha bytes of the eight pixels in turn.
  const __m128i packed = _mm_packus_epi16(green_alpha[0], green_alpha[1]);
  lanes.g = _mm_and_si128(packed, _mm_set1_epi16(0x00FF));
  lanes.alpha_high = _mm_andnot_si128(_mm_set1_epi16(0x00FF), packed);
  return lanes;
}

// d moves toward the mode result by weights w: d + ((F - d) x w >> 8), given 2w. With
// |F - d| <= 255 and w <= 256 the high half of ((F - d) << 7) x 2w is that shifted product,
// rounded down as the plain kernel's arithmetic shift rounds it; it lies between d and F.
inline __m128i WeighTowards(__m128i d, __m128i result, __m128i twice_w) {
  const __m128i diff = _mm_slli_epi16(_mm_sub_epi16(result, d), 7);
  return _mm_add_epi16(d, _mm_mulhi_epi16(diff, twice_w));
}

// kFade: weights ((alpha + 1) x opacity) >> 8, which fits 16 bits for opacity <= 255; otherwise
// alpha + 1. Eight pixels a step; alpha stays.
template <int kMode, bool kFade>
void AlphaRowsSse2(uint8_t* dst, const uint8_t* src, int32_t opacity, size_t len) {
  const __m128i fade = _mm_set1_epi16(static_cast<int16_t>(opacity));
  size_t i = 0;
  for (; i + 32 <= len; i += 32) {
    const ColourLanes s = SplitColours(src + i), d = SplitColours(dst + i);
    __m128i twice_w;  // 2 (alpha + 1), or twice the faded weight
    if constexpr (kFade) {
      const __m128i w = _mm_add_epi16(_mm_srli_epi16(s.alpha_high, 8), _mm_set1_epi16(1));
      twice_w = _mm_slli_epi16(_mm_srli_epi16(_mm_mullo_epi16(w, fade), 8), 1);
    } else {
      twice_w = _mm_add_epi16(_mm_srli_epi16(s.alpha_high, 7), _mm_set1_epi16(2));
    }
    // The new green beside the destination's alpha, each byte then moved into its pixel's place.
    const __m128i ga =
        _mm_or_si128(WeighTowards(d.g, ModeLanes<kMode>(s.g, d.g), twice_w), d.alpha_high);
    for (int k = 0; k < 2; ++k) {
      const __m128i w_br =
          k == 0 ? _mm_unpacklo_epi16(twice_w, twice_w) : _mm_unpackhi_epi16(twice_w, twice_w);
      const __m128i br = WeighTowards(d.br[k], ModeLanes<kMode>(s.br[k], d.br[k]), w_br);
      const __m128i zero = _mm_setzero_si128();
      const __m128i ga_k = k == 0 ? _mm_unpacklo_epi8(zero, ga) : _mm_unpackhi_epi8(zero, ga);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 16 * k), _mm_or_si128(br, ga_k));
    }
  }
  for (; i + 4 <= len; i += 4) {
    const int32_t w = kFade ? ((src[i + 3] + 1) * opacity) >> 8 : src[i + 3] + 1;
    BlendColours<kMode, 8>(dst + i, src + i, w);
  }
}

template <int kMode>
void AlphaFullSse2(uint8_t* dst, const uint8_t* src, int32_t, size_t len) {
  AlphaRowsSse2<kMode, false>(dst, src, 0, len);
}

template <int kMode>
void AlphaFadeSse2(uint8_t* dst, const uint8_t* src, int32_t opacity, size_t len) {
  if (opacity < 0 || opacity > 255) return AlphaFade<kMode>(dst, src, opacity, len);
  AlphaRowsSse2<kMode, true>(dst, src, opacity, len);
}
#endif

// ----- Kernels that differ from the pattern.

// The normal mode with mask and alpha weighs by the alpha itself, not alpha + 1.
void NormalMaskedAlpha(uint8_t* dst, const uint8_t* src, const uint8_t* mask, int32_t, int32_t,
                       size_t len) {
  for (size_t i = 0; i + 4 <= len; i += 4) {
    int32_t w = RuleTable[mask[i]];
    if (w > 1) BlendColours<kBlendNormal, 16>(dst + i, src + i, w * src[i + 3]);
  }
}

// Difference at partial opacity scales through the signed table: d + trunc(op x (F - d) / 256).
void DifferenceFade(uint8_t* dst, const uint8_t* src, int32_t opacity, size_t len) {
  const int16_t* scale = SignedMul256Table[opacity];
  for (size_t i = 0; i < len; ++i) {
    int d = dst[i];
    dst[i] = Byte(d + scale[DifferenceTable[src[i]][d] - d + 255]);
  }
}

// Row primitives in the kernel shapes, called through the installed set.
template <auto kSlot>
void RowWithOpacity(uint8_t* dst, const uint8_t* src, int32_t opacity, size_t len) {
  (RowOpTable->*kSlot)(dst, src, opacity, len);
}
template <auto kSlot>
void RowAtFullOpacity(uint8_t* dst, const uint8_t* src, int32_t, size_t len) {
  (RowOpTable->*kSlot)(dst, src, len);
}
void RowMaskKernel(uint8_t* dst, const uint8_t* src, const uint8_t* mask, int32_t mask_opacity,
                   int32_t softness, size_t len) {
  RowMaskBlend(dst, src, mask, mask_opacity, softness, len);
}

template <int kMode>
void RegisterPattern() {
  auto& k = BlendKernelTable;
  k[0][kMode][1].layer = OpaqueFull<kMode>;
  k[0][kMode][0].layer = OpaqueFade<kMode>;
  k[1][kMode][1].layer = AlphaFull<kMode>;
  k[1][kMode][0].layer = AlphaFade<kMode>;
  k[2][kMode][1].masked = Masked<kMode>;
  k[2][kMode][0].masked = Masked<kMode>;
  k[3][kMode][0].masked = MaskedAlpha<kMode>;
#if defined(__SSE2__)
  k[1][kMode][1].layer = AlphaFullSse2<kMode>;
  k[1][kMode][0].layer = AlphaFadeSse2<kMode>;
#endif
}

template <int... kModes>
void RegisterPatterns(std::integer_sequence<int, kModes...>) {
  (RegisterPattern<kModes + 1>(), ...);
}

}  // namespace

void RegisterBlendKernels() {
  BuildBlendLookupTables();
  FillBlendKernelTable();
}

void FillBlendKernelTable() {
  for (auto& kind : BlendKernelTable) {
    for (auto& mode : kind) {
      for (BlendKernel& kernel : mode) kernel = BlendKernel();
    }
  }
  RegisterPatterns(std::make_integer_sequence<int, kBlendPinLight>());

  auto& k = BlendKernelTable;
  k[0][kBlendNormal][1].layer = RowAtFullOpacity<&RowOps::copy>;
  k[0][kBlendNormal][0].layer = RowWithOpacity<&RowOps::blend_opacity>;
  k[1][kBlendNormal][1].layer = RowAtFullOpacity<&RowOps::alpha_blend>;
  k[1][kBlendNormal][0].layer = RowWithOpacity<&RowOps::alpha_blend_opacity>;
  k[2][kBlendNormal][1].masked = RowMaskKernel;
  k[2][kBlendNormal][0].masked = Masked<kBlendNormal>;
  k[3][kBlendNormal][0].masked = NormalMaskedAlpha;

  k[0][kBlendAdd][1].layer = RowAtFullOpacity<&RowOps::add_sat>;
  k[0][kBlendAdd][0].layer = RowWithOpacity<&RowOps::add_opacity>;
  k[1][kBlendAdd][1].layer = RowWithOpacity<&RowOps::add_alpha>;
  k[1][kBlendAdd][0].layer = RowWithOpacity<&RowOps::add_alpha_opacity>;
  k[0][kBlendSubtract][1].layer = RowAtFullOpacity<&RowOps::subtract>;
  k[0][kBlendMultiply][1].layer = RowAtFullOpacity<&RowOps::multiply>;
  k[0][kBlendScreen][1].layer = RowAtFullOpacity<&RowOps::screen>;
  k[0][kBlendScreen][0].layer = RowWithOpacity<&RowOps::screen_opacity>;
  k[0][kBlendLighten][1].layer = RowAtFullOpacity<&RowOps::lighten>;
  k[0][kBlendDarken][1].layer = RowAtFullOpacity<&RowOps::darken>;
  k[0][kBlendDifference][0].layer = DifferenceFade;
  k[0][kBlendLinearBurn][1].layer = RowAtFullOpacity<&RowOps::linear_burn>;
  k[0][kBlendLinearLight][1].layer = RowAtFullOpacity<&RowOps::linear_light>;
}

}  // namespace qv
