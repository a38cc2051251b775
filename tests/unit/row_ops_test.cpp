// Both sets of row primitives against a plain byte-by-byte reference of their rules, over random
// rows of many lengths and alignments, every opacity class and the rounding corners; plus a few
// hand-computed values that pin the rules themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "foundation/settings.h"
#include "graphics/kernels/blend_kernels.h"
#include "graphics/kernels/blend_tables.h"
#include "graphics/kernels/cpu_features.h"
#include "graphics/kernels/row_ops.h"

namespace qv {
namespace {

// ----- The reference: every rule written out for one byte or pixel at a time.

uint8_t B(int x) { return static_cast<uint8_t>(x); }
int Clamp(int x) { return x < 0 ? 0 : (x > 255 ? 255 : x); }
// Exact division, rounded down: 255 * 255 gives 255 here, where a shift by 8 would give 254.
// Several slots use one form in their groups and the other in the remainder.
int MulDiv255(int a, int b) { return a * b / 255; }
// White stays white: s = 255 and d = 100 give 255 + 100 - 100 = 255.
int Screen(int s, int d) { return s + d - MulDiv255(s, d); }
bool Aligned8(const uint8_t* p) { return reinterpret_cast<uintptr_t>(p) % 8 == 0; }

// One call's arguments; the pointers are borrowed and len counts bytes. Which of op, f,
// mask_opacity and softness matter depends on the slot. Opacities and fades run from 0 to 256,
// with 256 meaning full strength.
struct Row {
  uint8_t* dst;
  const uint8_t* src;
  const uint8_t* mask;
  int op;
  int f;
  int mask_opacity;
  int softness;
  size_t len;
};

// Splits the row into single bytes up to an 8-byte boundary of the output (SSE with align_first
// only), whole groups of eight, and a tail. Slot 4 passes the same row as out and a, which works
// because each byte is read before it is written.
void RefBlendOpacity(bool sse, bool align_first, uint8_t* out, const uint8_t* a, const uint8_t* b,
                     int op, size_t len) {
  // The shift rounds down, also for negative differences: going from 1 to 0 with op 1 gives 1 +
  // (-1 >> 8) = 0, a full step.
  auto scalar = [&](size_t i) { out[i] = B(a[i] + (((b[i] - a[i]) * op) >> 8)); };
  size_t i = 0;
  if (sse && align_first) {
    for (; i < len && !Aligned8(out + i); ++i) scalar(i);
  }
  size_t groups_end = i + (len - i) / 8 * 8;
  for (; i < groups_end; ++i) {
    int d = a[i], s = b[i];
    if (op < 128) {
      out[i] = B(d + (((s - d) * op) >> 8));
    } else if (op > 128) {
      // This form, which starts from the source, rounds to the same result as the one above: d =
      // 0, s = 255 and op = 200 give 199 either way.
      out[i] = B(s + (((d - s) * (256 - op)) >> 8));
    } else {
      // At exactly half the sets differ. For 255 and 255 MMX halves each first and gives 127 + 127
      // = 254, while SSE gives 255. For 0 and 255 MMX gives 127 and SSE rounds up to 128; the
      // scalar step gives 127.
      out[i] = B(sse ? (d + s + 1) >> 1 : (d >> 1) + (s >> 1));
    }
  }
  for (; i < len; ++i) scalar(i);
}

// Alpha blends: `alpha` turns a source alpha into the blend's alpha a, `pixel` blends a single
// pixel, and paired pixels take their set's formula on all four bytes.
void RefAlphaBlendRow(bool sse, uint8_t* d, const uint8_t* s, size_t len,
                      const std::function<int(int)>& alpha,
                      const std::function<void(uint8_t*, const uint8_t*, int)>& pixel) {
  // Bytes of an incomplete last pixel are left untouched.
  len &= ~size_t{3};
  size_t i = 0;
  if (sse) {
    // Moves on by whole pixels, so a destination at an odd address never reaches the boundary and
    // the whole row is blended pixel by pixel.
    for (; i + 4 <= len && !Aligned8(d + i); i += 4) pixel(d + i, s + i, alpha(s[i + 3]));
  }
  size_t pairs_end = i + (len - i) / 8 * 8;
  for (; i < pairs_end; i += 4) {
    int a = alpha(s[i + 3]);
    for (int c = 0; c < 4; ++c) {
      int dc = d[i + c], sc = s[i + c];
      // The destination's alpha byte is blended too, unlike in single pixels. SSE shifts each
      // product before adding, MMX adds first: for 100 over 100 with a = 100, SSE gives 60 + 39 =
      // 99 and MMX 25700 >> 8 = 100. The weights add up to 257, yet 255 * 257 >> 8 is still 255.
      d[i + c] = B(sse ? ((dc * (256 - a)) >> 8) + ((sc * (a + 1)) >> 8)
                       : (dc * (256 - a) + sc * (a + 1)) >> 8);
    }
  }
  for (; i < len; i += 4) pixel(d + i, s + i, alpha(s[i + 3]));
}

// Alpha stays as it is. A weight of 256 copies the source colour exactly, while a weight of 1 can
// still lower a byte by one, as -255 >> 8 is -1.
void MoveColours(uint8_t* d, const uint8_t* s, int w) {
  for (int c = 0; c < 3; ++c) d[c] = B(d[c] + (((s[c] - d[c]) * w) >> 8));
}

// Two rules in one slot: a weight looked up in RuleTable by mask byte, or, for SSE with a softness
// other than 256, a weight calculated for each byte.
void RefMaskBlend(bool sse, const Row& r) {
  size_t len = r.len & ~size_t{3};
  auto table = [&](size_t i, int count) {
    int w = RuleTable[r.mask[i]];
    // Weights of 1 and below, negative ones included, leave the bytes alone. Above that the
    // subtracting form rounds towards the source: d = 0, s = 255 and w = 2 give 2, where
    // MoveColours would give 1.
    if (w <= 1) return;
    for (int c = 0; c < count; ++c)
      r.dst[i + c] = B(r.dst[i + c] - (((r.dst[i + c] - r.src[i + c]) * w) >> 8));
  };
  if (!sse || r.softness == 256) {
    // The first mask byte of each pixel weighs its three colours, and the alpha is kept.
    for (size_t i = 0; i < len; i += 4) table(i, 3);
    return;
  }
  size_t groups_end = len / 8 * 8;
  for (size_t i = 0; i < groups_end; ++i) {
    // With mask 128, mask_opacity 128 and softness 100 this is 6400 + 6528 - 12800 = 128, so w
    // becomes 129. Clamping before the + 1 keeps w between 1 and 256, and 256 yields the source
    // exactly.
    int64_t x = int64_t{r.mask[i]} * (r.softness >> 1) +
                int64_t{r.mask_opacity} * (1 + (r.softness >> 1)) - 128 * int64_t{r.softness};
    int w = static_cast<int>(x < 0 ? 0 : (x > 255 ? 255 : x)) + 1;
    int d = r.dst[i], s = r.src[i];
    r.dst[i] = B(d + ((s * w) >> 8) - ((d * w) >> 8));
  }
  // The four bytes left over go back to the table, each with its own mask byte, so here the alpha
  // can change as well.
  for (size_t i = groups_end; i < len; ++i) table(i, 1);
}

// Slots whose groups and remainder differ: `group` for bytes of whole 8-byte groups.
void RefGrouped(const Row& r, const std::function<int(int, int)>& group,
                const std::function<int(int, int)>& rest) {
  // Groups are counted from the start of the row whatever its alignment: a 12-byte row has 8 group
  // bytes and 4 of the remainder.
  size_t groups_end = r.len / 8 * 8;
  for (size_t i = 0; i < r.len; ++i) {
    r.dst[i] = B(i < groups_end ? group(r.src[i], r.dst[i]) : rest(r.src[i], r.dst[i]));
  }
}

void RefEachByte(const Row& r, const std::function<int(int, int)>& f) { RefGrouped(r, f, f); }

void RefAddAlpha(const Row& r, bool with_opacity) {
  for (size_t i = 0; i + 4 <= r.len; i += 4) {
    int a = r.src[i + 3];
    int w = with_opacity ? ((a + 1) * r.op) >> 8 : a + 1;
    for (int c = 0; c < 3; ++c) {
      int d = r.dst[i + c], s = r.src[i + c];
      // Limiting s to the room left below 255 before weighting means the sum cannot overflow: d =
      // 100, s = 200 and full alpha add 155 and reach 255. With op = 128 the weight is 128 and the
      // result 100 + 77 = 177.
      r.dst[i + c] = B(d + ((std::min(s, 255 - d) * w) >> 8));
    }
  }
}

void RefComposite(uint8_t* d, const uint8_t* s) {
  int da = d[3], sa = s[3];
  int na = da + sa - MulDiv255(da, sa);
  // The source's share of the combined alpha; the test for 0 avoids dividing by it when both
  // pixels are transparent. Alphas of 128 and 128 give na = 192 and w = 170. Over a transparent
  // destination na equals sa, so w is 256 and the colours are copied.
  int w = na == 0 ? 0 : 256 * sa / na;
  for (int c = 0; c < 3; ++c) d[c] = B(d[c] + (((s[c] - d[c]) * w) >> 8));
  d[3] = B(na);
}

void RefCompositeSlot(int slot, const Row& r) {
  for (size_t i = 0; i + 4 <= r.len; i += 4) {
    uint8_t* d = r.dst + i;
    const uint8_t* s = r.src + i;
    // The fade has to come before da is read, so that the composite works with the reduced alpha:
    // 200 with f = 77 becomes 60. The slots without a fade ignore f.
    if (slot == 24 || slot == 25) d[3] = B((d[3] * r.f) >> 8);
    int da = d[3], sa = s[3];
    if (slot == 22 || slot == 24) {
      RefComposite(d, s);
    } else if (slot == 23) {
      int na = (da + (((sa - MulDiv255(da, sa)) * r.op) >> 8)) % 256;
      // The share can exceed 256 here because na already includes the opacity; multiplying by op
      // makes up for it. With da = 0, sa = 200 and op = 64, na is 50 and w is 1024 * 64 = 65536,
      // which >> 16 turns into a full copy.
      int64_t w = int64_t{na == 0 ? 0 : 256 * sa / na} * r.op;
      for (int c = 0; c < 3; ++c) d[c] = B(d[c] + (((s[c] - d[c]) * w) >> 16));
      d[3] = B(na);
    } else {
      int t = ((sa + 1) * da) >> 8;
      int na = (da + (((sa - t) * r.op) >> 8)) % 256;
      // Dividing by na + 1 needs no test for 0 but can fall one short: s = 200 over an empty black
      // pixel with full alpha and opacity gives 200 * 255 / 256 = 199. The division rounds towards
      // zero, unlike the shifts.
      for (int c = 0; c < 3; ++c) d[c] = B(d[c] + ((((s[c] - d[c]) * r.op) >> 8) * sa) / (na + 1));
      d[3] = B(na);
    }
  }
}

// stride is in pixels, hence the factor 4, and count is the number of pixels written.
void RefHalve(bool sse, uint8_t* dst, const uint8_t* src, ptrdiff_t stride, size_t count) {
  const uint8_t* below = src + stride * 4;
  auto avg = [](int x, int y) { return (x + y + 1) >> 1; };
  for (size_t i = 0; i < count * 4; ++i) {
    // Each output pixel covers two source pixels, or 8 bytes: output byte 5 is channel 1 of pixel
    // 1 and reads from byte 9.
    size_t at = i / 4 * 8 + i % 4;
    int p00 = src[at], p01 = src[at + 4], p10 = below[at], p11 = below[at + 4];
    // SSE averages down the columns and then across, rounding up both times. For 0, 0, 0 and 1
    // that gives 1, where the plain sum of four gives 1 >> 2 = 0.
    dst[i] = B(sse ? avg(avg(p00, p10), avg(p01, p11)) : (p00 + p01 + p10 + p11) >> 2);
  }
}

// ----- The slots, each with its reference.

struct SlotCase {
  // The number labels failures and lets the random test pick out slots that need special
  // arguments; uses_op decides whether it tries the whole list of opacities.
  int slot;
  bool uses_op;
  std::function<void(const RowOps&, const Row&)> run;
  std::function<void(bool sse, const Row&)> reference;
};

std::vector<SlotCase> Slots() {
  std::vector<SlotCase> slots;
  auto add = [&](int slot, bool uses_op, std::function<void(const RowOps&, const Row&)> run,
                 std::function<void(bool, const Row&)> reference) {
    slots.push_back({slot, uses_op, std::move(run), std::move(reference)});
  };
  add(
      0, false, [](const RowOps& o, const Row& r) { o.zero(r.dst, r.len); },
      [](bool, const Row& r) { std::fill(r.dst, r.dst + r.len, 0); });
  add(
      1, false, [](const RowOps& o, const Row& r) { o.fill_byte(r.dst, r.len, 0xA7); },
      [](bool, const Row& r) { std::fill(r.dst, r.dst + r.len, 0xA7); });
  add(
      2, false, [](const RowOps& o, const Row& r) { o.fill32(r.dst, r.len, 0x11223344u); },
      [](bool, const Row& r) {
        // The value is stored lowest byte first, and bytes after the last whole group of four are
        // not written.
        for (size_t i = 0; i + 4 <= r.len; i += 4) {
          r.dst[i] = 0x44, r.dst[i + 1] = 0x33, r.dst[i + 2] = 0x22, r.dst[i + 3] = 0x11;
        }
      });
  add(
      3, false, [](const RowOps& o, const Row& r) { o.copy(r.dst, r.src, r.len); },
      [](bool, const Row& r) { std::copy(r.src, r.src + r.len, r.dst); });
  add(
      4, true, [](const RowOps& o, const Row& r) { o.blend_opacity(r.dst, r.src, r.op, r.len); },
      [](bool sse, const Row& r) { RefBlendOpacity(sse, true, r.dst, r.dst, r.src, r.op, r.len); });
  add(
      5, false, [](const RowOps& o, const Row& r) { o.alpha_blend(r.dst, r.src, r.len); },
      [](bool sse, const Row& r) {
        RefAlphaBlendRow(
            sse, r.dst, r.src, r.len, [](int a) { return a; },
            [](uint8_t* d, const uint8_t* s, int a) { MoveColours(d, s, a + 1); });
      });
  add(
      6, true,
      [](const RowOps& o, const Row& r) { o.alpha_blend_opacity(r.dst, r.src, r.op, r.len); },
      [](bool sse, const Row& r) {
        int op = r.op;
        RefAlphaBlendRow(
            sse, r.dst, r.src, r.len, [op](int a) { return (a * op) >> 8; },
            [sse](uint8_t* d, const uint8_t* s, int a) {
              // Single pixels differ between the sets in this slot. For 10 over 10 with a = 50,
              // SSE keeps 10, while MMX below shifts each product and gives 8 + 1 = 9.
              if (sse) return MoveColours(d, s, a + 1);
              for (int c = 0; c < 3; ++c) {
                d[c] = B(((d[c] * (256 - a)) >> 8) + ((s[c] * (a + 1)) >> 8));
              }
            });
      });
  add(
      7, false,
      [](const RowOps& o, const Row& r) {
        o.mask_blend(r.dst, r.src, r.mask, r.mask_opacity, r.softness, r.len);
      },
      RefMaskBlend);
  // Slot 8 writes a third row; the test's mask row stands for it.
  add(
      8, true,
      [](const RowOps& o, const Row& r) {
        // The cast is sound because the test points mask at a writable block, which is compared
        // afterwards like the destination.
        o.mix(const_cast<uint8_t*>(r.mask), r.dst, r.src, r.op, r.len);
      },
      [](bool sse, const Row& r) {
        RefBlendOpacity(sse, false, const_cast<uint8_t*>(r.mask), r.dst, r.src, r.op, r.len);
      });
  add(
      9, false, [](const RowOps& o, const Row& r) { o.add_sat(r.dst, r.src, r.len); },
      [](bool, const Row& r) {
        RefEachByte(r, [](int s, int d) { return std::min(d + s, 255); });
      });
  add(
      10, true, [](const RowOps& o, const Row& r) { o.add_opacity(r.dst, r.src, r.op, r.len); },
      [](bool, const Row& r) {
        int op = r.op;
        // Groups scale the source and then saturate; the remainder saturates and then scales the
        // gain. With d = 200, s = 100 and op = 128 a group byte becomes 250 and a remainder byte
        // 227.
        RefGrouped(
            r, [op](int s, int d) { return std::min(255, d + ((s * op) >> 8)); },
            [op](int s, int d) { return d + (((std::min(d + s, 255) - d) * op) >> 8); });
      });
  // add_alpha accepts an opacity, but its rule does not use it: 256 is passed here and 0 in
  // KnownValues, both with the full effect.
  add(
      11, false, [](const RowOps& o, const Row& r) { o.add_alpha(r.dst, r.src, r.op, r.len); },
      [](bool, const Row& r) { RefAddAlpha(r, false); });
  add(
      12, true,
      [](const RowOps& o, const Row& r) { o.add_alpha_opacity(r.dst, r.src, r.op, r.len); },
      [](bool, const Row& r) { RefAddAlpha(r, true); });
  add(
      13, false, [](const RowOps& o, const Row& r) { o.subtract(r.dst, r.src, r.len); },
      [](bool, const Row& r) { RefEachByte(r, [](int s, int d) { return std::max(s - d, 0); }); });
  add(
      14, false, [](const RowOps& o, const Row& r) { o.multiply(r.dst, r.src, r.len); },
      [](bool, const Row& r) {
        // The shifted rule applies to whole groups of four, not eight, and the exact one to the
        // rest. For d = 128 and s = 127 they give 64 and 63.
        size_t whole = r.len / 4 * 4;
        for (size_t i = 0; i < r.len; ++i) {
          int d = r.dst[i], s = r.src[i];
          r.dst[i] = B(i < whole ? (d * (s + 1)) >> 8 : MulDiv255(s, d));
        }
      });
  add(
      15, false, [](const RowOps& o, const Row& r) { o.screen(r.dst, r.src, r.len); },
      [](bool, const Row& r) {
        // Same split of rounding as in multiply, but with groups of eight: d = 128 and s = 127
        // give 191 in a group and 192 in the remainder.
        RefGrouped(
            r, [](int s, int d) { return d + s - ((d * (s + 1)) >> 8); }, Screen);
      });
  add(
      16, true, [](const RowOps& o, const Row& r) { o.screen_opacity(r.dst, r.src, r.op, r.len); },
      [](bool, const Row& r) {
        int op = r.op;
        RefEachByte(r, [op](int s, int d) { return d + (((Screen(s, d) - d) * op) >> 8); });
      });
  add(
      17, false, [](const RowOps& o, const Row& r) { o.lighten(r.dst, r.src, r.len); },
      [](bool, const Row& r) { RefEachByte(r, [](int s, int d) { return std::max(s, d); }); });
  add(
      18, false, [](const RowOps& o, const Row& r) { o.darken(r.dst, r.src, r.len); },
      [](bool, const Row& r) { RefEachByte(r, [](int s, int d) { return std::min(s, d); }); });
  add(
      19, false, [](const RowOps& o, const Row& r) { o.linear_burn(r.dst, r.src, r.len); },
      [](bool, const Row& r) {
        RefEachByte(r, [](int s, int d) { return std::max(d + s - 255, 0); });
      });
  add(
      20, false, [](const RowOps& o, const Row& r) { o.linear_light(r.dst, r.src, r.len); },
      [](bool, const Row& r) {
        // A source byte of 128 leaves the destination unchanged; darker ones lower it and lighter
        // ones raise it by twice the distance, clamped at both ends.
        RefEachByte(r, [](int s, int d) { return Clamp(d + 2 * s - 256); });
      });
  // Slot 21 reads two rows of 2 x count pixels, 64 pixels apart in the source block.
  add(
      21, false, [](const RowOps& o, const Row& r) { o.halve(r.dst, r.src, 64, r.len / 8); },
      [](bool sse, const Row& r) { RefHalve(sse, r.dst, r.src, 64, r.len / 8); });
  add(
      22, false, [](const RowOps& o, const Row& r) { o.composite(r.dst, r.src, r.len); },
      [](bool, const Row& r) { RefCompositeSlot(22, r); });
  add(
      23, true,
      [](const RowOps& o, const Row& r) { o.composite_opacity(r.dst, r.src, r.op, r.len); },
      [](bool, const Row& r) { RefCompositeSlot(23, r); });
  add(
      24, false,
      [](const RowOps& o, const Row& r) { o.composite_fade_dest(r.dst, r.src, r.f, r.len); },
      [](bool, const Row& r) { RefCompositeSlot(24, r); });
  add(
      25, true,
      [](const RowOps& o, const Row& r) {
        o.composite_fade_dest_opacity(r.dst, r.src, r.f, r.op, r.len);
      },
      [](bool, const Row& r) { RefCompositeSlot(25, r); });
  add(
      26, false,
      [](const RowOps& o, const Row& r) { o.alpha_blend_onto_zero(r.dst, r.src, r.len); },
      [](bool sse, const Row& r) {
        // Clearing whole pixels first makes the old contents irrelevant to the blend, while the
        // bytes of an incomplete last pixel must survive.
        std::fill(r.dst, r.dst + (r.len & ~size_t{3}), 0);
        RefAlphaBlendRow(
            sse, r.dst, r.src, r.len, [](int a) { return a; },
            [](uint8_t* d, const uint8_t* s, int a) { MoveColours(d, s, a + 1); });
      });
  return slots;
}

class RowOpsTest : public ::testing::Test {
 protected:
  // Runs once before the suite's first test, so the kernels are registered before any row function
  // is called.
  static void SetUpTestSuite() {
    RegisterBlendKernels();
  }
};

// Random rows in which alpha bytes come in runs of 0 and 255 as well as any value, so the
// opaque and transparent shortcuts are crossed too.
void FillPixels(std::mt19937& rng, uint8_t* p, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(rng());
  // Starts at the first alpha byte and gives each run of four pixels one kind; kind 2 keeps the
  // random alphas.
  for (size_t i = 3; i < bytes; i += 16) {
    int kind = rng() % 3;
    for (size_t k = i; k < i + 16 && k < bytes; k += 4) {
      if (kind == 0) p[k] = 0;
      if (kind == 1) p[k] = 255;
    }
  }
}

TEST_F(RowOpsTest, BothSetsFollowTheirRulesOnRandomRows) {
  // A fixed seed makes a failing row come up again on the next run.
  std::mt19937 rng(20240611);
  for (int32_t& w : RuleTable) w = static_cast<int32_t>(rng() % 266) - 8;  // -8..257, 0 and 1 too
  const size_t kLengths[] = {0,  1,  3,  4,  5,  7,  8,  9,  12, 15, 16,
                             20, 24, 28, 31, 32, 36, 44, 60, 68, 100};
  // Offsets 0 and 8 start on an 8-byte boundary, 4 and 12 need one single pixel to reach it, and 1
  // cannot reach it in whole pixels.
  const size_t kDstOffsets[] = {0, 1, 4, 8, 12};
  const size_t kSrcOffsets[] = {0, 4, 7};
  // 127, 128 and 129 sit on both sides of the special half case.
  const int kOpacities[] = {0, 1, 64, 127, 128, 129, 200, 255, 256};
  const int kFades[] = {0, 77, 256};
  // 256 selects the table rule in the SSE set as well; the other values go through the calculated
  // weight.
  const int kSoftness[] = {0, 1, 100, 255, 256, 511};
  constexpr size_t kRowBytes = 512;

  // Source rows (two, 64 pixels apart, for the halving slot), destination row, and a third row
  // that is the mask of slot 7 and the output of slot 8; each has spare bytes on both sides to
  // catch writes past the row.
  std::vector<uint8_t> src_block(kRowBytes * 2 + 32);
  std::vector<uint8_t> dst_block(kRowBytes + 32), expected_block(kRowBytes + 32);
  std::vector<uint8_t> out_block(kRowBytes + 32), expected_out(kRowBytes + 32);
  auto aligned = [](std::vector<uint8_t>& v) {
    uintptr_t p = reinterpret_cast<uintptr_t>(v.data());
    // The outer % 16 turns a skip of 16 into 0 when the address is already aligned.
    return v.data() + ((16 - p % 16) % 16);
  };
  int checked = 0;
  for (const SlotCase& slot : Slots()) {
    for (bool sse : {false, true}) {
      const RowOps& ops = sse ? kRowOpsSse : kRowOpsMmx;
      for (size_t len : kLengths) {
        for (size_t dst_offset : kDstOffsets) {
          for (size_t src_offset : kSrcOffsets) {
            std::vector<int> ops_list =
                slot.uses_op ? std::vector<int>(std::begin(kOpacities), std::end(kOpacities))
                             : std::vector<int>{256};
            for (int op : ops_list) {
              if (slot.slot == 6 && op == 256) continue;  // slot 5 serves full opacity
              // Slot 7 runs through the six softness values, pairing them with mask opacities 64,
              // 128 and 192; slots 24 and 25 run through the three fades. The count for slot 7
              // must not exceed the entries of kSoftness, which v indexes directly.
              int variations = slot.slot == 7 ? 6 : (slot.slot == 24 || slot.slot == 25 ? 3 : 1);
              for (int v = 0; v < variations; ++v) {
                FillPixels(rng, src_block.data(), src_block.size());
                FillPixels(rng, dst_block.data(), dst_block.size());
                FillPixels(rng, out_block.data(), out_block.size());
                // Copied after the random fill, so the function and its reference start from
                // identical bytes.
                expected_block = dst_block;
                expected_out = out_block;
                const uint8_t* src = aligned(src_block) + src_offset;
                Row actual{aligned(dst_block) + dst_offset,
                           src,
                           aligned(out_block),
                           op,
                           kFades[v % 3],
                           64 + 64 * (v % 3),
                           kSoftness[v],
                           len};
                Row reference = actual;
                // The same offset from an aligned start is needed because the reference reads the
                // address to find where its single pixels end. The source can be shared, as
                // neither side writes to it.
                reference.dst = aligned(expected_block) + dst_offset;
                reference.mask = aligned(expected_out);
                if (slot.slot == 21) {
                  reference.src = actual.src = aligned(src_block);
                }
                slot.run(ops, actual);
                slot.reference(sse, reference);
                // Comparing the whole blocks, not just the row, also shows writes before or after
                // it.
                ASSERT_EQ(dst_block, expected_block)
                    << "slot " << slot.slot << (sse ? " SSE" : " MMX") << " len " << len << " dst+"
                    << dst_offset << " src+" << src_offset << " op " << op << " variation " << v;
                ASSERT_EQ(out_block, expected_out) << "slot " << slot.slot;
                ++checked;
              }
            }
          }
        }
      }
    }
  }
  // Guards against loops that skip nearly everything and pass without comparing anything.
  EXPECT_GT(checked, 10000);
}

// Where the processor has AVX2 the SSE set's alpha blend (and its form onto zeros) takes its paired
// pixels eight at a time through the AVX2 kernel. Its bytes must be those of the SSE2 steps alone
// (which the test above holds to the rule) for rows long enough to hold several steps, with every
// start of the destination within its 8-byte and 32-byte boundaries, and with runs of eight and
// more opaque or empty pixels that the kernel copies or skips whole.
TEST_F(RowOpsTest, SseAlphaBlendIsTheSameWithAndWithoutAvx2) {
  DetectCpuFeatures();
  // Forcing the flag on below would run instructions that such a processor does not have.
  if (!gCpuFeatures.avx2) GTEST_SKIP() << "this processor has no AVX2";
  std::mt19937 rng(41);
  constexpr size_t kMaxPixels = 90;
  std::vector<uint8_t> src_block(kMaxPixels * 4 + 64), dst_block(kMaxPixels * 4 + 64);
  int checked = 0;
  // Covers each length up to 20 and then every seventh, ending exactly at 90.
  for (size_t pixels = 0; pixels <= kMaxPixels; pixels += pixels < 20 ? 1 : 7) {
    for (size_t dst_offset = 0; dst_offset < 36; dst_offset += dst_offset < 8 ? 1 : 4) {
      for (size_t src_offset : {0, 3, 4, 32}) {
        for (uint8_t& b : src_block) b = static_cast<uint8_t>(rng());
        for (uint8_t& b : dst_block) b = static_cast<uint8_t>(rng());
        // Runs of 8 to 15 pixels of one kind: any alpha, all opaque or all empty.
        for (size_t p = 0; p * 4 + 3 < src_block.size();) {
          const size_t run = 8 + rng() % 8;
          const int kind = static_cast<int>(rng() % 3);
          for (size_t k = p; k < p + run && k * 4 + 3 < src_block.size(); ++k) {
            if (kind == 1) src_block[k * 4 + 3] = 255;
            if (kind == 2) src_block[k * 4 + 3] = 0;
          }
          p += run;
        }
        const uint8_t* src = src_block.data() + src_offset;
        for (auto slot : {kRowOpsSse.alpha_blend, kRowOpsSse.alpha_blend_onto_zero}) {
          std::vector<uint8_t> with = dst_block, without = dst_block;
          // Switching the flag between two calls of the same function, on equal copies of the
          // destination, is what compares the two paths.
          gCpuFeatures.avx2 = 1;
          slot(with.data() + dst_offset, src, pixels * 4);
          gCpuFeatures.avx2 = 0;
          slot(without.data() + dst_offset, src, pixels * 4);
          ASSERT_EQ(with, without)
              << (slot == kRowOpsSse.alpha_blend ? "blend " : "onto zero ") << pixels
              << " pixels, dst+" << dst_offset << " src+" << src_offset;
          ++checked;
        }
      }
    }
  }
  // Puts the detected features back, since gCpuFeatures is shared with the code that runs later.
  DetectCpuFeatures();
  EXPECT_GT(checked, 1000);
}

// Hand-computed values of the rules, independent of the reference above.
TEST_F(RowOpsTest, KnownValues) {
  struct Case {
    std::string what;
    int slot;
    bool sse;
    std::vector<uint8_t> dst, src;
    // Reaches the function for slot 4 only; the other slots are called without it.
    int op;
    std::vector<uint8_t> expected;
  };
  const std::vector<uint8_t> white8(8, 255);
  // The numbers can be traced by hand. A transparent source still has weight 1, so 255 moves by
  // -255 >> 8 = -1 to 254. Two pixels form a pair whose alpha is blended, 128 * 129 >> 8 = 64,
  // whereas a lone opaque pixel keeps its alpha of 4. In multiply the fourth group byte is the
  // last under the shifted rule, and the fifth is exact: 255 * 128 / 255 = 128.
  const Case cases[] = {
      {"opacity 0 keeps",
       4,
       true,
       {10, 20, 30, 40, 50, 60, 70, 80},
       white8,
       0,
       {10, 20, 30, 40, 50, 60, 70, 80}},
      {"opacity 256 copies", 4, false, {10, 20, 30, 40, 50, 60, 70, 80}, white8, 256, white8},
      {"half of 255 and 255, MMX", 4, false, white8, white8, 128, std::vector<uint8_t>(8, 254)},
      {"half of 255 and 255, SSE", 4, true, white8, white8, 128, white8},
      {"half in the scalar tail",
       4,
       false,
       {255, 255, 255, 255},
       {255, 255, 255, 255},
       128,
       {255, 255, 255, 255}},
      {"opaque source copies colours",
       5,
       false,
       {1, 2, 3, 4},
       {200, 150, 100, 255},
       256,
       {200, 150, 100, 4}},
      {"transparent source barely moves",
       5,
       true,
       {0, 255, 100, 9},
       {255, 0, 100, 0},
       256,
       {0, 254, 100, 9}},
      {"paired alpha is blended, MMX",
       5,
       false,
       {0, 0, 0, 0, 0, 0, 0, 0},
       {0, 0, 0, 128, 0, 0, 0, 128},
       256,
       {0, 0, 0, 64, 0, 0, 0, 64}},
      {"source minus destination",
       13,
       false,
       {30, 130, 0, 255},
       {100, 100, 100, 100},
       256,
       {70, 0, 100, 0}},
      {"add with alpha saturates",
       11,
       false,
       {100, 100, 100, 7},
       {200, 200, 200, 255},
       256,
       {255, 255, 255, 7}},
      {"multiply rounds by s + 1",
       14,
       false,
       {255, 128, 10, 200, 255},
       {255, 128, 255, 0, 128},
       256,
       {255, 64, 10, 0, 128}},
      {"onto a transparent destination",
       22,
       false,
       {9, 9, 9, 0},
       {10, 20, 30, 128},
       256,
       {10, 20, 30, 128}},
      {"a transparent source", 22, false, {9, 8, 7, 6}, {100, 100, 100, 0}, 256, {9, 8, 7, 6}},
      {"both transparent: weight 0",
       22,
       false,
       {9, 8, 7, 0},
       {100, 100, 100, 0},
       256,
       {9, 8, 7, 0}},
  };
  for (const Case& c : cases) {
    const RowOps& ops = c.sse ? kRowOpsSse : kRowOpsMmx;
    // The alignment leaves the SSE set no leading single pixels, so an 8-byte row is one whole
    // group. Rows may be at most 16 bytes long.
    alignas(16) uint8_t dst[16];
    std::copy(c.dst.begin(), c.dst.end(), dst);
    // A case for a slot not listed here would leave dst unchanged, so a new slot in the table
    // needs its own branch.
    switch (c.slot) {
      case 4:
        ops.blend_opacity(dst, c.src.data(), c.op, c.dst.size());
        break;
      case 5:
        ops.alpha_blend(dst, c.src.data(), c.dst.size());
        break;
      case 11:
        ops.add_alpha(dst, c.src.data(), 0, c.dst.size());
        break;
      case 13:
        ops.subtract(dst, c.src.data(), c.dst.size());
        break;
      case 14:
        ops.multiply(dst, c.src.data(), c.dst.size());
        break;
      case 22:
        ops.composite(dst, c.src.data(), c.dst.size());
        break;
    }
    EXPECT_EQ(std::vector<uint8_t>(dst, dst + c.dst.size()), c.expected) << c.what;
  }
}

TEST_F(RowOpsTest, ShortRowsAndZeroCountsWriteNothing) {
  for (bool sse : {false, true}) {
    const RowOps& ops = sse ? kRowOpsSse : kRowOpsMmx;
    uint8_t dst[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const uint8_t src[16] = {200, 200, 200, 255, 200, 200, 200, 255, 9, 9, 9, 9, 9, 9, 9, 9};
    const uint8_t before[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Three bytes are less than one pixel, so the functions that work on whole pixels must not
    // touch them.
    ops.alpha_blend(dst, src, 3);
    ops.alpha_blend_opacity(dst, src, 100, 3);
    ops.add_alpha(dst, src, 0, 3);
    ops.composite(dst, src, 3);
    ops.mask_blend(dst, src, src, 256, 100, 3);
    // A count of 0 writes nothing, whatever the stride.
    ops.halve(dst, src, 2, 0);
    EXPECT_TRUE(std::equal(dst, dst + 8, before)) << (sse ? "SSE" : "MMX");
  }
}

// The expected choices follow one rule: the SSE set is taken when SSE or SSE2 has both its
// processor flag and its own switch on. A switch for a feature the processor lacks has no effect.
TEST(CpuFeatures, SseSetChoice) {
  struct Case {
    CpuFeatures cpu;
    uint8_t sse_switch, sse2_switch;
    bool sse_set;
  } cases[] = {
      {{1, 1, 1}, 1, 1, true},  {{1, 1, 1}, 0, 1, true},  {{1, 1, 1}, 1, 0, true},
      {{1, 1, 1}, 0, 0, false}, {{1, 1, 0}, 0, 1, false}, {{1, 0, 1}, 0, 1, true},
      {{1, 0, 0}, 1, 1, false}, {{0, 0, 0}, 1, 1, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UseSseRowOps(c.cpu, c.sse_switch, c.sse2_switch), c.sse_set)
        << int(c.cpu.sse) << int(c.cpu.sse2) << int(c.sse_switch) << int(c.sse2_switch);
  }
}

TEST(CpuFeatures, SetupFollowsTheProcessorAndSettings) {
  // Every x86_64 processor has MMX, SSE and SSE2.
  EngineSettings saved = gSettings;
  gSettings.use_sse = 0;
  gSettings.use_sse2 = 0;
  SetupRowOpTable();
  // The processor's flags are filled in even with both switches off; the settings influence the
  // choice of table, not the detection.
  EXPECT_EQ(gCpuFeatures.mmx + gCpuFeatures.sse + gCpuFeatures.sse2, 3);
  EXPECT_EQ(RowOpTable, &kRowOpsMmx);
  // One switch is enough to select the SSE set.
  gSettings.use_sse2 = 1;
  SetupRowOpTable();
  EXPECT_EQ(RowOpTable, &kRowOpsSse);
  gSettings = saved;
  // The table pointer is global and is not part of gSettings, so it has to be put back separately.
  RowOpTable = &kRowOpsMmx;
}

}  // namespace
}  // namespace qv
