// The blend lookup tables (all of them through one checksum, plus the values at their branch
// edges), the kernel table against the rules of every kind, mode and variant, and the saturation
// change.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "graphics/kernels/blend_kernels.h"
#include "graphics/kernels/blend_tables.h"
#include "graphics/kernels/cpu_features.h"
#include "graphics/kernels/row_ops.h"
#include "graphics/kernels/saturation.h"

namespace qv {
namespace {

class BlendTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    DetectCpuFeatures();
    RegisterBlendKernels();
  }
  void SetUp() override { RowOpTable = &kRowOpsSse; }
  void TearDown() override {
    RowOpTable = &kRowOpsMmx;
    DetectCpuFeatures();
    FillBlendKernelTable();
  }

  // The alpha kernels come in an SSE2 and an AVX2 set, picked by the processor's flags: the SSE2
  // set always, the AVX2 set too where this processor has it. UseAlphaKernelSet fills the kernel
  // table with the named set.
  static std::vector<const char*> AlphaKernelSets() {
    return gCpuFeatures.avx2 ? std::vector<const char*>{"SSE2", "AVX2"}
                             : std::vector<const char*>{"SSE2"};
  }
  static void UseAlphaKernelSet(const std::string& name) {
    gCpuFeatures.avx2 = name == "AVX2";
    FillBlendKernelTable();
  }
};

// Every entry of every table, against a separate program that wrote the same rules out (the soft
// light table with its square roots included). The same constant must come out of the x86_64 and
// i686 Windows builds.
TEST_F(BlendTest, TablesMatchTheirRulesByChecksum) {
  EXPECT_EQ(BlendTablesChecksum(), 0xB6636021u);
}

TEST_F(BlendTest, TableValuesAtTheEdges) {
  struct Case {
    const char* what;
    int value;
    int expected;
  } cases[] = {
      {"subtract 200 over 50", SatSubTable[200 - 50 + 255], 150},
      {"subtract 50 over 200", SatSubTable[50 - 200 + 255], 0},
      {"add saturates", SatAddTable[300], 255},
      {"divide by a black destination", DivideTable[1][0], 255},
      {"divide black by black", DivideTable[0][0], 0},
      {"divide", DivideTable[100][200], 127},
      {"overlay black over white", OverlayTable[0][255], 253},
      {"overlay at destination 128", OverlayTable[77][128], 77},
      {"hard light white over black", HardLightTable[255][0], 253},
      {"hard light at source 128", HardLightTable[128][99], 99},
      {"linear light white over black", LinearLightTable[255][0], 254},
      {"soft light black over white", SoftLightTable[0][255], 191},
      {"soft light white over black", SoftLightTable[255][0], 15},
      {"soft light grey over grey", SoftLightTable[128][128], 128},
      {"vivid light dark source floors at 0", VividLightTable[1][0], 0},
      {"vivid light at source 127", VividLightTable[127][255], 255},
      {"vivid light at source 128", VividLightTable[128][100], 100},
      {"colour dodge", ColorDodgeTable[255][1], 255},
      {"colour burn", ColorBurnTable[0][254], 0},
      {"exclusion", ExclusionTable[255][255], 0},
      {"pin light", PinLightTable[200][10], 145},
      {"row 0 of the division table", DivTable[0][200], 0},
      {"division table", DivTable[3][1], 85},
      {"signed scale truncates toward zero", SignedMul256Table[128][0], -127},
      {"signed scale by 255", SignedMul255Table[256][510], 256},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value, c.expected) << c.what;
}

TEST_F(BlendTest, KernelTableShape) {
  for (int kind = 0; kind < kBlendKernelKinds; ++kind) {
    for (int mode = 0; mode < kBlendModeSlots; ++mode) {
      for (int variant = 0; variant < 2; ++variant) {
        const BlendKernel& k = BlendKernelTable[kind][mode][variant];
        bool present = mode < 19 && !(kind == 3 && variant == 1);
        EXPECT_EQ(k.layer != nullptr, present && kind < 2) << kind << "/" << mode << "/" << variant;
        EXPECT_EQ(k.masked != nullptr, present && kind >= 2)
            << kind << "/" << mode << "/" << variant;
      }
    }
    if (kind == 2) {
      for (int mode = 1; mode < 19; ++mode) {
        EXPECT_EQ(BlendKernelTable[2][mode][0].masked, BlendKernelTable[2][mode][1].masked);
      }
    }
  }
  EXPECT_EQ(BlendKernelVariant(255), 0);
  EXPECT_EQ(BlendKernelVariant(256), 1);
  EXPECT_EQ(BlendKernelKind(true, false), 1);
  EXPECT_EQ(BlendKernelKind(false, true), 2);
}

