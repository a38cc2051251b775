/*
 * Blends one row of 32-bit pixels onto another through small functions of two shared shapes,
 * reached by way of BlendKernelTable. Templates generate a pattern of kernels for each mode from
 * the lookup tables, with vector versions for unmasked rows with alpha where SSE2 is built in.
 * FillBlendKernelTable clears the table, registers the pattern, then overwrites chosen entries
 * with row primitives and special kernels, so the later assignment wins. The processor features
 * must be known when the table is filled; the lookup tables and the row set behind RowOpTable are
 * needed only once a kernel runs.
 */
#include "graphics/kernels/blend_kernels.h"

#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "graphics/kernels/blend_kernels_avx2.h"
#include "graphics/kernels/blend_lanes.h"
#include "graphics/kernels/blend_tables.h"
#include "graphics/kernels/cpu_features.h"
#include "graphics/kernels/row_ops.h"

namespace qv {

BlendKernel BlendKernelTable[kBlendKernelKinds][kBlendModeSlots][2];

namespace {

// Keeps the low eight bits without clamping, so the callers' arithmetic has to end within 0..255.
uint8_t Byte(int x) { return static_cast<uint8_t>(x); }

// Picks the mode's table at compile time; its rows are source values and its columns destination
// values. Normal, add and subtract have no branch here because ModeResult answers them itself.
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
    // The sum runs from 0 to 510, so the table needs 511 entries.
    return SatAddTable[d + s];
  } else if constexpr (kMode == kBlendSubtract) {
    // The bias of 255 keeps the index within 0..510: source 10 over destination 200 reads entry
    // 65.
    return SatSubTable[s - d + 255];
  } else {
    return ModeTable<kMode>()[s][d];
  }
}

// B, G, R of one pixel move toward the mode's result by weight w >> shift; alpha stays.
template <int kMode, int kShift>
void BlendColours(uint8_t* d, const uint8_t* s, int32_t w) {
  // The shift rounds down, also for negative steps. With weight 128 and shift 8, 100 moves toward
  // 200 by 50 and becomes 150, but 101 moves toward 100 by a full -1, since -128 >> 8 is -1.
  for (int c = 0; c < 3; ++c) {
    int dc = d[c];
    d[c] = Byte(dc + (((ModeResult<kMode>(s[c], dc) - dc) * w) >> kShift));
  }
}

// ----- The pattern every table mode follows.

template <int kMode>
void OpaqueFull(uint8_t* dst, const uint8_t* src, int32_t, size_t len) {
  // Runs over every byte, so the fourth byte of a pixel goes through the mode as well, unlike in
  // the kernels built on BlendColours.
  for (size_t i = 0; i < len; ++i) dst[i] = Byte(ModeResult<kMode>(src[i], dst[i]));
}

template <int kMode>
void OpaqueFade(uint8_t* dst, const uint8_t* src, int32_t opacity, size_t len) {
  for (size_t i = 0; i < len; ++i) {
    int d = dst[i];
    // The same rounding down as in BlendColours, with the row's opacity as the weight for all four
    // bytes.
    dst[i] = Byte(d + (((ModeResult<kMode>(src[i], d) - d) * opacity) >> 8));
  }
}

template <int kMode>
void AlphaFull(uint8_t* dst, const uint8_t* src, int32_t, size_t len) {
  // Alpha + 1 turns 0..255 into a weight of 1..256, so an opaque pixel reaches the mode's result
  // exactly after the shift by 8.
  for (size_t i = 0; i + 4 <= len; i += 4) BlendColours<kMode, 8>(dst + i, src + i, src[i + 3] + 1);
}

template <int kMode>
void AlphaFade(uint8_t* dst, const uint8_t* src, int32_t opacity, size_t len) {
  for (size_t i = 0; i + 4 <= len; i += 4) {
    // Alpha and opacity combine into one weight first: alpha 127 at opacity 128 gives (128 x 128)
    // >> 8 = 64, a quarter of the way.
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
    // Two factors on a scale of 256 multiply to a scale of 65536, hence the shift by 16. Rule
    // weight 128 with alpha 127 gives 16384, again a quarter, without the rounding of an
    // intermediate shift.
    if (w > 1) BlendColours<kMode, 16>(dst + i, src + i, w * (src[i + 3] + 1));
  }
}

