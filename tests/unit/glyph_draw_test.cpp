// Glyph drawing against a plain reference written from the rules: every output pixel samples the
// bitmap bit by bit, interpolates its colour per channel and lands where its rotation says. The
// bitmap is whatever the headless twin rendered; the reference reads the same bitmap, so only the
// rules above it are compared, never the shapes.
#include "text/glyph_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "foundation/engine_state.h"
#include "foundation/error_report.h"
#include "foundation/object_tree.h"
#include "graphics/image_payload.h"
#include "test_pixels.h"
#include "text/fonts.h"
#include "text/fonts_internal.h"

namespace qv {
namespace {

constexpr uint32_t kColour = 0x1020F1;
constexpr uint32_t kSecond = 0x506020;
constexpr uint32_t kMid = 0x304089;  // per channel c1 + trunc((c2 - c1) / 2); blue rounds to zero

// A picture of random pixels wrapped in a node, as the layer tree holds it.
struct Layer {
  ImagePayload payload{};
  ObjectNode node{};
  std::vector<uint8_t> pixels;
  Layer(int32_t width, int32_t height, uint32_t seed = 3)
      : pixels(TestPicture(width, height, seed)) {
    payload.width = width;
    payload.height = height;
    payload.pixels = pixels.data();
    node.payload = &payload;
  }
};

// ----- The reference.

struct Style {
  uint32_t colour = kColour, second = kSecond;
  uint8_t mode = 1, rotation = 0;
  uint32_t size = 20, line_height = 20;
  uint8_t antialias = 1, blend = 0;
};

GlyphStyle Styled(const Style& st) {
  return {.colour = st.colour,
          .second_colour = st.second,
          .gradient_mode = st.mode,
          .rotation = st.rotation,
          .size = st.size,
          .line_height = st.line_height,
          .antialias = st.antialias,
          .blend = st.blend};
}

bool BitIsInk(const GlyphSurface& glyph, int64_t x, int64_t y) {
  if (y >= glyph.side) return false;
  return ((glyph.bits[y * (glyph.side / 8) + x / 8] >> (7 - x % 8)) & 1) == 0;
}

int Channel(uint32_t colour, int shift) { return (colour >> shift) & 0xFF; }

int Interpolate(int from, int to, int64_t step, int64_t steps) {
  return steps == 0 ? from : static_cast<int>(from + (to - from) * step / steps);
}

void RefBlit(const Style& st, int64_t x, int64_t y, Layer* layer) {
  const GlyphSurface& glyph = FontSlotAt(0).glyph;
  const int64_t s = st.size, lh = st.line_height;
  const int rotation = st.rotation > 3 ? 0 : st.rotation;
  const int64_t w = layer->payload.width, h = layer->payload.height;
  auto fits = [&](int64_t bw, int64_t bh) {
    return x >= 0 && y >= 0 && x + bw <= w && y + bh <= h;
  };
  if (!fits(s, lh) || (rotation % 2 == 1 && !fits(lh, s))) return;
  const GlyphCorners k = GlyphGradientCorners(st.mode, rotation, st.colour, st.second);
  const int64_t divisor = std::max<int64_t>(1, 100 * lh / s);
  for (int64_t r = 0; r < lh; ++r) {
    for (int64_t c = 0; c < s; ++c) {
      int colour[3];
      for (int ch = 0; ch < 3; ++ch) {
        const int left =
            Interpolate(Channel(k.top_left, 8 * ch), Channel(k.bottom_left, 8 * ch), r, lh - 1);
        const int right =
            Interpolate(Channel(k.top_right, 8 * ch), Channel(k.bottom_right, 8 * ch), r, lh - 1);
        colour[ch] = Interpolate(left, right, c, s - 1);
      }
      int64_t px = x + c, py = y + r;
      if (rotation == 1) px = x + lh - 1 - r, py = y + c;
      if (rotation == 2) px = x + s - 1 - c, py = y + lh - 1 - r;
      if (rotation == 3) px = x + r, py = y + s - 1 - c;
      uint8_t* d = &layer->pixels[(py * w + px) * 4];
      if (st.antialias != 1) {
        const bool ink = BitIsInk(glyph, c, 100 * r / divisor);
        if (!ink && st.blend != 0) continue;
        for (int ch = 0; ch < 3; ++ch) d[ch] = static_cast<uint8_t>(ink ? colour[ch] : 0);
        d[3] = 255;
        continue;
      }
      int count = 0;
      for (int64_t row = 400 * r / divisor, i = 0; i < 4; ++i)
        for (int64_t j = 0; j < 4; ++j) count += BitIsInk(glyph, 4 * c + j, row + i);
      const int alpha = std::min(18 * count, 255);
      if (st.blend == 0) {
        for (int ch = 0; ch < 3; ++ch) d[ch] = static_cast<uint8_t>(colour[ch]);
        d[3] = static_cast<uint8_t>(alpha);
        continue;
      }
      const int weight = alpha + 1;
      const int new_alpha = (d[3] + weight - ((d[3] * weight) >> 8) - 1) & 0xFF;
      for (int ch = 0; ch < 3; ++ch)
        d[ch] = static_cast<uint8_t>(d[ch] + (colour[ch] - d[ch]) * weight / (new_alpha + 1));
      d[3] = static_cast<uint8_t>(new_alpha);
    }
  }
}

void RefDrawGlyph(const Style& st, uint32_t edge, int32_t x, int32_t y, Layer* layer) {
  const int64_t e = edge;
  if (edge == 0) {
    RefBlit(st, x, y, layer);
  } else if (edge <= 10) {
    const int64_t offsets[9][2] = {{e, -e}, {e, 0},   {e, e},  {0, -e}, {0, 0},
                                   {0, e},  {-e, -e}, {-e, 0}, {-e, e}};
    for (auto [dx, dy] : offsets) RefBlit(st, x + dx, y + dy, layer);
  } else {
    const int64_t k = e - 10;
    RefBlit(st, x + k, y, layer);
    RefBlit(st, x, y + k, layer);
    RefBlit(st, x + k, y + k, layer);
  }
}

class GlyphDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSyntheticFontFamilies(nullptr, -1);
    ASSERT_EQ(InitFontCatalogue(), 0);
    ASSERT_EQ(SelectFontByName("ＭＳ Ｐゴシック"), 1);
  }
  // Draws with DrawGlyph and with the reference on two copies of one picture.
  static void ExpectSameAsReference(const char* text, const Style& st, uint32_t edge, int32_t x,
                                    int32_t y, int32_t width = 64, int32_t height = 48) {
    Layer drawn(width, height), expected(width, height);
    DrawGlyph(text, Styled(st), edge, x, y, &drawn.node);
    RefDrawGlyph(st, edge, x, y, &expected);
    const std::string where = std::string(text) + " mode " + std::to_string(st.mode) +
                              " rotation " + std::to_string(st.rotation) + " size " +
                              std::to_string(st.size) + "x" + std::to_string(st.line_height) +
                              " aa " + std::to_string(st.antialias) + " blend " +
                              std::to_string(st.blend) + " edge " + std::to_string(edge);
    EXPECT_EQ(drawn.payload.has_alpha, 1) << where;
    EXPECT_TRUE(drawn.pixels == expected.pixels) << where;
  }
};