// ----- Reference of the kernels.

int ModeF(int mode, int s, int d) {
  switch (mode) {
    case 0:
      return s;
    case 1:
      return SatAddTable[d + s];
    case 2:
      return SatSubTable[s - d + 255];
    case 3:
      return MulTable[s][d];
    case 4:
      return DivideTable[s][d];
    case 5:
      return ScreenTable[s][d];
    case 6:
      return LightenTable[s][d];
    case 7:
      return DarkenTable[s][d];
    case 8:
      return DifferenceTable[s][d];
    case 9:
      return ExclusionTable[s][d];
    case 10:
      return OverlayTable[s][d];
    case 11:
      return ColorDodgeTable[s][d];
    case 12:
      return ColorBurnTable[s][d];
    case 13:
      return LinearBurnTable[s][d];
    case 14:
      return HardLightTable[s][d];
    case 15:
      return SoftLightTable[s][d];
    case 16:
      return VividLightTable[s][d];
    case 17:
      return LinearLightTable[s][d];
    default:
      return PinLightTable[s][d];
  }
}

// The row primitive that a kernel is, or nullptr when it follows the pattern.
using RowCall = void (*)(uint8_t*, const uint8_t*, const uint8_t*, int32_t, size_t);
RowCall PrimitiveOf(int kind, int mode, int variant) {
  struct Entry {
    int kind, mode, variant;
    RowCall call;
  } entries[] = {
      {0, 0, 1,
       [](uint8_t* d, const uint8_t* s, const uint8_t*, int32_t, size_t n) { RowCopy(d, s, n); }},
      {0, 0, 0,
       [](uint8_t* d, const uint8_t* s, const uint8_t*, int32_t o, size_t n) {
         RowBlendOpacity(d, s, o, n);
       }},
      {1, 0, 1,
       [](uint8_t* d, const uint8_t* s, const uint8_t*, int32_t, size_t n) {
         RowAlphaBlend(d, s, n);
       }},
      {1, 0, 0,
       [](uint8_t* d, const uint8_t* s, const uint8_t*, int32_t o, size_t n) {
         RowAlphaBlendOpacity(d, s, o, n);
       }},
      {2, 0, 1,
       [](uint8_t* d, const uint8_t* s, const uint8_t* m, int32_t, size_t n) {
         RowMaskBlend(d, s, m, 200, 100, n);
       }},
      {0, 1, 1,
       [](uint8_t* d, const uint8_t* s, const uint8_t*, int32_t, size_t n) { RowAddSat(d, s, n); }},
      {0, 1, 0,
       [](uint8_t* d, const uint8_t* s, const uint8_t*, int32_t o, size_t n) {
         RowAddOpacity(d, s, o, n);
       }},
      {1, 1, 1,
       [](uint8_t* d, const uint8_t* s, const uint8_t*, int32_t o, size_t n) {
         RowAddAlpha(d, s, o, n);
       }},
      {1, 1, 0,
       [](uint8_t* d, const uint8_t* s, const uint8_t*, int32_t o, size_t n) {
         RowAddAlphaOpacity(d, s, o, n);
       }},
      {0, 2, 1,
       [](uint8_t* d, const uint8_t* s, const uint8_t*, int32_t, size_t n) {
         RowSubtract(d, s, n);
       }},
      {0, 3, 1,
       [](uint8_t* d, const uint8_t* s, const uint8_t*, int32_t, size_t n) {
         RowMultiply(d, s, n);
       }},
      {0, 5, 1,
       [](uint8_t* d, const uint8_t* s, const uint8_t*, int32_t, size_t n) { RowScreen(d, s, n); }},
      {0, 5, 0,
       [](uint8_t* d, const uint8_t* s, const uint8_t*, int32_t o, size_t n) {
         RowScreenOpacity(d, s, o, n);
       }},
      {0, 6, 1,
       [](uint8_t* d, const uint8_t* s, const uint8_t*, int32_t, size_t n) {
         RowLighten(d, s, n);
       }},
      {0, 7, 1,
       [](uint8_t* d, const uint8_t* s, const uint8_t*, int32_t, size_t n) { RowDarken(d, s, n); }},
      {0, 13, 1,
       [](uint8_t* d, const uint8_t* s, const uint8_t*, int32_t, size_t n) {
         RowLinearBurn(d, s, n);
       }},
      {0, 17, 1,
       [](uint8_t* d, const uint8_t* s, const uint8_t*, int32_t, size_t n) {
         RowLinearLight(d, s, n);
       }},
  };
  for (const Entry& e : entries) {
    if (e.kind == kind && e.mode == mode && e.variant == variant) return e.call;
  }
  return nullptr;
}

