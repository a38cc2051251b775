// The pixel-row primitives. Every operation of the engine over a run of bytes or of 32-bit BGRA
// pixels (blue, green, red, alpha in memory order) goes through RowOpTable, which points at one of
// two sets with the same 27 slots, chosen once at start-up by SetupRowOpTable and never changed.
//
// The two sets give the same results except where their vector instructions rounded differently,
// and those differences are kept, because pictures composed once must look the same on every
// machine with the same settings:
// - the set for processors with only MMX halves at opacity 128 as (d >> 1) + (s >> 1), the SSE
//   set as (d + s + 1) >> 1; their 2x2 box averages round differently too;
// - both work in 8-byte groups (two pixels) from the row start and handle the rest with the scalar
//   formula, but the SSE set's opacity and alpha blends first take single bytes or pixels until
//   the destination address is a multiple of 8;
// - paired pixels of the alpha blends get their alpha byte blended like a colour, while a single
//   pixel keeps its alpha.
// Where the processor has AVX2, the SSE set's alpha blend hands its paired pixels to an AVX2 kernel
// that does the same arithmetic eight pixels at a time, so its bytes do not depend on it.
//
// Lengths are in bytes (a multiple of 4 for pixel slots; a pixel slot ignores a last partial
// pixel). Opacities run 0..256 with 256 opaque. The primitives allocate nothing, keep no state and
// may run on several threads at once over disjoint rows. Several read the blend lookup tables,
// which engine initialisation builds before the first frame.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/kernels/cpu_features.h"