// The blended blit's pixel rule, four pixels at a time and single ones, against the rule written
// with a plain division: every pair of glyph and target alpha, with colours that include the
// largest differences both ways, runs of empty and opaque targets with and without ink, in rows of
// every length up to a few steps at every start.
TEST(GlyphPixels, LaidOverByTheRuleForEveryPairOfAlphas) {
  auto reference = [](uint8_t* d, uint32_t pixel) {
    const int weight = static_cast<int>(pixel >> 24) + 1;
    const int new_alpha = (d[3] + weight - ((d[3] * weight) >> 8) - 1) & 0xFF;
    for (int c = 0; c < 3; ++c) {
      const int colour = static_cast<int>((pixel >> (8 * c)) & 0xFF);
      d[c] = static_cast<uint8_t>(d[c] + (colour - d[c]) * weight / (new_alpha + 1));
    }
    d[3] = static_cast<uint8_t>(new_alpha);
  };
  std::mt19937 rng(17);
  // Every pair of alphas, then 4096 pixels of runs.
  constexpr uint32_t kPixels = 65536 + 4096;
  std::vector<uint32_t> pixels(kPixels);
  std::vector<uint8_t> target(kPixels * 4);
  for (uint32_t i = 0; i < kPixels; ++i) {
    const uint32_t kind = rng() % 4;
    // Black over white, white over black, or any colours.
    const uint32_t colour = kind == 0 ? 0 : kind == 1 ? 0xFFFFFF : rng() & 0xFFFFFF;
    const uint8_t below = kind == 0 ? 255 : kind == 1 ? 0 : static_cast<uint8_t>(rng());
    pixels[i] = colour | ((i >> 8) & 0xFF) << 24;
    for (int c = 0; c < 3; ++c) target[i * 4 + c] = kind < 2 ? below : static_cast<uint8_t>(rng());
    target[i * 4 + 3] = static_cast<uint8_t>(i);
  }
  // Runs of empty and of opaque targets, under runs of no ink too, which may be taken whole.
  for (uint32_t i = 65536; i < kPixels; ++i) {
    const uint32_t kind = i / 8 % 4;
    if (kind == 0) target[i * 4 + 3] = 0;
    if (kind >= 1) target[i * 4 + 3] = 255;
    if (kind == 2) pixels[i] &= 0xFFFFFF;
    if (kind == 3 && i % 16 == 0) pixels[i] |= 0x01000000;
  }
  std::vector<uint8_t> expected = target;
  for (uint32_t i = 0; i < kPixels; ++i) reference(&expected[i * 4], pixels[i]);
  std::vector<uint8_t> got = target;
  LayGlyphPixelsOver(got.data(), pixels.data(), kPixels);
  ASSERT_TRUE(got == expected);
  for (int32_t start = 0; start < 4; ++start) {
    for (int32_t count = 0; count <= 13; ++count) {
      got = target;
      std::vector<uint8_t> want = target;
      LayGlyphPixelsOver(got.data() + 4 * start, pixels.data() + 300 * count, count);
      for (int32_t i = 0; i < count; ++i)
        reference(&want[4 * (start + i)], pixels[300 * count + i]);
      ASSERT_TRUE(got == want) << "start " << start << " count " << count;
    }
  }
}

