// Built with -mavx2 (and nothing else is): its code runs only once the processor is known to have
// AVX2. So that the linker can never keep an AVX2 copy of a function other files share, everything
// here is its own (the anonymous namespace, the lane type) and it calls no inline function of a
// header beyond the intrinsics.
#include "graphics/kernels/blend_kernels_avx2.h"

#include <utility>

#if defined(__AVX2__)
#include <immintrin.h>

#include "graphics/kernels/blend_lanes.h"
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
Lanes AndNot(Lanes a, Lanes b) { return {_mm256_andnot_si256(a.v, b.v)}; }
Lanes Min(Lanes a, Lanes b) { return {_mm256_min_epi16(a.v, b.v)}; }
Lanes Max(Lanes a, Lanes b) { return {_mm256_max_epi16(a.v, b.v)}; }
Lanes Greater(Lanes a, Lanes b) { return {_mm256_cmpgt_epi16(a.v, b.v)}; }
Lanes Equal(Lanes a, Lanes b) { return {_mm256_cmpeq_epi16(a.v, b.v)}; }
Lanes SubSatU(Lanes a, Lanes b) { return {_mm256_subs_epu16(a.v, b.v)}; }
Lanes MulLo(Lanes a, Lanes b) { return {_mm256_mullo_epi16(a.v, b.v)}; }
Lanes MulHi(Lanes a, Lanes b) { return {_mm256_mulhi_epi16(a.v, b.v)}; }
Lanes MulHiU(Lanes a, Lanes b) { return {_mm256_mulhi_epu16(a.v, b.v)}; }
template <int kBits>
Lanes Srl(Lanes a) {
  return {_mm256_srli_epi16(a.v, kBits)};
}
template <int kBits>
Lanes Sll(Lanes a) {
  return {_mm256_slli_epi16(a.v, kBits)};
}
Lanes UnpackLo16(Lanes a, Lanes b) { return {_mm256_unpacklo_epi16(a.v, b.v)}; }
Lanes UnpackHi16(Lanes a, Lanes b) { return {_mm256_unpackhi_epi16(a.v, b.v)}; }
Lanes UnpackLo8(Lanes a, Lanes b) { return {_mm256_unpacklo_epi8(a.v, b.v)}; }
Lanes UnpackHi8(Lanes a, Lanes b) { return {_mm256_unpackhi_epi8(a.v, b.v)}; }
Lanes PackUS16(Lanes a, Lanes b) { return {_mm256_packus_epi16(a.v, b.v)}; }
Floats AsFloats(Lanes a) { return {_mm256_castsi256_ps(a.v)}; }
Floats operator-(Floats a, Floats b) { return {_mm256_sub_ps(a.v, b.v)}; }
Floats operator*(Floats a, Floats b) { return {_mm256_mul_ps(a.v, b.v)}; }
Floats operator/(Floats a, Floats b) { return {_mm256_div_ps(a.v, b.v)}; }
// The two halves' floats truncated and packed into 16-bit lanes with signed saturation.
Lanes TruncatePacked(Floats low, Floats high) {
  return {_mm256_packs_epi32(_mm256_cvttps_epi32(low.v), _mm256_cvttps_epi32(high.v))};
}

// The normal alpha blend's paired pixels, as the SSE row set's BlendPairs does them lane for lane:
// each byte in the high half of a 16-bit lane, so that the high half of its product by a weight
// 0..256 is (x x w) >> 8. Runs of eight opaque pixels are copied and runs of eight empty ones
// skipped: both come out of the formula unchanged. kOntoZero: the destination is taken as zeros,
// not read (an empty run then writes zeros).
template <bool kOntoZero>
size_t NormalAlphaPairs(uint8_t* dst, const uint8_t* src, int32_t, size_t len) {
  // Each pixel's alpha into the low byte of both of its 16-bit lanes, zero above.
  const __m256i alpha_of =
      _mm256_setr_epi8(3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1, 3, -1, 3, -1, 7,
                       -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1);
  const __m256i alpha_bytes = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
  const __m256i high_bytes = _mm256_set1_epi16(static_cast<int16_t>(0xFF00));
  const __m256i one = _mm256_set1_epi16(1), full = _mm256_set1_epi16(256);
  size_t i = 0;
  for (; i + 32 <= len; i += 32) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    auto* out = reinterpret_cast<__m256i*>(dst + i);
    if (_mm256_testz_si256(s, alpha_bytes)) {
      if (kOntoZero) _mm256_storeu_si256(out, _mm256_setzero_si256());
      continue;
    }
    if (_mm256_testc_si256(s, alpha_bytes)) {
      _mm256_storeu_si256(out, s);
      continue;
    }
    const __m256i a = _mm256_shuffle_epi8(s, alpha_of);
    const __m256i ws = _mm256_add_epi16(a, one);
    __m256i even = _mm256_mulhi_epu16(_mm256_slli_epi16(s, 8), ws);
    __m256i odd = _mm256_mulhi_epu16(_mm256_and_si256(s, high_bytes), ws);
    if (!kOntoZero) {
      const __m256i d = _mm256_loadu_si256(out);
      const __m256i wd = _mm256_sub_epi16(full, a);
      even = _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_slli_epi16(d, 8), wd), even);
      odd = _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_and_si256(d, high_bytes), wd), odd);
    }
    _mm256_storeu_si256(out, _mm256_or_si256(even, _mm256_slli_epi16(odd, 8)));
  }
  return i;
}

template <int... kModes>
constexpr AlphaStepKernels StepKernels(std::integer_sequence<int, kModes...>) {
  AlphaStepKernels steps{};
  steps.normal_pairs = NormalAlphaPairs<false>;
  steps.normal_pairs_onto_zero = NormalAlphaPairs<true>;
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

constinit const AlphaStepKernels kAvx2AlphaSteps =
    StepKernels(std::make_integer_sequence<int, kBlendPinLight>());

}  // namespace qv