void ReferenceKernel(int kind, int mode, int variant, uint8_t* dst, const uint8_t* src,
                     const uint8_t* mask, int opacity, size_t len) {
  if (RowCall call = PrimitiveOf(kind, mode, variant)) return call(dst, src, mask, opacity, len);
  if (kind == 0) {
    for (size_t i = 0; i < len; ++i) {
      int d = dst[i], f = ModeF(mode, src[i], d);
      if (variant == 1) {
        dst[i] = static_cast<uint8_t>(f);
      } else if (mode == 8) {
        dst[i] = static_cast<uint8_t>(d + opacity * (f - d) / 256);  // truncating
      } else {
        dst[i] = static_cast<uint8_t>(d + (((f - d) * opacity) >> 8));
      }
    }
    return;
  }
  for (size_t i = 0; i + 4 <= len; i += 4) {
    int alpha = src[i + 3];
    int w = 0;
    int shift = 8;
    if (kind == 1) {
      w = variant == 1 ? alpha + 1 : ((alpha + 1) * opacity) >> 8;
    } else {
      w = RuleTable[mask[i]];
      if (w <= 1) continue;
      if (kind == 3) {
        w *= mode == 0 ? alpha : alpha + 1;
        shift = 16;
      }
    }
    for (int c = 0; c < 3; ++c) {
      int d = dst[i + c];
      dst[i + c] = static_cast<uint8_t>(d + (((ModeF(mode, src[i + c], d) - d) * w) >> shift));
    }
  }
}

TEST_F(BlendTest, EveryKernelFollowsItsRule) {
  std::mt19937 rng(7);
  for (int32_t& w : RuleTable) w = static_cast<int32_t>(rng() % 260) - 2;
  constexpr size_t kLen = 4 * 23;
  for (int kind = 0; kind < kBlendKernelKinds; ++kind) {
    for (int mode = 0; mode < 19; ++mode) {
      for (int variant = 0; variant < (kind == 3 ? 1 : 2); ++variant) {
        for (int opacity : {0, 77, 128, 255, 256}) {
          if ((opacity == 256) != (variant == 1)) continue;
          std::vector<uint8_t> src(kLen), mask(kLen), dst(kLen + 8);
          for (auto* v : {&src, &mask, &dst}) {
            for (uint8_t& b : *v) b = static_cast<uint8_t>(rng());
          }
          src[3] = 0, src[7] = 255;
          std::vector<uint8_t> expected = dst;
          const BlendKernel& k = BlendKernelTable[kind][mode][variant];
          if (kind < 2) {
            k.layer(dst.data(), src.data(), opacity, kLen);
          } else {
            k.masked(dst.data(), src.data(), mask.data(), 200, 100, kLen);
          }
          ReferenceKernel(kind, mode, variant, expected.data(), src.data(), mask.data(), opacity,
                          kLen);
          ASSERT_EQ(dst, expected) << "kind " << kind << " mode " << mode << " variant " << variant
                                   << " opacity " << opacity;
        }
      }
    }
  }
}

