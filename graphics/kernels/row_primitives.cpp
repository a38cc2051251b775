// The two sets of row primitives (see row_ops.h for what differs between them and why).
//
// Both are written with SSE2 on 16-byte registers, which every build of the engine requires, and
// reproduce the integer results of the original 8-byte group code exactly: a 16-byte step is two
// 8-byte groups side by side, a last lone group runs through the low half of a register, and the
// bytes or pixel after the groups take the scalar formula. Where a formula is the same for every
// byte (saturated add, minimum, ...), where the groups fall does not matter.
//
// Lane arithmetic is in unsigned 16 bits: each weighted sum used below is at most 255 x 257, so
// none wraps.
#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "graphics/kernels/blend_kernels_avx2.h"
#include "graphics/kernels/blend_tables.h"
#include "graphics/kernels/row_ops.h"

#ifndef __SSE2__
#error "the row primitives need SSE2 (-msse2)"
#endif

namespace qv {
namespace {

enum class RowSet { kMmx, kSse };

// ----- Register helpers.

__m128i Load(const uint8_t* p, size_t bytes) {
  return bytes == 16 ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(p))
                     : _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}

void Store(uint8_t* p, __m128i v, size_t bytes) {
  if (bytes == 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
  } else {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
  }
}

__m128i Lo16(__m128i v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); }
__m128i Hi16(__m128i v) { return _mm_unpackhi_epi8(v, _mm_setzero_si128()); }

// (a x wa + b x wb) >> 8 per 16-bit lane.
__m128i WeightedSum(__m128i a, __m128i wa, __m128i b, __m128i wb) {
  return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a, wa), _mm_mullo_epi16(b, wb)), 8);
}

// The 8-byte groups of [begin, end), two per step where possible, then `rest` for each byte
// (kRestStep 1) or each pixel (kRestStep 4, end - begin a multiple of 4) after the last group.
template <size_t kRestStep = 1, typename Group, typename Rest>
inline void ForGroups(size_t begin, size_t end, Group group, Rest rest) {
  size_t groups_end = begin + ((end - begin) & ~size_t{7});
  size_t i = begin;
  for (; i + 16 <= groups_end; i += 16) group(i, size_t{16});
  if (i < groups_end) {
    group(i, size_t{8});
    i += 8;
  }
  for (; i < end; i += kRestStep) rest(i);
}

template <typename Group, typename Pixel>
inline void ForPixelPairs(size_t begin, size_t end, Group group, Pixel pixel) {
  ForGroups<4>(begin, end, group, pixel);
}

// Leading pixels that the SSE set takes one at a time until the destination address is a
// multiple of 8; returns the offset where its pairs start.
template <typename Pixel>
inline size_t AlignPixels(const uint8_t* dst, size_t len, Pixel pixel) {
  size_t i = 0;
  while (i + 4 <= len && (reinterpret_cast<uintptr_t>(dst + i) & 7) != 0) {
    pixel(i);
    i += 4;
  }
  return i;
}

size_t WholePixels(size_t len) { return len & ~size_t{3}; }

uint8_t Byte(int x) { return static_cast<uint8_t>(x); }

// ----- Slots 0 to 3.

void Zero(void* dst, size_t len) { std::memset(dst, 0, len); }
void FillByte(void* dst, size_t len, uint8_t value) { std::memset(dst, value, len); }
void Fill32(void* dst, size_t len, uint32_t value) {
  auto* out = static_cast<uint8_t*>(dst);
  for (size_t i = 0; i + 4 <= len; i += 4) std::memcpy(out + i, &value, 4);
}
void Copy(void* dst, const void* src, size_t len) { std::memcpy(dst, src, len); }

// ----- Slots 4 and 8: out = a + ((b - a) x op >> 8).