#if defined(__SSE2__)
// The alpha kernels of the pattern eight pixels a step in 16-bit lanes of SSE2, the baseline of
// every build; where the processor has AVX2 they hand sixteen pixels a step to the AVX2 file first.

// Eight unsigned 16-bit lanes (and four float lanes) for the kernels of blend_lanes.h.
struct Sse2Lanes {
  __m128i v;
  struct Floats {
    __m128 v;
    static Floats Splat(float x) { return {_mm_set1_ps(x)}; }
  };
  static Sse2Lanes Splat(int16_t x) { return {_mm_set1_epi16(x)}; }
  // Unaligned loads, and unaligned stores below, let a row start at any address.
  static Sse2Lanes Load(const uint8_t* p) {
    return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))};
  }
};
using Lanes = Sse2Lanes;
using Floats = Sse2Lanes::Floats;

void Store(uint8_t* p, Lanes a) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), a.v); }
Lanes operator+(Lanes a, Lanes b) { return {_mm_add_epi16(a.v, b.v)}; }
Lanes operator-(Lanes a, Lanes b) { return {_mm_sub_epi16(a.v, b.v)}; }
Lanes operator&(Lanes a, Lanes b) { return {_mm_and_si128(a.v, b.v)}; }
Lanes operator|(Lanes a, Lanes b) { return {_mm_or_si128(a.v, b.v)}; }
// Inverts the first operand, not the second: (~a) & b.
Lanes AndNot(Lanes a, Lanes b) { return {_mm_andnot_si128(a.v, b.v)}; }
// Min, Max and Greater compare the lanes as signed numbers, so a lane of 32768 or more counts as
// negative.
Lanes Min(Lanes a, Lanes b) { return {_mm_min_epi16(a.v, b.v)}; }
Lanes Max(Lanes a, Lanes b) { return {_mm_max_epi16(a.v, b.v)}; }
// Comparisons give a lane of all ones for true and zero for false, usable as a mask with & and
// AndNot.
Lanes Greater(Lanes a, Lanes b) { return {_mm_cmpgt_epi16(a.v, b.v)}; }
Lanes Equal(Lanes a, Lanes b) { return {_mm_cmpeq_epi16(a.v, b.v)}; }
Lanes SubSatU(Lanes a, Lanes b) { return {_mm_subs_epu16(a.v, b.v)}; }
Lanes MulLo(Lanes a, Lanes b) { return {_mm_mullo_epi16(a.v, b.v)}; }
// The high half of the signed product; MulHiU reads the same bits as unsigned, which matters once
// a lane reaches 32768.
Lanes MulHi(Lanes a, Lanes b) { return {_mm_mulhi_epi16(a.v, b.v)}; }
Lanes MulHiU(Lanes a, Lanes b) { return {_mm_mulhi_epu16(a.v, b.v)}; }
template <int kBits>
Lanes Srl(Lanes a) {
  return {_mm_srli_epi16(a.v, kBits)};
}
template <int kBits>
Lanes Sll(Lanes a) {
  return {_mm_slli_epi16(a.v, kBits)};
}
Lanes UnpackLo16(Lanes a, Lanes b) { return {_mm_unpacklo_epi16(a.v, b.v)}; }
Lanes UnpackHi16(Lanes a, Lanes b) { return {_mm_unpackhi_epi16(a.v, b.v)}; }
Lanes UnpackLo8(Lanes a, Lanes b) { return {_mm_unpacklo_epi8(a.v, b.v)}; }
Lanes UnpackHi8(Lanes a, Lanes b) { return {_mm_unpackhi_epi8(a.v, b.v)}; }
// Reads the lanes as signed and clamps them to 0..255 while narrowing to bytes.
Lanes PackUS16(Lanes a, Lanes b) { return {_mm_packus_epi16(a.v, b.v)}; }
Floats AsFloats(Lanes a) { return {_mm_castsi128_ps(a.v)}; }
Floats operator-(Floats a, Floats b) { return {_mm_sub_ps(a.v, b.v)}; }
Floats operator*(Floats a, Floats b) { return {_mm_mul_ps(a.v, b.v)}; }
Floats operator/(Floats a, Floats b) { return {_mm_div_ps(a.v, b.v)}; }
// The two halves' floats truncated and packed into 16-bit lanes with signed saturation.
Lanes TruncatePacked(Floats low, Floats high) {
  return {_mm_packs_epi32(_mm_cvttps_epi32(low.v), _mm_cvttps_epi32(high.v))};
}