TEST_F(GlyphDrawTest, CornersFollowTheModeAndTurnWithTheText) {
  const GlyphCorners upright[9] = {
      {kColour, kColour, kColour, kColour}, {kColour, kColour, kSecond, kSecond},
      {kSecond, kSecond, kColour, kColour}, {kColour, kSecond, kColour, kSecond},
      {kSecond, kColour, kSecond, kColour}, {kColour, kMid, kMid, kSecond},
      {kMid, kColour, kSecond, kMid},       {kSecond, kMid, kMid, kColour},
      {kMid, kSecond, kColour, kMid},
  };
  const int turned[4][9] = {{0, 1, 2, 3, 4, 5, 6, 7, 8},
                            {0, 3, 4, 2, 1, 8, 5, 6, 7},
                            {0, 2, 1, 4, 3, 7, 8, 5, 6},
                            {0, 4, 3, 1, 2, 6, 7, 8, 5}};
  auto same = [](const GlyphCorners& a, const GlyphCorners& b) {
    return a.top_left == b.top_left && a.top_right == b.top_right &&
           a.bottom_left == b.bottom_left && a.bottom_right == b.bottom_right;
  };
  for (int rotation = 0; rotation < 6; ++rotation) {
    for (int mode = 0; mode < 12; ++mode) {
      // Modes above 8 and rotations above 3 draw as 0.
      const int expected = mode > 8 ? 0 : turned[rotation > 3 ? 0 : rotation][mode];
      const GlyphCorners corners = GlyphGradientCorners(mode, rotation, kColour, kSecond);
      EXPECT_TRUE(same(corners, upright[expected])) << mode << " " << rotation;
    }
  }
  const GlyphCorners plain = GlyphGradientCorners(7, 0, kColour, kNoSecondColour);
  EXPECT_TRUE(same(plain, upright[0]));
}

TEST_F(GlyphDrawTest, BlitsMatchTheReferenceOverModesRotationsAndBlends) {
  for (uint8_t antialias : {1, 0}) {
    for (uint8_t blend : {0, 1}) {
      for (uint8_t rotation = 0; rotation < 5; ++rotation) {
        for (uint8_t mode : {0, 1, 3, 5, 8, 9}) {
          Style st;
          st.antialias = antialias, st.blend = blend, st.rotation = rotation, st.mode = mode;
          ExpectSameAsReference("あ", st, 0, 7, 5);
          st.line_height = 31;  // stretched rows, and a box that is not square when turned
          ExpectSameAsReference("g", st, 0, 3, 9);
        }
      }
    }
  }
}