namespace qv {

struct RowOps {
  void (*zero)(void* dst, size_t len);
  void (*fill_byte)(void* dst, size_t len, uint8_t value);
  void (*fill32)(void* dst, size_t len, uint32_t value);  // len / 4 words
  void (*copy)(void* dst, const void* src, size_t len);   // buffers do not overlap
  void (*blend_opacity)(uint8_t* dst, const uint8_t* src, int32_t op, size_t len);
  void (*alpha_blend)(uint8_t* dst, const uint8_t* src, size_t len);
  void (*alpha_blend_opacity)(uint8_t* dst, const uint8_t* src, int32_t op,
                              size_t len);  // op < 256
  void (*mask_blend)(uint8_t* dst, const uint8_t* src, const uint8_t* mask, int32_t mask_opacity,
                     int32_t softness, size_t len);
  void (*mix)(uint8_t* out, const uint8_t* a, const uint8_t* b, int32_t op, size_t len);
  void (*add_sat)(uint8_t* dst, const uint8_t* src, size_t len);
  void (*add_opacity)(uint8_t* dst, const uint8_t* src, int32_t op, size_t len);
  void (*add_alpha)(uint8_t* dst, const uint8_t* src, int32_t ignored, size_t len);
  void (*add_alpha_opacity)(uint8_t* dst, const uint8_t* src, int32_t op, size_t len);
  void (*subtract)(uint8_t* dst, const uint8_t* src, size_t len);  // source minus destination
  void (*multiply)(uint8_t* dst, const uint8_t* src, size_t len);
  void (*screen)(uint8_t* dst, const uint8_t* src, size_t len);
  void (*screen_opacity)(uint8_t* dst, const uint8_t* src, int32_t op, size_t len);
  void (*lighten)(uint8_t* dst, const uint8_t* src, size_t len);
  void (*darken)(uint8_t* dst, const uint8_t* src, size_t len);
  void (*linear_burn)(uint8_t* dst, const uint8_t* src, size_t len);
  void (*linear_light)(uint8_t* dst, const uint8_t* src, size_t len);
  // count output pixels, each the 2x2 box of source pixels 2i, 2i + 1 of the row at src and of
  // the row src_stride pixels further.
  void (*halve)(uint8_t* dst, const uint8_t* src, ptrdiff_t src_stride, size_t count);
  // "Over" onto a destination with its own alpha; the fade variants first scale the
  // destination's alpha by f / 256.
  void (*composite)(uint8_t* dst, const uint8_t* src, size_t len);
  void (*composite_opacity)(uint8_t* dst, const uint8_t* src, int32_t op, size_t len);
  void (*composite_fade_dest)(uint8_t* dst, const uint8_t* src, int32_t f, size_t len);
  void (*composite_fade_dest_opacity)(uint8_t* dst, const uint8_t* src, int32_t f, int32_t op,
                                      size_t len);
  // The bytes alpha_blend leaves on a row of zeros, written without reading the row: a
  // composition that clears its rows first blends its bottom layer so in one pass.
  void (*alpha_blend_onto_zero)(uint8_t* dst, const uint8_t* src, size_t len);
};
inline constexpr int kRowOpSlots = 27;
static_assert(sizeof(RowOps) == kRowOpSlots * sizeof(void (*)()));

extern const RowOps kRowOpsMmx;  // for processors with only MMX
extern const RowOps kRowOpsSse;  // for processors with SSE (or SSE2)

// The installed set; the MMX set until SetupRowOpTable runs.
extern const RowOps* RowOpTable;

// 256 signed weights indexed by a mask's grey level. The compositor fills it before it starts a
// masked blend job and leaves it alone until every worker has finished; the mask slot and the
// mask kernels only read it.
extern int32_t RuleTable[256];

// The SSE set is allowed by either extension when the processor has it and its settings switch is
// on; there is no set that needs SSE2 itself.
bool UseSseRowOps(const CpuFeatures& cpu, uint8_t sse_switch, uint8_t sse2_switch);

// Start-up: DetectCpuFeatures, then install the set the processor and settings allow.
void SetupRowOpTable();

// Calls through the installed set.
inline void RowZero(void* dst, size_t len) { RowOpTable->zero(dst, len); }
inline void RowFillByte(void* dst, size_t len, uint8_t value) {
  RowOpTable->fill_byte(dst, len, value);
}
inline void RowFill32(void* dst, size_t len, uint32_t value) {
  RowOpTable->fill32(dst, len, value);
}
inline void RowCopy(void* dst, const void* src, size_t len) { RowOpTable->copy(dst, src, len); }
inline void RowBlendOpacity(uint8_t* dst, const uint8_t* src, int32_t op, size_t len) {
  RowOpTable->blend_opacity(dst, src, op, len);
}
inline void RowAlphaBlend(uint8_t* dst, const uint8_t* src, size_t len) {
  RowOpTable->alpha_blend(dst, src, len);
}
inline void RowAlphaBlendOpacity(uint8_t* dst, const uint8_t* src, int32_t op, size_t len) {
  RowOpTable->alpha_blend_opacity(dst, src, op, len);
}
inline void RowMaskBlend(uint8_t* dst, const uint8_t* src, const uint8_t* mask,
                         int32_t mask_opacity, int32_t softness, size_t len) {
  RowOpTable->mask_blend(dst, src, mask, mask_opacity, softness, len);
}
inline void RowMix(uint8_t* out, const uint8_t* a, const uint8_t* b, int32_t op, size_t len) {
  RowOpTable->mix(out, a, b, op, len);
}
inline void RowAddSat(uint8_t* dst, const uint8_t* src, size_t len) {
  RowOpTable->add_sat(dst, src, len);
}
inline void RowAddOpacity(uint8_t* dst, const uint8_t* src, int32_t op, size_t len) {
  RowOpTable->add_opacity(dst, src, op, len);
}
inline void RowAddAlpha(uint8_t* dst, const uint8_t* src, int32_t ignored, size_t len) {
  RowOpTable->add_alpha(dst, src, ignored, len);
}
inline void RowAddAlphaOpacity(uint8_t* dst, const uint8_t* src, int32_t op, size_t len) {
  RowOpTable->add_alpha_opacity(dst, src, op, len);
}
inline void RowSubtract(uint8_t* dst, const uint8_t* src, size_t len) {
  RowOpTable->subtract(dst, src, len);
}
inline void RowMultiply(uint8_t* dst, const uint8_t* src, size_t len) {
  RowOpTable->multiply(dst, src, len);
}
inline void RowScreen(uint8_t* dst, const uint8_t* src, size_t len) {
  RowOpTable->screen(dst, src, len);
}
inline void RowScreenOpacity(uint8_t* dst, const uint8_t* src, int32_t op, size_t len) {
  RowOpTable->screen_opacity(dst, src, op, len);
}
inline void RowLighten(uint8_t* dst, const uint8_t* src, size_t len) {
  RowOpTable->lighten(dst, src, len);
}
inline void RowDarken(uint8_t* dst, const uint8_t* src, size_t len) {
  RowOpTable->darken(dst, src, len);
}
inline void RowLinearBurn(uint8_t* dst, const uint8_t* src, size_t len) {
  RowOpTable->linear_burn(dst, src, len);
}
inline void RowLinearLight(uint8_t* dst, const uint8_t* src, size_t len) {
  RowOpTable->linear_light(dst, src, len);
}
inline void RowHalve(uint8_t* dst, const uint8_t* src, ptrdiff_t src_stride, size_t count) {
  RowOpTable->halve(dst, src, src_stride, count);
}
inline void RowComposite(uint8_t* dst, const uint8_t* src, size_t len) {
  RowOpTable->composite(dst, src, len);
}
inline void RowCompositeOpacity(uint8_t* dst, const uint8_t* src, int32_t op, size_t len) {
  RowOpTable->composite_opacity(dst, src, op, len);
}
inline void RowCompositeFadeDest(uint8_t* dst, const uint8_t* src, int32_t f, size_t len) {
  RowOpTable->composite_fade_dest(dst, src, f, len);
}
inline void RowCompositeFadeDestOpacity(uint8_t* dst, const uint8_t* src, int32_t f, int32_t op,
                                        size_t len) {
  RowOpTable->composite_fade_dest_opacity(dst, src, f, op, len);
}

}  // namespace qv
