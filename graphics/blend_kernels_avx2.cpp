// Built with -mavx2 (and nothing else is): its code runs only once the processor is known to have
// AVX2.
#include "graphics/blend_kernels_avx2.h"

#include <utility>

#if defined(__AVX2__)
#include <immintrin.h>

#include "graphics/blend_lanes.h"
#endif

namespace qv {
namespace {

#if defined(__AVX2__)
// Sixteen unsigned 16-bit lanes (and eight float lanes) for the kernels of blend_lanes.h; the
// unpacks and packs work within each 128-bit half, as those kernels expect.
struct Avx2Lanes {
  __m256i v;
  struct Floats {
    __m256 v;
    static Floats Splat(float x) { return {_mm256_set1_ps(x)}; }
  };
  static Avx2Lanes Splat(int16_t x) { return {_mm256_set1_epi16(x)}; }
  static Avx2Lanes Load(const uint8_t* p) {
    // The unaligned load lets a pixel row start at any address, but all 32 bytes from p must be
    // readable.
    return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))};
  }
};
using Lanes = Avx2Lanes;
using Floats = Avx2Lanes::Floats;

void Store(uint8_t* p, Lanes a) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), a.v); }
Lanes operator+(Lanes a, Lanes b) { return {_mm256_add_epi16(a.v, b.v)}; }
Lanes operator-(Lanes a, Lanes b) { return {_mm256_sub_epi16(a.v, b.v)}; }
Lanes operator&(Lanes a, Lanes b) { return {_mm256_and_si256(a.v, b.v)}; }
Lanes operator|(Lanes a, Lanes b) { return {_mm256_or_si256(a.v, b.v)}; }
// The complement falls on the first operand, (~a) & b, so swapping the arguments changes the
// result.
Lanes AndNot(Lanes a, Lanes b) { return {_mm256_andnot_si256(a.v, b.v)}; }
Lanes Min(Lanes a, Lanes b) { return {_mm256_min_epi16(a.v, b.v)}; }
Lanes Max(Lanes a, Lanes b) { return {_mm256_max_epi16(a.v, b.v)}; }
// Lanes compare as signed, so 0x8000 and above count as negative; a true lane becomes 0xFFFF and a
// false one 0, ready for use as a mask.
Lanes Greater(Lanes a, Lanes b) { return {_mm256_cmpgt_epi16(a.v, b.v)}; }
Lanes Equal(Lanes a, Lanes b) { return {_mm256_cmpeq_epi16(a.v, b.v)}; }
// Unsigned subtraction that stops at 0 instead of wrapping: 5 - 9 gives 0, not 65532.
Lanes SubSatU(Lanes a, Lanes b) { return {_mm256_subs_epu16(a.v, b.v)}; }
Lanes MulLo(Lanes a, Lanes b) { return {_mm256_mullo_epi16(a.v, b.v)}; }
Lanes MulHi(Lanes a, Lanes b) { return {_mm256_mulhi_epi16(a.v, b.v)}; }
// Differs from MulHi once a lane has its top bit set: 0xFFFF times 2 gives 1 here, but 0xFFFF
// there, where the lane counts as -1.
Lanes MulHiU(Lanes a, Lanes b) { return {_mm256_mulhi_epu16(a.v, b.v)}; }
template <int kBits>
Lanes Srl(Lanes a) {
  return {_mm256_srli_epi16(a.v, kBits)};
}
template <int kBits>
Lanes Sll(Lanes a) {
  return {_mm256_slli_epi16(a.v, kBits)};
}
// Takes lanes 0-3 and 8-11 of each operand, and UnpackHi16 takes 4-7 and 12-15, so packing a low
// and a high result together restores the original order.
Lanes UnpackLo16(Lanes a, Lanes b) { return {_mm256_unpacklo_epi16(a.v, b.v)}; }
Lanes UnpackHi16(Lanes a, Lanes b) { return {_mm256_unpackhi_epi16(a.v, b.v)}; }
Lanes UnpackLo8(Lanes a, Lanes b) { return {_mm256_unpacklo_epi8(a.v, b.v)}; }
Lanes UnpackHi8(Lanes a, Lanes b) { return {_mm256_unpackhi_epi8(a.v, b.v)}; }
// Reads lanes as signed and clamps them to bytes: -5 becomes 0 and 300 becomes 255.
Lanes PackUS16(Lanes a, Lanes b) { return {_mm256_packus_epi16(a.v, b.v)}; }
// Reinterprets the bits without converting any number, so the lanes must already hold float
// patterns.
Floats AsFloats(Lanes a) { return {_mm256_castsi256_ps(a.v)}; }
Floats operator-(Floats a, Floats b) { return {_mm256_sub_ps(a.v, b.v)}; }
Floats operator*(Floats a, Floats b) { return {_mm256_mul_ps(a.v, b.v)}; }
Floats operator/(Floats a, Floats b) { return {_mm256_div_ps(a.v, b.v)}; }
// The two halves' floats truncated and packed into 16-bit lanes with signed saturation.
Lanes TruncatePacked(Floats low, Floats high) {
  return {_mm256_packs_epi32(_mm256_cvttps_epi32(low.v), _mm256_cvttps_epi32(high.v))};
}

template <int... kModes>
constexpr AlphaStepKernels StepKernels(std::integer_sequence<int, kModes...>) {
  // The sequence counts from 0 and modes from 1, hence the + 1 below; entry 0 receives no kernel.
  AlphaStepKernels steps{};
  ((steps.by_mode[kModes + 1][0] = blend_lanes::AlphaSteps<Lanes, kModes + 1, false>,
    steps.by_mode[kModes + 1][1] = blend_lanes::AlphaSteps<Lanes, kModes + 1, true>),
   ...);
  return steps;
}
#else
template <int... kModes>
constexpr AlphaStepKernels StepKernels(std::integer_sequence<int, kModes...>) {
  return AlphaStepKernels{};
}
#endif

}  // namespace

// The sequence length makes kBlendPinLight the last mode filled. Constant initialisation means no
// AVX2 code runs at start-up to build the table.
constinit const AlphaStepKernels kAvx2AlphaSteps =
    StepKernels(std::make_integer_sequence<int, kBlendPinLight>());

}  // namespace qv