TEST_F(GlyphDrawTest, ExtremeBoxesStayWithinTheBitmapAndTheirColours) {
  struct Box {
    uint32_t size, line_height;
    int32_t width, height;
  };
  // s = 1 takes the left colour; L = 1 the top one; L = 1 at s = 256 has a row divisor of 0;
  // a line height far below the size samples rows past the bitmap's end.
  const Box boxes[] = {{1, 20, 8, 24},   {20, 1, 24, 8},    {256, 1, 260, 4},
                       {256, 4, 260, 8}, {256, 9, 260, 12}, {9, 200, 12, 204}};
  for (const Box& b : boxes) {
    for (uint8_t antialias : {1, 0}) {
      for (uint8_t blend : {0, 1}) {
        Style st;
        st.size = b.size, st.line_height = b.line_height, st.antialias = antialias,
        st.blend = blend;
        st.mode = 5;
        ExpectSameAsReference("字", st, 0, 1, 1, b.width, b.height);
      }
    }
  }
}

TEST_F(GlyphDrawTest, EdgesThickenOrCastAShadowInOrder) {
  for (uint32_t edge : {0u, 1u, 5u, 10u, 11u, 12u, 30u}) {
    for (uint8_t antialias : {1, 0}) {
      for (uint8_t blend : {0, 1}) {
        Style st;
        st.antialias = antialias, st.blend = blend, st.mode = 6, st.rotation = 1;
        ExpectSameAsReference("永", st, edge, 20, 14);
      }
    }
  }
}

TEST_F(GlyphDrawTest, BoxesReachingOutsideThePictureDrawNothing) {
  struct Case {
    int32_t x, y;
    uint8_t rotation;
    uint32_t size, line_height;
  };
  const Case cases[] = {
      {-1, 0, 0, 20, 20}, {0, -1, 0, 20, 20}, {45, 0, 0, 20, 20}, {0, 29, 0, 20, 20},
      {0, 0, 1, 50, 20},  {0, 0, 3, 60, 10},  {0, 0, 0, 257, 20}, {0, 0, 0, 0, 20},
      {0, 0, 0, 20, 0},   {60, 0, 1, 10, 2},
  };
  for (const Case& c : cases) {
    Layer layer(64, 48), untouched(64, 48);
    const Style st{.rotation = c.rotation, .size = c.size, .line_height = c.line_height};
    DrawGlyph("あ", Styled(st), 0, c.x, c.y, &layer.node);
    EXPECT_TRUE(layer.pixels == untouched.pixels) << c.x << " " << c.y << " " << int{c.rotation};
  }
  // A shadow far off, and layers without a picture, draw nothing either.
  Layer layer(64, 48), untouched(64, 48);
  DrawGlyph("あ", Styled({}), 0xFFFFFFFF, 0, 0, &layer.node);
  EXPECT_TRUE(layer.pixels == untouched.pixels);
  ImagePayload empty{};
  ObjectNode bare{};
  bare.payload = &empty;
  int32_t width = 0, height = 0;
  MeasureText("あ", 20, 20, 0, 1, &width, &height);
  EXPECT_EQ(DrawGlyph("あ", Styled({}), 0, 0, 0, &bare), width);
  EXPECT_EQ(DrawGlyph("あ", Styled({}), 0, 0, 0, nullptr), width);
}

TEST_F(GlyphDrawTest, AdvanceIsTheMeasuredWidthAndAFailedGlyphDrawsNothing) {
  Layer layer(64, 48);
  int32_t width = 0, height = 0;
  MeasureText("W", 30, 30, 0, 1, &width, &height);
  const GlyphStyle large = Styled({.size = 30, .line_height = 30});
  EXPECT_EQ(DrawGlyph("W", large, 0, 0, 0, &layer.node), width);

  FreeFontSlots();
  SetSyntheticGlyphFailure(GlyphObjectsResult::kFontFailed);
  Layer failed(64, 48), untouched(64, 48);
  EXPECT_EQ(DrawGlyph("W", large, 0, 0, 0, &failed.node), 0);
  EXPECT_TRUE(failed.pixels == untouched.pixels);
  SetSyntheticGlyphFailure(GlyphObjectsResult::kMade);
  ResetErrorReport();
  StopFlag = 0;
}

}  // namespace
}  // namespace qv