// The alpha kernels of every mode over every pair of source and destination bytes (each pair in
// some colour channel, beside alpha values of all sizes), at full and partial opacity, in rows
// whose length leaves a tail of single pixels.
TEST_F(BlendTest, AlphaKernelsFollowTheirRulesForEveryPairOfBytes) {
  constexpr size_t kPixels = 65536 / 3 + 3;
  std::vector<uint8_t> src(kPixels * 4), dst(kPixels * 4);
  for (uint32_t pair = 0; pair < 65536; ++pair) {
    const size_t at = pair / 3 * 4 + pair % 3;
    src[at] = static_cast<uint8_t>(pair >> 8);
    dst[at] = static_cast<uint8_t>(pair);
  }
  for (size_t i = 0; i < kPixels; ++i) {
    src[i * 4 + 3] = static_cast<uint8_t>(i * 37);
    dst[i * 4 + 3] = static_cast<uint8_t>(i * 11);
  }
  for (const std::string set : AlphaKernelSets()) {
    UseAlphaKernelSet(set);
    SCOPED_TRACE(set);
    for (int mode = 1; mode < 19; ++mode) {
      for (int opacity : {1, 160, 255, 256}) {
        const int variant = BlendKernelVariant(opacity);
        std::vector<uint8_t> got = dst, expected = dst;
        BlendKernelTable[1][mode][variant].layer(got.data(), src.data(), opacity, got.size());
        ReferenceKernel(1, mode, variant, expected.data(), src.data(), nullptr, opacity,
                        expected.size());
        ASSERT_EQ(got, expected) << "mode " << mode << " opacity " << opacity;
      }
    }
  }
}

// The AVX2 set follows the processor's flag, not the build.
TEST_F(BlendTest, AlphaKernelSetFollowsTheAvx2Flag) {
  if (!gCpuFeatures.avx2) GTEST_SKIP() << "this processor has no AVX2";
  UseAlphaKernelSet("SSE2");
  const LayerKernel sse2 = BlendKernelTable[1][kBlendDivide][1].layer;
  UseAlphaKernelSet("AVX2");
  EXPECT_NE(BlendKernelTable[1][kBlendDivide][1].layer, sse2);
}

// Where the processor has AVX2 the alpha kernels hand sixteen pixels a step to the AVX2 steps,
// then eight a step to the SSE2 steps, then single pixels. Every mode's bytes must be those of the
// SSE2 set alone (which the tests above hold to the rules) for every row length up to a few steps,
// so that each way of splitting a row between the three is met, from starts off the 32-byte
// boundaries, with random bytes and runs of opaque and empty pixels, at full and partial opacity.
TEST_F(BlendTest, AlphaKernelsAreTheSameWithAndWithoutAvx2) {
  if (!gCpuFeatures.avx2) GTEST_SKIP() << "this processor has no AVX2";
  std::mt19937 rng(16);
  constexpr size_t kMaxPixels = 56;
  std::vector<uint8_t> src_block(kMaxPixels * 4 + 16), dst_block(src_block.size());
  int checked = 0;
  for (int mode = 1; mode < 19; ++mode) {
    for (int opacity : {160, 256}) {
      const int variant = BlendKernelVariant(opacity);
      UseAlphaKernelSet("AVX2");
      const LayerKernel avx2 = BlendKernelTable[1][mode][variant].layer;
      UseAlphaKernelSet("SSE2");
      const LayerKernel sse2 = BlendKernelTable[1][mode][variant].layer;
      for (size_t pixels = 0; pixels <= kMaxPixels; ++pixels) {
        for (size_t offset : {0, 4, 12}) {
          for (uint8_t& b : src_block) b = static_cast<uint8_t>(rng());
          for (uint8_t& b : dst_block) b = static_cast<uint8_t>(rng());
          for (size_t p = 0; p < pixels; ++p) {
            if (p % 11 < 3) src_block[p * 4 + 3] = p % 2 ? 255 : 0;
          }
          std::vector<uint8_t> with = dst_block, without = dst_block;
          avx2(with.data() + offset, src_block.data(), opacity, pixels * 4);
          sse2(without.data() + offset, src_block.data(), opacity, pixels * 4);
          ASSERT_EQ(with, without) << "mode " << mode << " opacity " << opacity << ", " << pixels
                                   << " pixels, dst+" << offset;
          ++checked;
        }
      }
    }
  }
  EXPECT_GT(checked, 5000);
}