// kAvx2: the AVX2 kernels take the whole steps of sixteen pixels first. The SSE2 steps take what
// they leave, single pixels the rest.
template <int kMode, bool kFade, bool kAvx2>
void AlphaRowsVector(uint8_t* dst, const uint8_t* src, int32_t opacity, size_t len) {
  // Counts bytes, not pixels, as do the step functions' return values.
  size_t i = 0;
  // The AVX2 entry is called without a null test; RegisterPattern chooses kAvx2 only after
  // checking that the mode has one.
  if constexpr (kAvx2) i = kAvx2AlphaSteps.by_mode[kMode][kFade](dst, src, opacity, len);
  i += blend_lanes::AlphaSteps<Lanes, kMode, kFade>(dst + i, src + i, opacity, len - i);
  for (; i + 4 <= len; i += 4) {
    // The weights of AlphaFull and AlphaFade again, for the pixels too few to fill a vector step.
    const int32_t w = kFade ? ((src[i + 3] + 1) * opacity) >> 8 : src[i + 3] + 1;
    BlendColours<kMode, 8>(dst + i, src + i, w);
  }
}

template <int kMode, bool kAvx2>
void AlphaFullVector(uint8_t* dst, const uint8_t* src, int32_t, size_t len) {
  AlphaRowsVector<kMode, false, kAvx2>(dst, src, 0, len);
}

template <int kMode, bool kAvx2>
void AlphaFadeVector(uint8_t* dst, const uint8_t* src, int32_t opacity, size_t len) {
  // For opacities 0..255 the product (alpha + 1) x opacity is at most 65280 and fits an unsigned
  // 16-bit lane; 256 could give 65536, which does not. Other values take the scalar kernel with
  // its 32-bit arithmetic.
  if (opacity < 0 || opacity > 255) return AlphaFade<kMode>(dst, src, opacity, len);
  AlphaRowsVector<kMode, true, kAvx2>(dst, src, opacity, len);
}
#endif

// ----- Kernels that differ from the pattern.

// The normal mode with mask and alpha weighs by the alpha itself, not alpha + 1.
void NormalMaskedAlpha(uint8_t* dst, const uint8_t* src, const uint8_t* mask, int32_t, int32_t,
                       size_t len) {
  for (size_t i = 0; i + 4 <= len; i += 4) {
    int32_t w = RuleTable[mask[i]];
    // Alpha 0 gives weight 0 and leaves the pixel exactly as it was. At rule weight 256 and alpha
    // 255 the weight is 65280, not 65536, so source 255 over 0 gives 254.
    if (w > 1) BlendColours<kBlendNormal, 16>(dst + i, src + i, w * src[i + 3]);
  }
}

// Difference at partial opacity scales through the signed table: d + trunc(op x (F - d) / 256).
void DifferenceFade(uint8_t* dst, const uint8_t* src, int32_t opacity, size_t len) {
  // The opacity selects a table row directly, so it must be a valid row number; the kernel is
  // registered for partial opacity only.
  const int16_t* scale = SignedMul256Table[opacity];
  for (size_t i = 0; i < len; ++i) {
    int d = dst[i];
    // The bias of 255 maps differences of -255..255 to columns 0..510. Truncation makes small
    // downward steps vanish: at opacity 128 a difference of -1 scales to 0, where the shift in
    // OpaqueFade gives -1.
    dst[i] = Byte(d + scale[DifferenceTable[src[i]][d] - d + 255]);
  }
}

// Row primitives in the kernel shapes, called through the installed set.
template <auto kSlot>
void RowWithOpacity(uint8_t* dst, const uint8_t* src, int32_t opacity, size_t len) {
  (RowOpTable->*kSlot)(dst, src, opacity, len);
}
// For primitives whose signature has no opacity; the argument is dropped. Both wrappers read
// RowOpTable at each call, so they follow the set installed at that moment.
template <auto kSlot>
void RowAtFullOpacity(uint8_t* dst, const uint8_t* src, int32_t, size_t len) {
  (RowOpTable->*kSlot)(dst, src, len);
}
// Passes on the mask opacity and softness, which the pattern's masked kernels ignore.
void RowMaskKernel(uint8_t* dst, const uint8_t* src, const uint8_t* mask, int32_t mask_opacity,
                   int32_t softness, size_t len) {
  RowMaskBlend(dst, src, mask, mask_opacity, softness, len);
}