template <RowSet kSet, bool kAlignFirst>
void MixBytes(uint8_t* out, const uint8_t* a, const uint8_t* b, int32_t op, size_t len) {
  auto scalar = [=](size_t i) { out[i] = Byte(a[i] + (((b[i] - a[i]) * op) >> 8)); };
  size_t begin = 0;
  if (kAlignFirst) {
    while (begin < len && (reinterpret_cast<uintptr_t>(out + begin) & 7) != 0) scalar(begin++);
  }
  // a x (256 - op) + b x op is 256 a + (b - a) x op, so the shift floors the same value.
  const __m128i wa = _mm_set1_epi16(static_cast<int16_t>(256 - op));
  const __m128i wb = _mm_set1_epi16(static_cast<int16_t>(op));
  const __m128i low7 = _mm_set1_epi8(0x7F);
  ForGroups(
      begin, len,
      [&](size_t i, size_t n) {
        __m128i va = Load(a + i, n);
        __m128i vb = Load(b + i, n);
        __m128i r;
        if (op == 128) {
          if (kSet == RowSet::kMmx) {
            r = _mm_add_epi8(_mm_and_si128(_mm_srli_epi16(va, 1), low7),
                             _mm_and_si128(_mm_srli_epi16(vb, 1), low7));
          } else {
            r = _mm_avg_epu8(va, vb);
          }
        } else {
          r = _mm_packus_epi16(WeightedSum(Lo16(va), wa, Lo16(vb), wb),
                               WeightedSum(Hi16(va), wa, Hi16(vb), wb));
        }
        Store(out + i, r, n);
      },
      scalar);
}

template <RowSet kSet>
void BlendOpacity(uint8_t* dst, const uint8_t* src, int32_t op, size_t len) {
  MixBytes<kSet, kSet == RowSet::kSse>(dst, dst, src, op, len);
}

template <RowSet kSet>
void Mix(uint8_t* out, const uint8_t* a, const uint8_t* b, int32_t op, size_t len) {
  MixBytes<kSet, false>(out, a, b, op, len);
}

// ----- Slots 5, 6 and 26: alpha blends.

// A single pixel: B, G, R move toward the source by weight w (1..256); alpha stays.
void BlendPixel(uint8_t* d, const uint8_t* s, int w) {
  for (int c = 0; c < 3; ++c) d[c] = Byte(d[c] + (((s[c] - d[c]) * w) >> 8));
}

// The pixel code below splits a register of four pixels into its even and odd bytes, each in a
// 16-bit lane; both bytes of a lane belong to the same pixel, so one weight per pixel serves both
// halves without unpacking. Lanes holding the byte in their high half feed _mm_mulhi_epu16:
// with a weight w of 0..256, mulhi(x << 8, w) is (x x w) >> 8.
__m128i EvenHigh(__m128i v) { return _mm_slli_epi16(v, 8); }
__m128i OddHigh(__m128i v) {
  return _mm_and_si128(v, _mm_set1_epi16(static_cast<int16_t>(0xFF00)));
}
__m128i EvenLow(__m128i v) { return _mm_and_si128(v, _mm_set1_epi16(0x00FF)); }
__m128i OddLow(__m128i v) { return _mm_srli_epi16(v, 8); }
// Even results in the low bytes of their lanes, odd results likewise, back to one register.
__m128i JoinLow(__m128i even, __m128i odd) { return _mm_or_si128(even, _mm_slli_epi16(odd, 8)); }

// Each pixel's alpha in both 16-bit lanes of its 32 bits (its red-alpha lane copied over the
// blue-green one, then shifted down).
__m128i PixelAlpha(__m128i px) {
  return _mm_srli_epi16(_mm_shufflehi_epi16(_mm_shufflelo_epi16(px, 0xF5), 0xF5), 8);
}

