// The alpha kernels of the blend pattern sixteen pixels a step, and the paired pixels of the normal
// alpha blend eight a step, with AVX2. Only their own file's functions are built for AVX2; the
// blend kernel table and the row primitives call them when the processor has it, and the SSE2
// code blends what a row leaves after the last whole step.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/kernels/blend_kernels.h"

namespace qv {

// Blends every whole step of sixteen pixels of a row with alpha and returns the bytes it blended.
// The fade kernels take opacity 0..255.
using AlphaStepKernel = size_t (*)(uint8_t* dst, const uint8_t* src, int32_t opacity, size_t len);

struct AlphaStepKernels {
  // [mode][0] at full opacity, [mode][1] faded; null for the normal mode, or all of them in a build
  // without AVX2.
  AlphaStepKernel by_mode[kBlendModeSlots][2];
  // The normal alpha blend's paired pixels as the SSE row set blends them (all four bytes
  // (d x (256 - a)) >> 8 + (s x (a + 1)) >> 8), eight pixels a step; opacity is ignored. The
  // caller has blended the pixels before dst's first 8-byte boundary singly. Null without AVX2.
  AlphaStepKernel normal_pairs;
  // The same pairs over a destination taken as zeros, which is written, never read.
  AlphaStepKernel normal_pairs_onto_zero;
};

extern const AlphaStepKernels kAvx2AlphaSteps;

}  // namespace qv
