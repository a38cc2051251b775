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
// The alpha kernels of the pattern four pixels at a time, in 16-bit lanes (SSE2 is the baseline of
// every build). The modes whose rule has no division are computed by that rule, eight channels at
// once; the others look each colour byte up in their table, the indexes d | s << 8 built by
// interleaving the bytes. The weights are applied eight channels at once either way.
// trunc(x / 255) for 0 <= x <= 65025 in unsigned 16-bit lanes (exact over that range).
inline __m128i Div255(__m128i x) {
  const __m128i sum = _mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8));
  return _mm_srli_epi16(sum, 8);
}

// a where the mask is set, else b.
inline __m128i Select(__m128i mask, __m128i a, __m128i b) {
  return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

// The modes whose table rule is integer arithmetic without a division: their results are computed
// in 16-bit lanes (s and d 0..255) by the same rule, so they equal the table's entries; the
// exhaustive kernel test compares them with the tables over every pair of bytes.
template <int kMode>
constexpr bool kHasLaneRule =
    kMode == kBlendMultiply || kMode == kBlendScreen || kMode == kBlendLighten ||
    kMode == kBlendDarken || kMode == kBlendDifference || kMode == kBlendExclusion ||
    kMode == kBlendOverlay || kMode == kBlendHardLight || kMode == kBlendLinearBurn ||
    kMode == kBlendLinearLight || kMode == kBlendPinLight;

// Overlay with a the layer byte and b the one it lights (hard light swaps them): below 128
// trunc(a x 2b / 255), at 128 a itself, above trunc(a x 2(256 - b) / 255) + 2b - 257. One
// product serves both sides: its factor is chosen first.
inline __m128i OverlayLanes(__m128i a, __m128i b) {
  const __m128i half = _mm_set1_epi16(128);
  const __m128i twice = _mm_add_epi16(b, b);
  const __m128i low = _mm_cmplt_epi16(b, half);
  const __m128i factor = Select(low, twice, _mm_sub_epi16(_mm_set1_epi16(512), twice));
  const __m128i offset = _mm_andnot_si128(low, _mm_sub_epi16(twice, _mm_set1_epi16(257)));
  const __m128i result = _mm_add_epi16(Div255(_mm_mullo_epi16(a, factor)), offset);
  return Select(_mm_cmpeq_epi16(b, half), a, result);
}

template <int kMode>
__m128i ModeLanes(__m128i s, __m128i d) {
  const __m128i zero = _mm_setzero_si128();
  if constexpr (kMode == kBlendMultiply) return Div255(_mm_mullo_epi16(s, d));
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
  if constexpr (kMode == kBlendHardLight) return OverlayLanes(d, s);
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

// The mode's results for the colour lanes of four pixels (eight 16-bit lanes each for the low and
// high two pixels); the alpha lanes hold anything. Modes with a division or a square root in
// their rule look each channel up in the table.
template <int kMode>
void ModeResults(__m128i s, __m128i d, __m128i* lo, __m128i* hi) {
  const __m128i zero = _mm_setzero_si128();
  if constexpr (kMode == kBlendAdd || kMode == kBlendSubtract) {
    const __m128i result = kMode == kBlendAdd ? _mm_adds_epu8(s, d) : _mm_subs_epu8(s, d);
    *lo = _mm_unpacklo_epi8(result, zero);
    *hi = _mm_unpackhi_epi8(result, zero);
  } else if constexpr (kHasLaneRule<kMode>) {
    *lo = ModeLanes<kMode>(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero));
    *hi = ModeLanes<kMode>(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero));
  } else {
    const uint8_t* table = &ModeTable<kMode>()[0][0];
    const __m128i at_lo = _mm_unpacklo_epi8(d, s), at_hi = _mm_unpackhi_epi8(d, s);
    *lo = _mm_setr_epi16(table[_mm_extract_epi16(at_lo, 0)], table[_mm_extract_epi16(at_lo, 1)],
                         table[_mm_extract_epi16(at_lo, 2)], 0, table[_mm_extract_epi16(at_lo, 4)],
                         table[_mm_extract_epi16(at_lo, 5)], table[_mm_extract_epi16(at_lo, 6)], 0);
    *hi = _mm_setr_epi16(table[_mm_extract_epi16(at_hi, 0)], table[_mm_extract_epi16(at_hi, 1)],
                         table[_mm_extract_epi16(at_hi, 2)], 0, table[_mm_extract_epi16(at_hi, 4)],
                         table[_mm_extract_epi16(at_hi, 5)], table[_mm_extract_epi16(at_hi, 6)], 0);
  }
}