// Paired pixels: all four bytes move toward the source with the weights of each pixel's alpha
// a (0..255, as PixelAlpha lays it out): d x (256 - a) and s x (a + 1).
template <RowSet kSet>
__m128i BlendPairs(__m128i d, __m128i s, __m128i a) {
  __m128i ws = _mm_add_epi16(a, _mm_set1_epi16(1));
  __m128i wd = _mm_sub_epi16(_mm_set1_epi16(256), a);
  if (kSet == RowSet::kMmx) {
    // (d x wd + s x ws) >> 8; the sum stays below 65536.
    __m128i even = _mm_add_epi16(_mm_mullo_epi16(EvenLow(d), wd), _mm_mullo_epi16(EvenLow(s), ws));
    __m128i odd = _mm_add_epi16(_mm_mullo_epi16(OddLow(d), wd), _mm_mullo_epi16(OddLow(s), ws));
    return _mm_or_si128(_mm_srli_epi16(even, 8), OddHigh(odd));
  }
  // (d x wd >> 8) + (s x ws >> 8).
  __m128i even = _mm_add_epi16(_mm_mulhi_epu16(EvenHigh(d), wd), _mm_mulhi_epu16(EvenHigh(s), ws));
  __m128i odd = _mm_add_epi16(_mm_mulhi_epu16(OddHigh(d), wd), _mm_mulhi_epu16(OddHigh(s), ws));
  return JoinLow(even, odd);
}

// For eight pixels in two registers: bit p set when pixel p is opaque, bit p + 8 when it is empty.
// Each packing step keeps the high byte of every 16-bit lane, which holds the alpha's mark.
int OpaqueAndEmptyMarks(__m128i s0, __m128i s1) {
  const __m128i ones = _mm_set1_epi8(-1);
  const __m128i zero = _mm_setzero_si128();
  __m128i opaque = _mm_packs_epi16(_mm_cmpeq_epi8(s0, ones), _mm_cmpeq_epi8(s1, ones));
  __m128i empty = _mm_packs_epi16(_mm_cmpeq_epi8(s0, zero), _mm_cmpeq_epi8(s1, zero));
  return _mm_movemask_epi8(_mm_packs_epi16(opaque, empty));
}

template <RowSet kSet>
void AlphaBlend(uint8_t* dst, const uint8_t* src, size_t len) {
  len = WholePixels(len);
  auto pixel = [=](size_t i) { BlendPixel(dst + i, src + i, src[i + 3] + 1); };
  size_t i = kSet == RowSet::kSse ? AlignPixels(dst, len, pixel) : 0;
  const size_t pairs_end = i + ((len - i) & ~size_t{7});
  auto blend = [&](size_t at, __m128i s, size_t n) {
    Store(dst + at, BlendPairs<kSet>(Load(dst + at, n), s, PixelAlpha(s)), n);
  };
  // Where the processor has AVX2 the SSE set's pairs go eight at a time through its kernel, the
  // same arithmetic in wider registers; the steps below take what it leaves.
  if (kSet == RowSet::kSse && gCpuFeatures.avx2 && kAvx2AlphaSteps.normal_pairs)
    i += kAvx2AlphaSteps.normal_pairs(dst + i, src + i, 0, pairs_end - i);
  // Eight pixels a step. Alpha 255 gives the source and alpha 0 the destination in both sets'
  // pair formulas, so runs of opaque or empty pixels are copied or skipped whole.
  for (; i + 32 <= pairs_end; i += 32) {
    __m128i s0 = Load(src + i, 16);
    __m128i s1 = Load(src + i + 16, 16);
    int marks = OpaqueAndEmptyMarks(s0, s1);
    if (marks == 0x00FF) {
      Store(dst + i, s0, 16);
      Store(dst + i + 16, s1, 16);
      continue;
    }
    if (marks == 0xFF00) continue;
    blend(i, s0, 16);
    blend(i + 16, s1, 16);
  }
  ForPixelPairs(
      i, len, [&](size_t at, size_t n) { blend(at, Load(src + at, n), n); }, pixel);
}

