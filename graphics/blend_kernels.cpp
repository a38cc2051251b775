#include "graphics/blend_kernels.h"

#include <utility>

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
}

template <int... kModes>
void RegisterPatterns(std::integer_sequence<int, kModes...>) {
  (RegisterPattern<kModes + 1>(), ...);
}

}  // namespace

void RegisterBlendKernels() {
  BuildBlendLookupTables();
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