// Fills one mode's entries: both variants of kinds 0 to 2, and variant 0 alone of kind 3. Masked
// serves both variants because its weight comes from RuleTable alone.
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
  // Needs both the processor's support and a filled entry, since the AVX2 table is all null when
  // its file is built without AVX2. Testing the full-opacity entry is enough: the two entries of a
  // mode are filled together.
  const bool avx2 = gCpuFeatures.avx2 && kAvx2AlphaSteps.by_mode[kMode][0] != nullptr;
  // Replaces the scalar alpha kernels set above, which remain in place in a build without SSE2.
  k[1][kMode][1].layer = avx2 ? AlphaFullVector<kMode, true> : AlphaFullVector<kMode, false>;
  k[1][kMode][0].layer = avx2 ? AlphaFadeVector<kMode, true> : AlphaFadeVector<kMode, false>;
#endif
}

// The sequence counts from 0, so the + 1 skips the normal mode, whose entries FillBlendKernelTable
// sets by hand.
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
  // Starting from empty entries makes a repeated fill give the same table and leaves slot 19 null.
  for (auto& kind : BlendKernelTable) {
    for (auto& mode : kind) {
      for (BlendKernel& kernel : mode) kernel = BlendKernel();
    }
  }
  // The value of kBlendPinLight, 18, is the sequence's length: 0..17 become modes 1..18. This must
  // come before the assignments below, or the pattern would overwrite them.
  RegisterPatterns(std::make_integer_sequence<int, kBlendPinLight>());

  auto& k = BlendKernelTable;
  k[0][kBlendNormal][1].layer = RowAtFullOpacity<&RowOps::copy>;
  k[0][kBlendNormal][0].layer = RowWithOpacity<&RowOps::blend_opacity>;
  k[1][kBlendNormal][1].layer = RowAtFullOpacity<&RowOps::alpha_blend>;
  k[1][kBlendNormal][0].layer = RowWithOpacity<&RowOps::alpha_blend_opacity>;
  // Set only for the normal mode at full opacity; elsewhere onto_clear stays null, so a caller has
  // to test it before use.
  k[0][kBlendNormal][1].onto_clear = RowAtFullOpacity<&RowOps::copy>;
  k[1][kBlendNormal][1].onto_clear = RowAtFullOpacity<&RowOps::alpha_blend_onto_zero>;
  k[2][kBlendNormal][1].masked = RowMaskKernel;
  // The pattern's own template, named here because registration skipped mode 0.
  k[2][kBlendNormal][0].masked = Masked<kBlendNormal>;
  k[3][kBlendNormal][0].masked = NormalMaskedAlpha;

  k[0][kBlendAdd][1].layer = RowAtFullOpacity<&RowOps::add_sat>;
  k[0][kBlendAdd][0].layer = RowWithOpacity<&RowOps::add_opacity>;
  // The add_alpha primitive takes an opacity even in the full-opacity variant, hence
  // RowWithOpacity. These two entries also displace the vector kernels registered for add.
  k[1][kBlendAdd][1].layer = RowWithOpacity<&RowOps::add_alpha>;
  k[1][kBlendAdd][0].layer = RowWithOpacity<&RowOps::add_alpha_opacity>;
  // Where only variant 1 is replaced, as here and for multiply, partial opacity keeps OpaqueFade.
  k[0][kBlendSubtract][1].layer = RowAtFullOpacity<&RowOps::subtract>;
  k[0][kBlendMultiply][1].layer = RowAtFullOpacity<&RowOps::multiply>;
  k[0][kBlendScreen][1].layer = RowAtFullOpacity<&RowOps::screen>;
  k[0][kBlendScreen][0].layer = RowWithOpacity<&RowOps::screen_opacity>;
  k[0][kBlendLighten][1].layer = RowAtFullOpacity<&RowOps::lighten>;
  k[0][kBlendDarken][1].layer = RowAtFullOpacity<&RowOps::darken>;
  // The reverse case: difference at full opacity keeps the table kernel OpaqueFull.
  k[0][kBlendDifference][0].layer = DifferenceFade;
  k[0][kBlendLinearBurn][1].layer = RowAtFullOpacity<&RowOps::linear_burn>;
  k[0][kBlendLinearLight][1].layer = RowAtFullOpacity<&RowOps::linear_light>;
}

}  // namespace qv