// On zeros the destination's term of every formula vanishes: paired pixels get all four bytes
// (s x (a + 1)) >> 8, single ones their colours so and alpha 0.
template <RowSet kSet>
void AlphaBlendOntoZero(uint8_t* dst, const uint8_t* src, size_t len) {
  len = WholePixels(len);
  auto pixel = [=](size_t i) {
    const int w = src[i + 3] + 1;
    for (int c = 0; c < 3; ++c) dst[i + c] = Byte((src[i + c] * w) >> 8);
    dst[i + 3] = 0;
  };
  size_t begin = kSet == RowSet::kSse ? AlignPixels(dst, len, pixel) : 0;
  if (kSet == RowSet::kSse && gCpuFeatures.avx2 && kAvx2AlphaSteps.normal_pairs_onto_zero) {
    const size_t pairs_end = begin + ((len - begin) & ~size_t{7});
    begin += kAvx2AlphaSteps.normal_pairs_onto_zero(dst + begin, src + begin, 0, pairs_end - begin);
  }
  const __m128i one = _mm_set1_epi16(1);
  ForPixelPairs(
      begin, len,
      [&](size_t i, size_t n) {
        const __m128i s = Load(src + i, n);
        const __m128i w = _mm_add_epi16(PixelAlpha(s), one);
        Store(dst + i, JoinLow(_mm_mulhi_epu16(EvenHigh(s), w), _mm_mulhi_epu16(OddHigh(s), w)), n);
      },
      pixel);
}

template <RowSet kSet>
void AlphaBlendOpacity(uint8_t* dst, const uint8_t* src, int32_t op, size_t len) {
  len = WholePixels(len);
  auto scaled_alpha = [=](size_t i) { return (src[i + 3] * op) >> 8; };
  auto pixel = [=](size_t i) {
    int a = scaled_alpha(i);
    if (kSet == RowSet::kSse) {
      BlendPixel(dst + i, src + i, a + 1);
    } else {
      uint8_t* d = dst + i;
      const uint8_t* s = src + i;
      for (int c = 0; c < 3; ++c) d[c] = Byte(((d[c] * (256 - a)) >> 8) + ((s[c] * (a + 1)) >> 8));
    }
  };
  size_t begin = kSet == RowSet::kSse ? AlignPixels(dst, len, pixel) : 0;
  const __m128i opv = _mm_set1_epi16(static_cast<int16_t>(op));
  ForPixelPairs(
      begin, len,
      [&](size_t i, size_t n) {
        __m128i s = Load(src + i, n);
        __m128i a = _mm_srli_epi16(_mm_mullo_epi16(PixelAlpha(s), opv), 8);
        Store(dst + i, BlendPairs<kSet>(Load(dst + i, n), s, a), n);
      },
      pixel);
}

// ----- Slot 7: mask blend.

// The rule-table formula on count bytes at p (a pixel's colours, or single bytes).
void RuleBlend(uint8_t* d, const uint8_t* s, int w, int count) {
  if (w <= 1) return;
  for (int c = 0; c < count; ++c) d[c] = Byte(d[c] - (((d[c] - s[c]) * w) >> 8));
}

void MaskBlendByRule(uint8_t* dst, const uint8_t* src, const uint8_t* mask, size_t len) {
  for (size_t i = 0; i < len; i += 4) RuleBlend(dst + i, src + i, RuleTable[mask[i]], 3);
}

template <RowSet kSet>
void MaskBlend(uint8_t* dst, const uint8_t* src, const uint8_t* mask, int32_t mask_opacity,
               int32_t softness, size_t len) {
  len = WholePixels(len);
  if (kSet == RowSet::kMmx || softness == 256) {
    MaskBlendByRule(dst, src, mask, len);
    return;
  }
  // The SSE set derives a weight for every byte from the mask byte of its own lane.
  int64_t half = softness >> 1;
  int64_t base = int64_t{mask_opacity} * (1 + half) - int64_t{128} * softness;
  ForGroups(
      0, len,
      [&](size_t i, size_t n) {
        for (size_t k = i; k < i + n; ++k) {
          int64_t x = mask[k] * half + base;
          int w = static_cast<int>(x < 0 ? 0 : (x > 255 ? 255 : x)) + 1;
          dst[k] = Byte(dst[k] + ((src[k] * w) >> 8) - ((dst[k] * w) >> 8));
        }
      },
      [&](size_t k) { RuleBlend(dst + k, src + k, RuleTable[mask[k]], 1); });
}

