// The blend kernels: each blends one row of a layer onto one row of the picture below it, for one
// of the 19 blend modes. The compositor picks a kernel per layer from BlendKernelTable by
//   kind:    0 opaque layer, 1 layer with alpha, 2 masked layer, 3 masked layer with alpha;
//   mode:    the layer's BlendMode (0 normal .. 18 pin light; slot 19 is empty);
//   variant: opacity >> 8, so 1 at full opacity 256 and 0 below (kind 3 has variant 0 only).
// and the blend jobs call it once per row. Kinds 0 and 1 call the `layer` entry, kinds 2 and 3 the
// `masked` entry, whose weights come from RuleTable (except the normal-mode kind 2 variant 1
// kernel, the row primitive RowMaskBlend, which also reads the mask opacity and softness).
//
// Most modes blend through the mode tables of blend_tables.h; the kernels that are row primitives
// keep the rounding and grouping of those primitives, so the same mode can round differently at
// full and partial opacity (multiply at full opacity is (d x (s + 1)) >> 8, elsewhere s x d / 255).
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

enum BlendMode : uint8_t {
  kBlendNormal,
  kBlendAdd,
  kBlendSubtract,
  kBlendMultiply,
  kBlendDivide,
  kBlendScreen,
  kBlendLighten,
  kBlendDarken,
  kBlendDifference,
  kBlendExclusion,
  kBlendOverlay,
  kBlendColorDodge,
  kBlendColorBurn,
  kBlendLinearBurn,
  kBlendHardLight,
  kBlendSoftLight,
  kBlendVividLight,
  kBlendLinearLight,
  kBlendPinLight,
};

inline constexpr int kBlendKernelKinds = 4;
inline constexpr int kBlendModeSlots = 20;

// len is the row's width x 4; the mask row has the layer's geometry.
using LayerKernel = void (*)(uint8_t* dst, const uint8_t* src, int32_t opacity, size_t len);
using MaskKernel = void (*)(uint8_t* dst, const uint8_t* src, const uint8_t* mask,
                            int32_t mask_opacity, int32_t softness, size_t len);

struct BlendKernel {
  LayerKernel layer = nullptr;  // kinds 0 and 1
  MaskKernel masked = nullptr;  // kinds 2 and 3
  // Where it exists, the bytes `layer` leaves on a row of zeros, written without reading the row
  // (the normal mode at full opacity): a composition that clears its rows first writes its bottom
  // layer's part of them so, and clears only the rest.
  LayerKernel onto_clear = nullptr;
};

extern BlendKernel BlendKernelTable[kBlendKernelKinds][kBlendModeSlots][2];

inline int BlendKernelKind(bool has_alpha, bool has_mask) {
  return (has_mask ? 2 : 0) + (has_alpha ? 1 : 0);
}
// Full opacity (and anything above it) takes variant 1.
inline int BlendKernelVariant(int32_t opacity) { return opacity >= 256 ? 1 : 0; }

// Builds the blend lookup tables (the signed tables must exist already) and fills
// BlendKernelTable. Runs once at engine initialisation, after SetupRowOpTable.
void RegisterBlendKernels();
// Fills BlendKernelTable alone (the kernels read the lookup tables only when they run), for a
// start-up that builds the tables on a thread of its own.
void FillBlendKernelTable();

}  // namespace qv