// The vector alpha kernels compute each mode's result by a closed rule instead of reading its
// table. Opaque source pixels at full opacity give that result itself, so every pair of bytes of
// every mode must come out as its table entry (a small weight could hide a wrong result above).
TEST_F(BlendTest, OpaqueAlphaPixelsGiveEveryTableEntry) {
  constexpr size_t kPixels = 65536 / 3 + 1;
  std::vector<uint8_t> src(kPixels * 4, 255), dst(kPixels * 4, 0);
  for (uint32_t pair = 0; pair < 65536; ++pair) {
    const size_t at = pair / 3 * 4 + pair % 3;
    src[at] = static_cast<uint8_t>(pair >> 8);
    dst[at] = static_cast<uint8_t>(pair);
  }
  for (const std::string set : AlphaKernelSets()) {
    UseAlphaKernelSet(set);
    SCOPED_TRACE(set);
    for (int mode = 1; mode < 19; ++mode) {
      std::vector<uint8_t> got = dst;
      BlendKernelTable[1][mode][1].layer(got.data(), src.data(), 256, got.size());
      for (uint32_t pair = 0; pair < 65536; ++pair) {
        const size_t at = pair / 3 * 4 + pair % 3;
        const int s = src[at], d = dst[at];
        ASSERT_EQ(got[at], ModeF(mode, s, d))
            << "mode " << mode << " source " << s << " dest " << d;
      }
    }
  }
}

TEST_F(BlendTest, RuleWeightsOfZeroAndOneLeaveMaskedPixelsAlone) {
  std::vector<uint8_t> src(64, 200), mask(64, 9), dst(64);
  for (size_t i = 0; i < dst.size(); ++i) dst[i] = static_cast<uint8_t>(i * 3);
  const std::vector<uint8_t> before = dst;
  for (int32_t weight : {0, 1}) {
    for (int32_t& w : RuleTable) w = weight;
    for (int kind = 2; kind < 4; ++kind) {
      for (int mode = 0; mode < 19; ++mode) {
        for (int variant = 0; variant < (kind == 3 ? 1 : 2); ++variant) {
          BlendKernelTable[kind][mode][variant].masked(dst.data(), src.data(), mask.data(), 256,
                                                       256, dst.size());
          ASSERT_EQ(dst, before) << "kind " << kind << " mode " << mode << " weight " << weight;
        }
      }
    }
  }
}

TEST_F(BlendTest, SubtractAndMultiplyThroughTheKernels) {
  uint8_t dst[8] = {50, 200, 50, 255, 255, 128, 0, 77};
  const uint8_t src[8] = {200, 50, 255, 0, 255, 128, 0, 77};
  BlendKernelTable[0][kBlendSubtract][1].layer(dst, src, 256, 4);
  EXPECT_EQ(std::vector<uint8_t>(dst, dst + 4), (std::vector<uint8_t>{150, 0, 205, 0}));
  // At full opacity multiply rounds by s + 1; below it, s x d / 255.
  BlendKernelTable[0][kBlendMultiply][1].layer(dst + 4, src + 4, 256, 4);
  EXPECT_EQ(std::vector<uint8_t>(dst + 4, dst + 8), (std::vector<uint8_t>{255, 64, 0, 23}));
  uint8_t faded[4] = {128, 128, 128, 128};
  const uint8_t grey[4] = {128, 128, 128, 128};
  BlendKernelTable[0][kBlendMultiply][0].layer(faded, grey, 255, 4);
  EXPECT_EQ(faded[0], 64);
}

TEST(Saturation, LevelsChangeColoursAndKeepAlpha) {
  struct Case {
    int32_t level;
    std::vector<uint8_t> before, after;
  } cases[] = {
      {256, {200, 100, 100, 7}, {254, 72, 72, 7}}, {256, {10, 200, 30, 255}, {0, 216, 22, 255}},
      {0, {200, 100, 100, 1}, {133, 133, 133, 1}}, {64, {200, 100, 100, 0}, {166, 116, 116, 0}},
      {192, {90, 90, 90, 5}, {90, 90, 90, 5}},     {128, {1, 2, 250, 3}, {1, 2, 250, 3}},
  };
  for (const Case& c : cases) {
    SaturationLevel = c.level;
    std::vector<uint8_t> pixels = c.before;
    AdjustSaturationSpan(pixels.data(), pixels.size());
    EXPECT_EQ(pixels, c.after) << "level " << c.level;
  }
  uint8_t untouched[4] = {200, 100, 100, 0};
  SaturationLevel = 256;
  AdjustSaturationSpan(untouched, 0);
  EXPECT_EQ(untouched[0], 200);
  SaturationLevel = kNeutralSaturation;
}

}  // namespace
}  // namespace qv