// ----- Slots 9 to 20: byte-wise modes.

// A formula that is the same for every byte, as a register step and a scalar twin.
template <typename Vec, typename Scalar>
inline void PerByte(uint8_t* dst, const uint8_t* src, size_t len, Vec vec, Scalar scalar) {
  ForGroups(
      0, len,
      [&](size_t i, size_t n) { Store(dst + i, vec(Load(dst + i, n), Load(src + i, n)), n); },
      [&](size_t i) { dst[i] = scalar(dst[i], src[i]); });
}

void AddSat(uint8_t* dst, const uint8_t* src, size_t len) {
  PerByte(
      dst, src, len, [](__m128i d, __m128i s) { return _mm_adds_epu8(d, s); },
      [](int d, int s) { return Byte(d + s > 255 ? 255 : d + s); });
}

void AddOpacity(uint8_t* dst, const uint8_t* src, int32_t op, size_t len) {
  const __m128i opv = _mm_set1_epi16(static_cast<int16_t>(op));
  ForGroups(
      0, len,
      [&](size_t i, size_t n) {
        __m128i s = Load(src + i, n);
        __m128i add = _mm_packus_epi16(_mm_srli_epi16(_mm_mullo_epi16(Lo16(s), opv), 8),
                                       _mm_srli_epi16(_mm_mullo_epi16(Hi16(s), opv), 8));
        Store(dst + i, _mm_adds_epu8(Load(dst + i, n), add), n);
      },
      [&](size_t i) {
        int d = dst[i];
        int sum = d + src[i] > 255 ? 255 : d + src[i];
        dst[i] = Byte(d + (((sum - d) * op) >> 8));
      });
}

// B, G, R gain min(s, 255 - d) x w >> 8 with the pixel's weight w; alpha stays. weight16 turns
// the lanes of PixelAlpha into weights.
template <typename Weight16, typename Weight>
inline void AddWeighted(uint8_t* dst, const uint8_t* src, size_t len, Weight16 weight16,
                        Weight weight) {
  len = WholePixels(len);
  const __m128i alpha_bytes = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
  ForPixelPairs(
      0, len,
      [&](size_t i, size_t n) {
        __m128i s = Load(src + i, n);
        __m128i d = Load(dst + i, n);
        __m128i room = _mm_min_epu8(s, _mm_xor_si128(d, _mm_set1_epi8(-1)));
        __m128i w = weight16(PixelAlpha(s));
        __m128i add =
            JoinLow(_mm_mulhi_epu16(EvenHigh(room), w), _mm_mulhi_epu16(OddHigh(room), w));
        add = _mm_andnot_si128(alpha_bytes, add);
        Store(dst + i, _mm_add_epi8(d, add), n);
      },
      [&](size_t i) {
        int w = weight(src[i + 3]);
        for (int c = 0; c < 3; ++c) {
          int d = dst[i + c];
          int room = src[i + c] < 255 - d ? src[i + c] : 255 - d;
          dst[i + c] = Byte(d + ((room * w) >> 8));
        }
      });
}

void AddAlpha(uint8_t* dst, const uint8_t* src, int32_t, size_t len) {
  const __m128i one = _mm_set1_epi16(1);
  AddWeighted(
      dst, src, len, [&](__m128i a) { return _mm_add_epi16(a, one); }, [](int a) { return a + 1; });
}

void AddAlphaOpacity(uint8_t* dst, const uint8_t* src, int32_t op, size_t len) {
  const __m128i one = _mm_set1_epi16(1);
  const __m128i opv = _mm_set1_epi16(static_cast<int16_t>(op));
  // At op 256 the lane product 256 x 256 would wrap; the weight is then simply alpha + 1.
  if (op == 256) return AddAlpha(dst, src, op, len);
  AddWeighted(
      dst, src, len,
      [&](__m128i a) { return _mm_srli_epi16(_mm_mullo_epi16(_mm_add_epi16(a, one), opv), 8); },
      [=](int a) { return ((a + 1) * op) >> 8; });
}