// Two pixels of dst move toward their mode results by weights w (per lane, the alpha lanes 0 so
// that alpha stays): d + ((F - d) x w >> 8). With |F - d| <= 255 and w <= 256 the high half of
// ((F - d) << 7) x (w << 1) is that shifted product, rounded down as the plain kernel's
// arithmetic shift rounds it.
inline __m128i WeighTowards(__m128i d, __m128i result, __m128i w) {
  const __m128i diff = _mm_slli_epi16(_mm_sub_epi16(result, d), 7);
  return _mm_add_epi16(d, _mm_mulhi_epi16(diff, _mm_slli_epi16(w, 1)));
}

// Weights alpha + 1 of two pixels in their colour lanes, 0 in their alpha lanes.
inline __m128i AlphaWeights(__m128i pixels16) {
  const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(pixels16, 0xFF), 0xFF);
  const __m128i colours = _mm_setr_epi16(-1, -1, -1, 0, -1, -1, -1, 0);
  return _mm_and_si128(_mm_add_epi16(alpha, _mm_set1_epi16(1)), colours);
}

// opacity < 0 means full opacity (weights alpha + 1); otherwise ((alpha + 1) x opacity) >> 8,
// which fits 16 bits for opacity <= 255.
template <int kMode>
void AlphaRowsSse2(uint8_t* dst, const uint8_t* src, int32_t opacity, size_t len) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i fade = _mm_set1_epi16(static_cast<int16_t>(opacity));
  size_t i = 0;
  for (; i + 16 <= len; i += 16) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    const __m128i s_lo = _mm_unpacklo_epi8(s, zero), s_hi = _mm_unpackhi_epi8(s, zero);
    const __m128i d_lo = _mm_unpacklo_epi8(d, zero), d_hi = _mm_unpackhi_epi8(d, zero);
    __m128i w_lo = AlphaWeights(s_lo), w_hi = AlphaWeights(s_hi);
    if (opacity >= 0) {
      w_lo = _mm_srli_epi16(_mm_mullo_epi16(w_lo, fade), 8);
      w_hi = _mm_srli_epi16(_mm_mullo_epi16(w_hi, fade), 8);
    }
    __m128i r_lo, r_hi;
    ModeResults<kMode>(s, d, &r_lo, &r_hi);
    const __m128i out =
        _mm_packus_epi16(WeighTowards(d_lo, r_lo, w_lo), WeighTowards(d_hi, r_hi, w_hi));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), out);
  }
  for (; i + 4 <= len; i += 4) {
    const int32_t w = opacity >= 0 ? ((src[i + 3] + 1) * opacity) >> 8 : src[i + 3] + 1;
    BlendColours<kMode, 8>(dst + i, src + i, w);
  }
}

template <int kMode>
void AlphaFullSse2(uint8_t* dst, const uint8_t* src, int32_t, size_t len) {
  AlphaRowsSse2<kMode>(dst, src, -1, len);
}

template <int kMode>
void AlphaFadeSse2(uint8_t* dst, const uint8_t* src, int32_t opacity, size_t len) {
  if (opacity < 0 || opacity > 255) return AlphaFade<kMode>(dst, src, opacity, len);
  AlphaRowsSse2<kMode>(dst, src, opacity, len);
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