void Subtract(uint8_t* dst, const uint8_t* src, size_t len) {
  PerByte(
      dst, src, len, [](__m128i d, __m128i s) { return _mm_subs_epu8(s, d); },
      [](int d, int s) { return Byte(s > d ? s - d : 0); });
}

// (d x (s + 1)) >> 8 per 16-bit lane.
__m128i MulShift16(__m128i d, __m128i s) {
  return _mm_srli_epi16(_mm_mullo_epi16(d, _mm_add_epi16(s, _mm_set1_epi16(1))), 8);
}

void Multiply(uint8_t* dst, const uint8_t* src, size_t len) {
  size_t whole = WholePixels(len);
  PerByte(
      dst, src, whole,
      [](__m128i d, __m128i s) {
        return _mm_packus_epi16(MulShift16(Lo16(d), Lo16(s)), MulShift16(Hi16(d), Hi16(s)));
      },
      [](int d, int s) { return Byte((d * (s + 1)) >> 8); });
  for (size_t i = whole; i < len; ++i) dst[i] = MulTable[src[i]][dst[i]];
}

void Screen(uint8_t* dst, const uint8_t* src, size_t len) {
  auto screen16 = [](__m128i d, __m128i s) {
    return _mm_sub_epi16(_mm_add_epi16(d, s), MulShift16(d, s));
  };
  ForGroups(
      0, len,
      [&](size_t i, size_t n) {
        __m128i d = Load(dst + i, n);
        __m128i s = Load(src + i, n);
        Store(dst + i, _mm_packus_epi16(screen16(Lo16(d), Lo16(s)), screen16(Hi16(d), Hi16(s))), n);
      },
      [&](size_t i) { dst[i] = ScreenTable[src[i]][dst[i]]; });
}

void ScreenOpacity(uint8_t* dst, const uint8_t* src, int32_t op, size_t len) {
  for (size_t i = 0; i < len; ++i) {
    int d = dst[i];
    dst[i] = Byte(d + (((ScreenTable[src[i]][d] - d) * op) >> 8));
  }
}

void Lighten(uint8_t* dst, const uint8_t* src, size_t len) {
  PerByte(
      dst, src, len, [](__m128i d, __m128i s) { return _mm_max_epu8(d, s); },
      [](int d, int s) { return Byte(d > s ? d : s); });
}

void Darken(uint8_t* dst, const uint8_t* src, size_t len) {
  PerByte(
      dst, src, len, [](__m128i d, __m128i s) { return _mm_min_epu8(d, s); },
      [](int d, int s) { return Byte(d < s ? d : s); });
}

void LinearBurn(uint8_t* dst, const uint8_t* src, size_t len) {
  // d - (255 - s), floored at 0.
  PerByte(
      dst, src, len,
      [](__m128i d, __m128i s) { return _mm_subs_epu8(d, _mm_xor_si128(s, _mm_set1_epi8(-1))); },
      [](int d, int s) { return Byte(d + s > 255 ? d + s - 255 : 0); });
}

void LinearLight(uint8_t* dst, const uint8_t* src, size_t len) {
  auto light16 = [](__m128i d, __m128i s) {
    return _mm_subs_epu16(_mm_add_epi16(d, _mm_add_epi16(s, s)), _mm_set1_epi16(256));
  };
  PerByte(
      dst, src, len,
      [&](__m128i d, __m128i s) {
        return _mm_packus_epi16(light16(Lo16(d), Lo16(s)), light16(Hi16(d), Hi16(s)));
      },
      [](int d, int s) {
        int x = d + 2 * s - 256;
        return Byte(x < 0 ? 0 : (x > 255 ? 255 : x));
      });
}

// ----- Slot 21: 2x2 box average.

template <RowSet kSet>
void Halve(uint8_t* dst, const uint8_t* src, ptrdiff_t src_stride, size_t count) {
  const uint8_t* below = src + src_stride * 4;
  for (size_t i = 0; i < count; ++i) {
    for (size_t c = 0; c < 4; ++c) {
      int p00 = src[8 * i + c], p01 = src[8 * i + 4 + c];
      int p10 = below[8 * i + c], p11 = below[8 * i + 4 + c];
      if (kSet == RowSet::kMmx) {
        dst[4 * i + c] = Byte((p00 + p01 + p10 + p11) >> 2);
      } else {
        int left = (p00 + p10 + 1) >> 1;
        int right = (p01 + p11 + 1) >> 1;
        dst[4 * i + c] = Byte((left + right + 1) >> 1);
      }
    }
  }
}

// ----- Slots 22 to 25: "over" onto a destination with its own alpha.

void CompositePixel(uint8_t* d, const uint8_t* s) {
  int da = d[3];
  int sa = s[3];
  int new_alpha = da + sa - MulTable[da][sa];
  int w = DivTable[new_alpha][sa];
  for (int c = 0; c < 3; ++c) d[c] = Byte(d[c] + (((s[c] - d[c]) * w) >> 8));
  d[3] = Byte(new_alpha);
}

uint8_t FadedAlpha(int da, int32_t f) { return Byte((da * f) >> 8); }

void Composite(uint8_t* dst, const uint8_t* src, size_t len) {
  len = WholePixels(len);
  for (size_t i = 0; i < len; i += 4) CompositePixel(dst + i, src + i);
}

void CompositeOpacity(uint8_t* dst, const uint8_t* src, int32_t op, size_t len) {
  len = WholePixels(len);
  for (size_t i = 0; i < len; i += 4) {
    uint8_t* d = dst + i;
    const uint8_t* s = src + i;
    int da = d[3];
    int sa = s[3];
    int new_alpha = Byte(da + (((sa - MulTable[da][sa]) * op) >> 8));
    int64_t w = int64_t{DivTable[new_alpha][sa]} * op;
    for (int c = 0; c < 3; ++c) d[c] = Byte(d[c] + (((s[c] - d[c]) * w) >> 16));
    d[3] = Byte(new_alpha);
  }
}

void CompositeFadeDest(uint8_t* dst, const uint8_t* src, int32_t f, size_t len) {
  len = WholePixels(len);
  for (size_t i = 0; i < len; i += 4) {
    dst[i + 3] = FadedAlpha(dst[i + 3], f);
    CompositePixel(dst + i, src + i);
  }
}

void CompositeFadeDestOpacity(uint8_t* dst, const uint8_t* src, int32_t f, int32_t op, size_t len) {
  len = WholePixels(len);
  for (size_t i = 0; i < len; i += 4) {
    uint8_t* d = dst + i;
    const uint8_t* s = src + i;
    int da = FadedAlpha(d[3], f);
    int sa = s[3];
    int t = ((sa + 1) * da) >> 8;
    int new_alpha = Byte(da + (((sa - t) * op) >> 8));
    for (int c = 0; c < 3; ++c) {
      int moved = ((s[c] - d[c]) * op) >> 8;
      d[c] = Byte(d[c] + moved * sa / (new_alpha + 1));
    }
    d[3] = Byte(new_alpha);
  }
}

template <RowSet kSet>
constexpr RowOps MakeRowOps() {
  return RowOps{
      Zero,
      FillByte,
      Fill32,
      Copy,
      BlendOpacity<kSet>,
      AlphaBlend<kSet>,
      AlphaBlendOpacity<kSet>,
      MaskBlend<kSet>,
      Mix<kSet>,
      AddSat,
      AddOpacity,
      AddAlpha,
      AddAlphaOpacity,
      Subtract,
      Multiply,
      Screen,
      ScreenOpacity,
      Lighten,
      Darken,
      LinearBurn,
      LinearLight,
      Halve<kSet>,
      Composite,
      CompositeOpacity,
      CompositeFadeDest,
      CompositeFadeDestOpacity,
      AlphaBlendOntoZero<kSet>,
  };
}

}  // namespace

const RowOps kRowOpsMmx = MakeRowOps<RowSet::kMmx>();
const RowOps kRowOpsSse = MakeRowOps<RowSet::kSse>();

}  // namespace qv
