// The picture effects against plain references written from their formulas (pixel by pixel, no
// spans, no clipping code of their own): rotation, the blits, the mix and the rule wipe, the
// differential copies, trim and resize on tiny odd-sized pictures, with and without alpha, with
// partial overlaps, with the destination being the source or sharing its payload, and with the
// values a script may give at the ends of the int32 range. The exchange of two objects is checked
// through the paths that find them.
#include "graphics/picture/cg_effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "error_capture.h"
#include "foundation/object_tree.h"
#include "foundation/portable_math.h"
#include "graphics/compositor.h"
#include "graphics/image_payload.h"
#include "graphics/kernels/blend_kernels.h"
#include "graphics/kernels/row_ops.h"
#include "graphics/picture/cg_nodes.h"
#include "tests/unit/headless_log_capture.h"
#include "tests/unit/image_files.h"
#include "tests/unit/sample_files.h"
#include "tests/unit/test_pixels.h"

namespace qv {
namespace {

using Bytes = std::vector<uint8_t>;

// A picture as the tests hold it: size and pixels, rows without padding.
struct Pic {
  int64_t width = 0;
  int64_t height = 0;
  Bytes pixels;
  // The offset is computed in 64 bits with rows of width * 4 bytes. Nothing is checked here, so
  // callers test inside() first, or the pointer lies outside `pixels`.
  uint8_t* at(int64_t x, int64_t y) { return pixels.data() + (y * width + x) * 4; }
  const uint8_t* at(int64_t x, int64_t y) const { return pixels.data() + (y * width + x) * 4; }
  bool inside(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// Pixels that are one of two colours, so that two such pictures agree in about half the places.
Bytes TwoColourPicture(int32_t width, int32_t height, uint32_t seed) {
  // The low bit of each pixel's first byte picks the colour. One colour has alpha 0xFF and the
  // other 0x11, so the blending tests that use these pictures meet both an opaque and a
  // translucent source.
  Bytes noise = TestPicture(width, height, seed);
  Bytes out(noise.size());
  for (size_t i = 0; i < out.size(); i += 4) {
    uint32_t pixel = noise[i] & 1 ? 0xFF00FF00u : 0x11223344u;
    std::memcpy(&out[i], &pixel, 4);
  }
  return out;
}

// Builds small pictures as nodes under one root, lets a test run an effect on them, and reads the
// result back as a Pic copy for comparison. The nodes belong to the root, and TearDown releases
// them. Tests that loop over cases call TearDown themselves at the end of each round so that the
// same names can be used again, which makes node and payload pointers from the round before
// invalid. Expected pictures are therefore computed from copies taken with Read, before the effect
// runs.
class CgEffectsTest : public ::testing::Test {
 protected:
  // The row kernels must be set up before any effect runs. MixByte also looks at which table was
  // installed to choose its rounding.
  static void SetUpTestSuite() {
    SetupRowOpTable();
    RegisterBlendKernels();
  }
  // Runs after each test and also by hand inside loops, so it has to work on an already empty
  // root. The loop ends only because releasing a node takes it out of the child list. Taking the
  // reported error keeps it from showing up in the next round.
  void TearDown() override {
    while (root_.first_child) ReleaseCgNode(root_.first_child);
    TakeReportedError();
  }

  // An image object as the command makes one for a new source: 1 x 1 without pixels.
  ObjectNode* Blank(const std::string& name) {
    // The key is counted up for each node and is not reset by TearDown, so no two nodes of one
    // test are created with the same key.
    ObjectNode* node = CreateObjectNode(&root_, name, false, ++key_);
    EXPECT_NE(NewImagePayload(node), nullptr);
    return node;
  }
  ObjectNode* Picture(const std::string& name, int32_t width, int32_t height, const Bytes& pixels,
                      uint8_t has_alpha = 0) {
    ObjectNode* node = Blank(name);
    SetPixels(node, width, height, pixels);
    PayloadOf(node)->has_alpha = has_alpha;
    return node;
  }
  ObjectNode* Picture(const std::string& name, int32_t width, int32_t height, uint32_t seed,
                      uint8_t has_alpha = 0) {
    return Picture(name, width, height, TestPicture(width, height, seed), has_alpha);
  }
  // A second node showing the same payload.
  ObjectNode* Sharing(const std::string& name, ObjectNode* other) {
    // The new node gets no payload of its own. Both nodes then lead to one payload, so pixels,
    // size, opacity and flags written through one are seen through the other.
    ObjectNode* node = CreateObjectNode(&root_, name, false, ++key_);
    ShareImagePayload(node, PayloadOf(other));
    return node;
  }
  static void SetPixels(ObjectNode* node, int32_t width, int32_t height, const Bytes& pixels) {
    // Replaces the buffer inside the existing payload, so each node sharing it sees the new
    // pixels. The old buffer is freed first, and `pixels` must hold exactly width * height * 4
    // bytes because its own size decides how much is copied.
    ImagePayload* image = PayloadOf(node);
    std::free(image->pixels);
    image->pixels = AllocCgBuffer(nullptr, width, height, nullptr);
    std::memcpy(image->pixels, pixels.data(), pixels.size());
    image->width = width;
    image->height = height;
  }
  // Returns a deep copy that later effects cannot change. A payload without pixels still gives its
  // width and height, 1 x 1 for Blank, but an empty vector, so at() must not be read on such a
  // result.
  static Pic Read(const ObjectNode* node) {
    const ImagePayload* image = PayloadOf(node);
    Pic pic{image->width, image->height, {}};
    if (image->pixels)
      pic.pixels.assign(image->pixels, image->pixels + size_t(image->width) * image->height * 4);
    return pic;
  }

  ObjectNode root_{};
  int64_t key_ = 0;
};

// How the object that an operation writes relates to the one it reads.
enum class Alias { kSeparate, kSameNode, kSharedPayload };
const char* AliasName(Alias alias) {
  return alias == Alias::kSeparate   ? "separate"
         : alias == Alias::kSameNode ? "same node"
                                     : "shared";
}

// ----- Rotation

// Every result pixel by itself: the source pixel the inverse rotation lands on, or the fill.
Pic RotateReference(const Pic& source, int32_t angle, uint8_t mode, Pic prior) {
  // `prior` comes in by value holding what the destination shows before the turn, and is
  // overwritten pixel by pixel. `source` stays untouched even when both were read from the same
  // node.
  int64_t w = source.width;
  int64_t h = source.height;
  // The remainder of a negative number is negative in C++, so 360 is added and the remainder taken
  // again: -90 becomes 270, and INT32_MIN gives -128 and then 232.
  int64_t a = ((int64_t{angle} % 360) + 360) % 360;
  double theta = static_cast<double>(a) * 3.1415926535 / 180;
  // The casts cut towards zero, and pi is written with ten decimals, so both matter to the last
  // bit. At 30 degrees an accurate sine comes out a hair under 0.5, which makes s 32767 and not
  // 32768.
  auto c = static_cast<int64_t>(65536 * PortableCos(theta));
  auto s = static_cast<int64_t>(65536 * PortableSin(theta));
  for (int64_t y = 0; y < h; ++y)
    for (int64_t x = 0; x < w; ++x) {
      int64_t sx = x, sy = y;
      // A half turn mirrors the indices exactly instead of turning about (w / 2, h / 2). With a
      // width of 8 the general formula would send x = 0 to 4 + 4 = 8, outside the picture, where w
      // - 1 - x gives 7.
      if (a == 180) {
        sx = w - 1 - x;
        sy = h - 1 - y;
      } else if (a != 0) {
        // The centre is added before the shift, and the shift rounds down for negative values too.
        // A position just left of the picture thus becomes -1 and is rejected by inside(), where a
        // division would pull it to column 0.
        sx = (65536 * (w / 2) + c * (x - w / 2) - s * (y - h / 2)) >> 16;
        sy = (65536 * (h / 2) + s * (x - w / 2) + c * (y - h / 2)) >> 16;
      }
      // Where no source pixel is hit, mode 11 clears the pixel and mode 12 leaves the prior one.
      // Quarter turns clear it in both modes.
      if (source.inside(sx, sy))
        std::memcpy(prior.at(x, y), source.at(sx, sy), 4);
      else if (mode == 11 || a == 90 || a == 270)
        std::memset(prior.at(x, y), 0, 4);
    }
  return prior;
}

// Runs each size, angle and mode against each kind of destination. `prior` models what the
// destination holds when the turn starts, which matters in mode 12, where uncovered places keep
// it.
TEST_F(CgEffectsTest, RotationMatchesTheFormulaAtEveryAngleIntoEveryDestination) {
  struct Size {
    int32_t w, h;
  };
  const Size sizes[] = {{1, 1}, {2, 3}, {7, 5}, {13, 9}, {8, 8}, {31, 17}};
  // Beside the quarter and half turns and their neighbours, the list has angles beyond one turn
  // (765 is 45, 3601 is 1), negative ones and both ends of int32.
  const int32_t angles[] = {0,   1,   30,  45,  89,  90, 91,  135, 179,  180,       181,
                            270, 300, 359, 360, -90, -1, 765, -45, 3601, INT32_MIN, INT32_MAX};
  enum class Into { kItself, kSecond, kOtherSize, kBlank, kSameNode, kShared };
  for (Size size : sizes)
    for (int32_t angle : angles)
      for (uint8_t mode : {11, 12})
        for (Into into : {Into::kItself, Into::kSecond, Into::kOtherSize, Into::kBlank,
                          Into::kSameNode, Into::kShared}) {
          SCOPED_TRACE(testing::Message() << size.w << "x" << size.h << " angle " << angle
                                          << " mode " << int(mode) << " into " << int(into));
          ObjectNode* t = Picture("t", size.w, size.h, 7, 0);
          // Copied before the call, because turning T in place or through a shared payload
          // overwrites these pixels.
          Pic source = Read(t);
          Pic blank{size.w, size.h, Bytes(source.pixels.size(), 0)};
          ObjectNode* s1 = nullptr;
          Pic prior = blank;  // a new buffer is cleared
          switch (into) {
            case Into::kItself:
              break;
            case Into::kSecond:
              s1 = Picture("s1", size.w, size.h, 99);
              prior = Read(s1);
              // A second picture of T's size keeps its buffer, so its old pixels remain visible in
              // mode 12.
              break;
            case Into::kOtherSize:
              // With a different width the destination is made anew at T's size, so its old pixels
              // must not show and `prior` stays blank.
              s1 = Picture("s1", size.w + 1, size.h, 99);
              break;
            case Into::kBlank:
              s1 = Blank("s1");
              break;
            case Into::kSameNode:
              s1 = t;
              // When T is also the destination, uncovered places in mode 12 keep T's own old
              // pixels, unlike a turn without a second node, which starts from a cleared buffer.
              prior = source;
              break;
            case Into::kShared:
              s1 = Sharing("s1", t);
              prior = source;
              break;
          }
          // The count passed to the call goes with the pointer: 0 when there is no second node and
          // T itself takes the result, 1 when S1 does.
          uint8_t n = s1 ? 1 : 0;
          ASSERT_EQ(RotateCg(t, s1, 0, 0, 0, 0, angle, n, mode), 0);
          ObjectNode* result = s1 ? s1 : t;
          Pic expected = RotateReference(source, angle, mode, prior);
          Pic got = Read(result);
          EXPECT_EQ(got.width, size.w);
          EXPECT_EQ(got.height, size.h);
          EXPECT_TRUE(got.pixels == expected.pixels);
          int64_t a = ((int64_t{angle} % 360) + 360) % 360;
          // T starts with has_alpha 0. Only multiples of 180 degrees leave it so, since there each
          // place has a source pixel. Other angles set it, even for a square picture turned by 90.
          EXPECT_EQ(PayloadOf(result)->has_alpha, a % 180 == 0 ? 0 : 1);
          if (into == Into::kSecond || into == Into::kOtherSize || into == Into::kBlank)
            EXPECT_TRUE(Read(t).pixels == source.pixels) << "T is only read";
          TearDown();
        }
}

TEST_F(CgEffectsTest, RotationEdgeCases) {
  // A quarter turn of a 200 x 100 picture: the rotated picture is 100 wide, centred.
  ObjectNode* wide = Picture("wide", 200, 100, 3, 0);
  for (uint8_t mode : {11, 12}) {
    ObjectNode* out = Picture("out" + std::to_string(mode), 200, 100, 4);
    ASSERT_EQ(RotateCg(wide, out, 0, 0, 0, 0, 90, 1, mode), 0);
    Pic got = Read(out);
    for (int64_t y = 0; y < 100; ++y)
      for (int64_t x = 0; x < 200; ++x) {
        uint32_t pixel;
        std::memcpy(&pixel, got.at(x, y), 4);
        // At 90 degrees c is 0 and s is 65536, so the source row is 50 + (x - 100) = x - 50. It
        // lies in 0..99 only for x from 50 to 149, and the side strips must be cleared in mode 12
        // as well.
        if (x < 50 || x >= 150) EXPECT_EQ(pixel, 0u) << x << "," << y << " mode " << int(mode);
      }
  }
  // -90 turns like 270; 360 copies and keeps T's has-alpha; 45 sets it.
  ObjectNode* a = Picture("a", 9, 7, 5, 0);
  ObjectNode* b = Picture("b", 9, 7, 5, 0);
  ObjectNode* same = Picture("same", 9, 7, 5, 0);
  ASSERT_EQ(RotateCg(a, nullptr, 0, 0, 0, 0, -90, 0, 11), 0);
  ASSERT_EQ(RotateCg(b, nullptr, 0, 0, 0, 0, 270, 0, 11), 0);
  EXPECT_TRUE(Read(a).pixels == Read(b).pixels);
  Pic before = Read(same);
  ASSERT_EQ(RotateCg(same, nullptr, 0, 0, 0, 0, 360, 0, 11), 0);
  EXPECT_TRUE(Read(same).pixels == before.pixels);
  EXPECT_EQ(PayloadOf(same)->has_alpha, 0);
  ASSERT_EQ(RotateCg(same, nullptr, 0, 0, 0, 0, 45, 0, 12), 0);
  EXPECT_EQ(PayloadOf(same)->has_alpha, 1);

  // A picture without pixels is read as nothing; an unknown mode does nothing.
  ObjectNode* blank = Blank("blank");
  ObjectNode* target = Picture("target", 3, 3, 8);
  Pic target_before = Read(target);
  // The call still returns 0, and the target keeps its pixels instead of being cleared or resized
  // to the blank's 1 x 1.
  EXPECT_EQ(RotateCg(blank, target, 0, 0, 0, 0, 30, 1, 11), 0);
  EXPECT_TRUE(Read(target).pixels == target_before.pixels);
  EXPECT_EQ(RotateCg(target, nullptr, 0, 0, 0, 0, 30, 0, 13), 0);
  EXPECT_TRUE(Read(target).pixels == target_before.pixels);
  EXPECT_EQ(TakeReportedError(), "");
}

// The fixed-point kernel truncates sines and cosines to 16.16 steps: one bit of difference between
// two maths libraries would move pixels. This constant is the same natively and under Wine.
TEST_F(CgEffectsTest, RotationChecksumIsTheSameOnEveryBuild) {
  // One running hash covers all angles without a reset, so a mismatch does not tell which angle
  // moved. Each step depends on the bytes before it, and the product wraps modulo 2^64 by the
  // rules of unsigned arithmetic. The expected value is tied to the picture size, the seed, the
  // mode, and the list and order of angles.
  uint64_t hash = 1469598103934665603u;
  for (int32_t angle : {1, 17, 30, 45, 60, 90, 123, 200, 271, 333, 359}) {
    ObjectNode* t = Picture("t", 61, 47, 11);
    ASSERT_EQ(RotateCg(t, nullptr, 0, 0, 0, 0, angle, 0, 11), 0);
    for (uint8_t byte : Read(t).pixels) hash = (hash ^ byte) * 1099511628211u;
    TearDown();
  }
  EXPECT_EQ(hash, 11530141802923381039u);
}

// ----- Placement and the blits

TEST_F(CgEffectsTest, ClipPlacesTheWholeSourceInTheDestination) {
  struct Row {
    int32_t dw, dh, sw, sh;
    int64_t x, y;
    CgClip expected;
  };
  // The expected fields are source x and y, destination x and y, width and height. For 20 x 10 at
  // (-5, 45), five columns are cut on the left, leaving 15, and 50 - 45 = 5 rows remain. A source
  // that misses the picture gives a size of zero or below that is not raised to 0, such as 50 - 60
  // = -10, so users of the clip must treat that as nothing to draw.
  const Row rows[] = {
      {50, 50, 20, 10, 5, 6, {0, 0, 5, 6, 20, 10}},          // inside
      {50, 50, 100, 100, -10, -10, {10, 10, 0, 0, 50, 50}},  // over every edge
      {50, 50, 20, 10, -5, 45, {5, 0, 0, 45, 15, 5}},        // left and bottom
      {50, 50, 20, 10, 40, -3, {0, 3, 40, 0, 10, 7}},        // right and top
      {50, 50, 100, 100, 60, 0, {0, 0, 60, 0, -10, 50}},     // beyond the right edge
      {50, 50, 20, 10, -20, 0, {20, 0, 0, 0, 0, 10}},        // just left of it
      {50,
       50,
       20,
       10,
       INT32_MIN,
       INT32_MAX,
       {-int64_t{INT32_MIN}, 0, 0, INT32_MAX, 20 + int64_t{INT32_MIN}, 50 - int64_t{INT32_MAX}}},
  };
  for (const Row& row : rows) {
    // Only the sizes are filled in and the pixel pointers stay null, so the clip is tested as pure
    // arithmetic on sizes and position.
    ImagePayload dest{};
    ImagePayload source{};
    dest.width = row.dw;
    dest.height = row.dh;
    source.width = row.sw;
    source.height = row.sh;
    CgClip clip = ClipCgRect(dest, source, row.x, row.y);
    SCOPED_TRACE(testing::Message() << row.x << "," << row.y);
    EXPECT_EQ(clip.source_x, row.expected.source_x);
    EXPECT_EQ(clip.source_y, row.expected.source_y);
    EXPECT_EQ(clip.dest_x, row.expected.dest_x);
    EXPECT_EQ(clip.dest_y, row.expected.dest_y);
    EXPECT_EQ(clip.width, row.expected.width);
    EXPECT_EQ(clip.height, row.expected.height);
  }
}

using PixelOp = std::function<void(uint8_t* d, const uint8_t* s)>;

// Every source pixel placed at (x, y) that lands inside the destination goes through `op`.
Pic PlaceReference(Pic dest, const Pic& source, int64_t x, int64_t y, const PixelOp& op) {
  // `dest` is a copy, so `source` keeps its old pixels even if both came from one node. Each
  // destination pixel is visited at most once, so the order of the loops does not matter. With
  // 64-bit positions INT32_MAX + sx cannot overflow.
  for (int64_t sy = 0; sy < source.height; ++sy)
    for (int64_t sx = 0; sx < source.width; ++sx)
      if (dest.inside(x + sx, y + sy)) op(dest.at(x + sx, y + sy), source.at(sx, sy));
  return dest;
}

// Checks four operations with one set of placements. For blits and blends the reference calls the
// row kernels for one pixel at a time, so what is tested is the placement and the choice of kernel
// for each opacity, not the blending arithmetic itself.
TEST_F(CgEffectsTest, BlitsAndDifferentialCopiesMatchThePixelRules) {
  struct Op {
    const char* name;
    int16_t t_opacity, s1_opacity;
  };
  const Op ops[] = {{"blit", 256, 256},  {"blit", 100, 256}, {"blit", 0, 256},
                    {"blend", 256, 256}, {"blend", 256, 77}, {"blend", 100, 77},
                    {"diff", 256, 256},  {"diff2", 256, 256}};
  struct Placement {
    int32_t tw, th, dw, dh, x, y;
  };
  // The placements lie inside, hang over edges, cover the whole destination or miss it entirely.
  // The two at the ends of int32 would wrap back into view if the position were added in 32 bits.
  const Placement placements[] = {{7, 5, 9, 6, 1, 1},
                                  {7, 5, 4, 3, -2, -1},
                                  {100, 100, 50, 50, -10, -10},
                                  {100, 100, 50, 50, 60, 0},
                                  {5, 3, 7, 7, -3, 4},
                                  {3, 3, 5, 5, INT32_MIN, 0},
                                  {3, 3, 5, 5, INT32_MAX, INT32_MAX},
                                  {9, 7, 9, 7, 0, 0}};
  // Returns the rule for one pixel. The lambdas copy the opacities and the flag, because they are
  // called after these locals are gone.
  auto pixel_op = [](const Op& op) -> PixelOp {
    std::string name = op.name;
    int32_t opacity = op.t_opacity;
    int32_t fade = op.s1_opacity;
    if (name == "blit")
      return [=](uint8_t* d, const uint8_t* s) {
        if (opacity == 256)
          RowComposite(d, s, 4);
        else if (opacity != 0)
          RowCompositeOpacity(d, s, opacity, 4);
      };
    if (name == "blend")
      return [=](uint8_t* d, const uint8_t* s) {
        if (opacity == 256)
          RowCompositeFadeDest(d, s, fade, 4);
        else
          RowCompositeFadeDestOpacity(d, s, fade, opacity, 4);
      };
    // "diff" copies the source pixel where the two differ and clears it where they agree, and
    // "diff2" does the reverse. The comparison must see the old destination pixel, so it comes
    // before the write.
    bool keep_equal = name == "diff2";
    return [=](uint8_t* d, const uint8_t* s) {
      bool equal = std::memcmp(d, s, 4) == 0;
      if (equal == keep_equal)
        std::memcpy(d, s, 4);
      else
        std::memset(d, 0, 4);
    };
  };
  auto run = [](const Op& op, ObjectNode* t, ObjectNode* s1, int32_t x, int32_t y) {
    std::string name = op.name;
    if (name == "blit") return BlitCg(t, s1, x, y, 0, 0, 1);
    if (name == "blend") return BlitCgBlend(t, s1, x, y, 0, 0, 1);
    if (name == "diff") return CopyCgDiff(t, s1, x, y, 0, 0, 0, 1);
    return CopyCgDiff2(t, s1, x, y, 0, 0, 0, 1);
  };
  for (const Op& op : ops) {
    for (const Placement& p : placements) {
      SCOPED_TRACE(testing::Message()
                   << op.name << " " << op.t_opacity << "/" << op.s1_opacity << " " << p.tw << "x"
                   << p.th << " onto " << p.dw << "x" << p.dh << " at " << p.x << "," << p.y);
      // Pictures of two colours give the differential copies both equal and unequal pixels. Two
      // noise pictures would hardly ever agree.
      ObjectNode* t = Picture("t", p.tw, p.th, TwoColourPicture(p.tw, p.th, 1));
      ObjectNode* s1 = Picture("s1", p.dw, p.dh, TwoColourPicture(p.dw, p.dh, 2));
      PayloadOf(t)->opacity = op.t_opacity;
      PayloadOf(s1)->opacity = op.s1_opacity;
      // Computed before the effect runs, since that overwrites S1.
      Pic expected = PlaceReference(Read(s1), Read(t), p.x, p.y, pixel_op(op));
      Pic source = Read(t);
      ASSERT_EQ(run(op, t, s1, p.x, p.y), 0);
      EXPECT_TRUE(Read(s1).pixels == expected.pixels);
      EXPECT_TRUE(Read(t).pixels == source.pixels);
      // The flag is expected even when the placement misses the destination and no pixel is
      // written. Only a blit at opacity 0 leaves it at 0.
      EXPECT_EQ(PayloadOf(s1)->has_alpha,
                op.t_opacity == 0 && std::string(op.name) == "blit" ? 0 : 1);
      TearDown();
    }
    // Onto itself, or a node sharing its payload: as onto a separate copy.
    for (Alias alias : {Alias::kSameNode, Alias::kSharedPayload}) {
      SCOPED_TRACE(testing::Message() << op.name << " onto itself, " << AliasName(alias));
      ObjectNode* t = Picture("t", 9, 7, TwoColourPicture(9, 7, 3));
      ObjectNode* s1 = alias == Alias::kSameNode ? t : Sharing("s1", t);
      // Here T and S1 have one payload and so only one opacity. The reference gets the same value
      // for both sides: the 100/77 blend runs as 100/100. Opacity 0 is replaced by 256 so that the
      // blit has something to write.
      PayloadOf(t)->opacity = op.t_opacity == 0 ? 256 : op.t_opacity;
      Op self = op;
      self.t_opacity = self.s1_opacity = PayloadOf(t)->opacity;
      // Moving the picture right and down makes a copy from the top left read pixels it has
      // already overwritten. The reference works on two separate copies, so a result that read its
      // own output would differ.
      Pic expected = PlaceReference(Read(t), Read(t), 2, 1, pixel_op(self));
      ASSERT_EQ(run(op, t, s1, 2, 1), 0);
      EXPECT_TRUE(Read(s1).pixels == expected.pixels);
      TearDown();
    }
  }
  // Without pixels on either side nothing is read or written.
  ObjectNode* blank = Blank("blank");
  ObjectNode* picture = Picture("picture", 3, 3, 4);
  Pic before = Read(picture);
  EXPECT_EQ(BlitCg(blank, picture, 0, 0, 0, 0, 1), 0);
  EXPECT_EQ(CopyCgDiff(picture, blank, 0, 0, 0, 0, 0, 1), 0);
  EXPECT_TRUE(Read(picture).pixels == before.pixels);
  // Neither being read nor being the destination gives the blank picture a buffer.
  EXPECT_EQ(PayloadOf(blank)->pixels, nullptr);
}

// ----- The mix and the wipe

// The mix of one byte: the row primitives halve at op 128 in their two-pixel groups (rounding as
// the installed set does) and use the formula on a last odd pixel.
uint8_t MixByte(int t, int s, int op, bool grouped) {
  // The two halvings differ when both bytes are odd: for 3 and 3 the SSE set gives (3 + 3 + 1) >>
  // 1 = 3, the other one 1 + 1 = 2. The reference must follow the installed table or it would fail
  // on one of them.
  if (op == 128 && grouped)
    return RowOpTable == &kRowOpsSse ? (t + s + 1) >> 1 : (t >> 1) + (s >> 1);
  // With op 256 the result is exactly s. For a falling value the shift rounds down: t = 10, s = 0,
  // op = 1 gives 10 + (-10 >> 8) = 9.
  return static_cast<uint8_t>(t + (((s - t) * op) >> 8));
}

// T placed at (x, y) in the destination; a pixel is written only where T, S1 (and the rule) all
// have one at T's coordinates.
Pic TransitionReference(Pic dest, const Pic& t, const Pic& s1, const Pic* rule, int64_t x,
                        int64_t y,
                        const std::function<void(uint8_t*, const uint8_t*, const uint8_t*,
                                                 const uint8_t*, int64_t column)>& op) {
  // S1 and the rule are looked up at T's coordinates, not the destination's, so moving T moves all
  // three together. `rule` is null for a mix, and `op` then gets a null rule pixel. `dest` is a
  // copy, so the pictures read are not changed on the way.
  for (int64_t sy = 0; sy < t.height; ++sy)
    for (int64_t sx = 0; sx < t.width; ++sx) {
      if (!dest.inside(x + sx, y + sy) || !s1.inside(sx, sy)) continue;
      if (rule && !rule->inside(sx, sy)) continue;
      op(dest.at(x + sx, y + sy), t.at(sx, sy), s1.at(sx, sy), rule ? rule->at(sx, sy) : nullptr,
         sx);
    }
  return dest;
}

// The first column of T that is written, and how many: what decides the mix's byte groups.
struct ColumnRun {
  int64_t first, count;
};
ColumnRun WrittenColumns(const Pic& dest, const Pic& t, const Pic& s1, int64_t x) {
  // T 7 wide and S1 5 wide at x = -2 on a picture 6 wide gives first = 2, end = min(7, 5, 8) = 5
  // and a count of 3: columns 2 and 3 form a group and column 4 is the odd one. When nothing is
  // visible the count can be negative, but then no pixel asks for it.
  int64_t first = std::max<int64_t>(0, -x);
  int64_t end = std::min({t.width, s1.width, dest.width - x});
  return {first, end - first};
}

// S2 is 6 x 6 and T is 7 x 5, so even at (0, 0) the last column of T is cut off. The cases add an
// S1 smaller or larger than T and positions that miss S2.
TEST_F(CgEffectsTest, MixCrossFadesWhereEveryPictureHasPixels) {
  struct Case {
    int32_t s1w, s1h, x, y;
  };
  const Case cases[] = {
      {7, 5, 0, 0}, {5, 4, -2, 1}, {9, 9, 3, -1}, {7, 5, INT32_MIN, 0}, {4, 2, 0, INT32_MAX}};
  const int32_t levels[] = {0, 1, 127, 128, 254, 255, 256, -5, INT32_MIN, INT32_MAX};
  for (const Case& c : cases)
    for (int32_t level : levels) {
      SCOPED_TRACE(testing::Message() << "S1 " << c.s1w << "x" << c.s1h << " at " << c.x << ","
                                      << c.y << " level " << level);
      ObjectNode* t = Picture("t", 7, 5, 1);
      ObjectNode* s1 = Picture("s1", c.s1w, c.s1h, 2);
      ObjectNode* s2 = Picture("s2", 6, 6, 3, 0);
      Pic pt = Read(t), ps1 = Read(s1), ps2 = Read(s2);
      // Levels are clamped and moved to 1..256. Level 0 therefore still has a weight of 1 / 256
      // for S1 and is not a plain copy of T, 127 gives the halving case 128, and 255 gives 256,
      // which is S1 exactly.
      int op = std::clamp(level, 0, 255) + 1;
      ColumnRun run = WrittenColumns(ps2, pt, ps1, c.x);
      Pic expected = TransitionReference(
          ps2, pt, ps1, nullptr, c.x, c.y,
          [&](uint8_t* d, const uint8_t* a, const uint8_t* b, const uint8_t*, int64_t column) {
            // Clearing the lowest bit of the count rounds it down to even. Columns before that
            // limit belong to a pair, and the one after it, if the count is odd, is computed by
            // the formula.
            bool grouped = (column - run.first) < (run.count & ~int64_t{1});
            for (int i = 0; i < 4; ++i) d[i] = MixByte(a[i], b[i], op, grouped);
          });
      ASSERT_EQ(BlitCgMasked(t, s1, s2, c.x, c.y, 0, 0, level, 2), 0);
      EXPECT_TRUE(Read(s2).pixels == expected.pixels);
      EXPECT_EQ(PayloadOf(s2)->has_alpha, 1);
      TearDown();
    }
  // Level 255 gives S1's pixels exactly.
  ObjectNode* t = Picture("t", 5, 3, 1);
  ObjectNode* s1 = Picture("s1", 5, 3, 2);
  ObjectNode* s2 = Picture("s2", 5, 3, 3);
  ASSERT_EQ(BlitCgMasked(t, s1, s2, 0, 0, 0, 0, 255, 2), 0);
  EXPECT_TRUE(Read(s2).pixels == Read(s1).pixels);
}

// The weights of the wipe, from the formula, in 64 bits.
int64_t RuleWeight(int64_t i, int64_t t, int64_t softness) {
  // The weight of T for rule byte i. Softness 256 is a hard edge. Otherwise the value is capped at
  // 256 but has no lower limit. With t = 128 and softness 64, i = 124 gives 3968 + 4096 - 8192 +
  // 128 = 0, so 1; i = 128 gives 129; i = 132 reaches the cap. The soft band between the two
  // pictures is thus only a few rule values wide.
  if (softness == 256) return i >= 256 - t ? 256 : 0;
  return std::min<int64_t>(255, ((i * softness) >> 1) + (softness >> 1) * t - 128 * softness + t) +
         1;
}

TEST_F(CgEffectsTest, CompositorRuleTableAtFullOpacityIsTheWipeFormula) {
  int32_t table[256];
  // The range stops short of 256 and 1 because the wipe treats those two as plain copies and needs
  // no weights there.
  for (int32_t t = 2; t <= 255; ++t)
    for (int32_t softness : {-16384, -300, -1, 0, 1, 64, 255, 256, 257, 1000, 16384}) {
      BuildRuleTable(table, t, softness, 256);
      for (int32_t i = 0; i < 256; ++i)
        ASSERT_EQ(table[i], RuleWeight(i, t, softness)) << t << " " << softness << " " << i;
    }
}

void WipePixel(uint8_t* d, const uint8_t* a, const uint8_t* b, const uint8_t* rule, int64_t t,
               int64_t softness) {
  // Only the first byte of the rule pixel counts. Weights below 2, negative ones included, give
  // S1's byte unchanged, and 256 gives T's byte exactly. In between, a = 200, b = 100 and w = 129
  // give 100 - (-12900 >> 8) = 100 + 51 = 151.
  int64_t w = RuleWeight(rule[0], t, softness);
  for (int i = 0; i < 4; ++i)
    d[i] = w < 2 ? b[i] : static_cast<uint8_t>(b[i] - (((b[i] - a[i]) * w) >> 8));
}

// Crosses the shapes and positions with progress and softness values up to the ends of int32.
// Progress outside 0..255 must act like the nearest end, while softness is used as given, which is
// why the reference computes in 64 bits.
TEST_F(CgEffectsTest, WipeFollowsTheRulePictureWhereEveryPictureHasPixels) {
  struct Case {
    int32_t s1w, s1h, rw, rh, x, y;
  };
  const Case cases[] = {{7, 5, 7, 5, 0, 0},
                        {5, 4, 7, 5, -2, 1},
                        {7, 5, 4, 6, 1, 2},
                        {9, 9, 9, 9, 3, -1},
                        {7, 5, 7, 5, INT32_MAX, INT32_MIN}};
  const int32_t progresses[] = {0, 1, 77, 128, 254, 255, 300, -4, INT32_MIN, INT32_MAX};
  const int32_t softnesses[] = {256, 64, 0, 1, -300, 100000, INT32_MAX, INT32_MIN};
  for (const Case& c : cases)
    for (int32_t progress : progresses)
      for (int32_t softness : softnesses) {
        SCOPED_TRACE(testing::Message()
                     << "S1 " << c.s1w << "x" << c.s1h << " rule " << c.rw << "x" << c.rh << " at "
                     << c.x << "," << c.y << " progress " << progress << " softness " << softness);
        ObjectNode* t = Picture("t", 7, 5, 1);
        ObjectNode* s1 = Picture("s1", c.s1w, c.s1h, 2);
        ObjectNode* rule = Picture("rule", c.rw, c.rh, 3);
        ObjectNode* s3 = Picture("s3", 6, 6, 4);
        Pic pt = Read(t), ps1 = Read(s1), prule = Read(rule), ps3 = Read(s3);
        // Progress 0 gives 256, 128 gives 128, and 255 and above give 1.
        int64_t tt = 256 - std::clamp(progress, 0, 255);
        // The three ranges differ in which pictures limit the area. At 256 T is copied whole, even
        // where S1 or the rule is too small. At 1 S1 is copied where T and S1 both have pixels,
        // and the rule's size does not matter. Only between them must all three have a pixel.
        Pic expected =
            tt == 256 ? PlaceReference(ps3, pt, c.x, c.y,
                                       [](uint8_t* d, const uint8_t* s) { std::memcpy(d, s, 4); })
            : tt <= 1 ? TransitionReference(ps3, pt, ps1, nullptr, c.x, c.y,
                                            [](uint8_t* d, const uint8_t*, const uint8_t* b,
                                               const uint8_t*, int64_t) { std::memcpy(d, b, 4); })
                      : TransitionReference(
                            ps3, pt, ps1, &prule, c.x, c.y,
                            [&](uint8_t* d, const uint8_t* a, const uint8_t* b, const uint8_t* r,
                                int64_t) { WipePixel(d, a, b, r, tt, softness); });
        ASSERT_EQ(RuleTransitionCg(t, s1, rule, s3, c.x, c.y, 0, 0, progress, softness, 3), 0);
        EXPECT_TRUE(Read(s3).pixels == expected.pixels);
        EXPECT_EQ(PayloadOf(s3)->has_alpha, 1);
        TearDown();
      }
}

TEST_F(CgEffectsTest, WipeAtHalfProgressShowsS1WhereTheRuleIsDarker) {
  const int32_t w = 16, h = 16;
  Bytes rule_pixels(w * h * 4);
  // The 256 pixels hold each blue value once, in order, so the pixel index is also the rule value.
  // The other bytes stay 0, which shows that the rule's alpha plays no part.
  for (int32_t i = 0; i < w * h; ++i) rule_pixels[i * 4] = static_cast<uint8_t>(i);  // blue 0..255
  ObjectNode* t = Picture("t", w, h, 1);
  ObjectNode* s1 = Picture("s1", w, h, 2);
  ObjectNode* rule = Picture("rule", w, h, rule_pixels);
  ObjectNode* s3 = Picture("s3", w, h, 4);
  // Progress 128 makes the threshold 256 - 128 = 128, and softness 256 is the hard edge: blue
  // 0..127 shows S1 and 128..255 shows T, with no mixed pixels.
  ASSERT_EQ(RuleTransitionCg(t, s1, rule, s3, 0, 0, 0, 0, 128, 256, 3), 0);
  Pic pt = Read(t), ps1 = Read(s1), got = Read(s3);
  for (int32_t i = 0; i < w * h; ++i)
    EXPECT_EQ(std::memcmp(&got.pixels[i * 4], i < 128 ? &ps1.pixels[i * 4] : &pt.pixels[i * 4], 4),
              0)
        << "blue " << i;
  ASSERT_EQ(RuleTransitionCg(t, s1, rule, s3, 0, 0, 0, 0, 0, 256, 3), 0);
  EXPECT_TRUE(Read(s3).pixels == pt.pixels);
  ASSERT_EQ(RuleTransitionCg(t, s1, rule, s3, 0, 0, 0, 0, 255, 256, 3), 0);
  EXPECT_TRUE(Read(s3).pixels == ps1.pixels);
}

// The destination is also one of the pictures being read. The offset (2, -1) makes each write land
// on a place that is read for another pixel, so an effect working directly in the buffer would see
// its own output.
TEST_F(CgEffectsTest, MixAndWipeIntoAPictureTheyReadSeeItsOldPixels) {
  for (Alias alias : {Alias::kSameNode, Alias::kSharedPayload})
    for (int which : {0, 1, 2}) {  // the destination is T, S1 or the rule
      SCOPED_TRACE(testing::Message() << AliasName(alias) << " with reader " << which);
      ObjectNode* readers[3] = {Picture("t", 9, 7, 1), Picture("s1", 9, 7, 2),
                                Picture("rule", 9, 7, 3)};
      ObjectNode* dest = alias == Alias::kSameNode ? readers[which] : Sharing("d", readers[which]);
      // All copies are taken before the wipe, since one of the readers is about to change.
      Pic pt = Read(readers[0]), ps1 = Read(readers[1]), prule = Read(readers[2]);
      Pic before = Read(dest);
      Pic wiped =
          TransitionReference(before, pt, ps1, &prule, 2, -1,
                              [](uint8_t* d, const uint8_t* a, const uint8_t* b, const uint8_t* r,
                                 int64_t) { WipePixel(d, a, b, r, 128, 64); });
      ASSERT_EQ(RuleTransitionCg(readers[0], readers[1], readers[2], dest, 2, -1, 0, 0, 128, 64, 3),
                0);
      EXPECT_TRUE(Read(dest).pixels == wiped.pixels);
      // A mix has no rule picture, so the round in which the destination is the rule ends here.
      if (which == 2) {
        TearDown();
        continue;
      }
      // The wipe has changed one of the readers through the destination. Putting the old pixels
      // back makes the copies pt and ps1 true again for the mix.
      SetPixels(dest, 9, 7, before.pixels);
      ColumnRun run = WrittenColumns(before, pt, ps1, 2);
      Pic mixed = TransitionReference(
          before, pt, ps1, nullptr, 2, -1,
          [&](uint8_t* d, const uint8_t* a, const uint8_t* b, const uint8_t*, int64_t column) {
            bool grouped = (column - run.first) < (run.count & ~int64_t{1});
            // Level 100 becomes op 101. That is not the halving value, so the pair grouping has no
            // influence on this case.
            for (int i = 0; i < 4; ++i) d[i] = MixByte(a[i], b[i], 101, grouped);
          });
      ASSERT_EQ(BlitCgMasked(readers[0], readers[1], dest, 2, -1, 0, 0, 100, 2), 0);
      EXPECT_TRUE(Read(dest).pixels == mixed.pixels);
      TearDown();
    }
}

TEST_F(CgEffectsTest, MixAndWipeReadPicturesWithoutPixelsAsNothing) {
  ObjectNode* t = Picture("t", 5, 5, 1);
  ObjectNode* s1 = Picture("s1", 5, 5, 2);
  ObjectNode* blank = Blank("blank");
  ObjectNode* dest = Picture("dest", 5, 5, 3);
  Pic before = Read(dest);
  EXPECT_EQ(BlitCgMasked(t, blank, dest, 0, 0, 0, 0, 100, 2), 0);
  EXPECT_EQ(RuleTransitionCg(t, s1, blank, dest, 0, 0, 0, 0, 100, 64, 3), 0);
  // At progress 255 the rule is not needed but S1 is, and in the next call, at progress 0, only T
  // is. Each call leaves out just the picture that its own shortcut would copy.
  EXPECT_EQ(RuleTransitionCg(t, blank, s1, dest, 0, 0, 0, 0, 255, 64, 3), 0);
  EXPECT_EQ(RuleTransitionCg(blank, s1, s1, dest, 0, 0, 0, 0, 0, 64, 3), 0);
  EXPECT_EQ(RuleTransitionCg(t, s1, nullptr, nullptr, 0, 0, 0, 0, 100, 64, 1), 0);
  EXPECT_EQ(BlitCgMasked(t, s1, nullptr, 0, 0, 0, 0, 100, 1), 0);
  EXPECT_TRUE(Read(dest).pixels == before.pixels);
  // A destination without pixels stays without.
  EXPECT_EQ(BlitCgMasked(t, s1, blank, 0, 0, 0, 0, 100, 2), 0);
  EXPECT_EQ(PayloadOf(blank)->pixels, nullptr);
}

// ----- Trim and resize

Pic Crop(const Pic& source, int64_t left, int64_t top, int64_t right, int64_t bottom) {
  // Right and bottom are inclusive, hence the + 1. The box must lie inside the source, as nothing
  // is checked here.
  Pic out{right - left + 1, bottom - top + 1, {}};
  out.pixels.resize(size_t(out.width * out.height * 4));
  for (int64_t y = 0; y < out.height; ++y)
    for (int64_t x = 0; x < out.width; ++x)
      std::memcpy(out.at(x, y), source.at(left + x, top + y), 4);
  return out;
}

// The trim from its rule: the box of non-zero alpha, each side kept or the picture's own.
Pic TrimReference(const Pic& source, uint8_t sides) {
  // -1 means that no visible pixel was found yet. Rows are scanned from top to bottom, so the
  // first hit fixes `top` and the last one leaves `bottom`, while left and right need a minimum
  // and maximum over all rows.
  int64_t left = -1, top = -1, right = -1, bottom = -1;
  for (int64_t y = 0; y < source.height; ++y)
    for (int64_t x = 0; x < source.width; ++x)
      if (source.at(x, y)[3] != 0) {
        left = left < 0 ? x : std::min(left, x);
        top = top < 0 ? y : top;
        right = std::max(right, x);
        bottom = y;
      }
  // Without a visible pixel there is no box to cut to, so the whole picture is the answer. With no
  // side chosen, the crop below uses the picture's own edges and gives the same.
  if (left < 0 && (sides & 15)) return source;
  // Bit 1 cuts the right side, 2 the left, 4 the bottom and 8 the top; a side without its bit
  // keeps the picture's edge. For the box (2, 3)..(7, 5) in 11 x 9, sides 2 gives columns 2..10
  // and all 9 rows.
  return Crop(source, sides & 2 ? left : 0, sides & 8 ? top : 0,
              sides & 1 ? right : source.width - 1, sides & 4 ? bottom : source.height - 1);
}

// A picture whose alpha is 0 outside the box (l, t)..(r, b).
Bytes AlphaBox(int32_t w, int32_t h, int32_t l, int32_t t, int32_t r, int32_t b) {
  Bytes pixels = TestPicture(w, h, 5);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t& alpha = pixels[(size_t(y) * w + x) * 4 + 3];
      // Zero alpha inside the box is raised to 1, so the visible box is exactly the one asked for,
      // whatever the noise holds. A box with l > r, as in the "none" shape, leaves the whole
      // picture invisible.
      if (x < l || x > r || y < t || y > b)
        alpha = 0;
      else if (alpha == 0)
        alpha = 1;
    }
  return pixels;
}

TEST_F(CgEffectsTest, TrimKeepsTheChosenEdgesOfTheVisibleBox) {
  struct Shape {
    const char* name;
    Bytes pixels;
  };
  const int32_t w = 11, h = 9;
  const Shape shapes[] = {{"box", AlphaBox(w, h, 2, 3, 7, 5)},
                          {"one pixel", AlphaBox(w, h, 5, 7, 5, 7)},
                          {"corner", AlphaBox(w, h, 0, 0, 0, 0)},
                          {"all", AlphaBox(w, h, 0, 0, w - 1, h - 1)},
                          {"none", AlphaBox(w, h, 1, 1, 0, 0)}};
  // kSameSize gives S1 the size the trim will produce, which is the case where its buffer must be
  // kept and not replaced.
  enum class Into { kItself, kSecond, kSameSize, kBlank, kSameNode, kShared };
  for (const Shape& shape : shapes)
    for (uint8_t sides = 0; sides < 16; ++sides)
      for (Into into : {Into::kItself, Into::kSecond, Into::kSameSize, Into::kBlank,
                        Into::kSameNode, Into::kShared}) {
        SCOPED_TRACE(testing::Message()
                     << shape.name << " sides " << int(sides) << " into " << int(into));
        ObjectNode* t = Picture("t", w, h, shape.pixels, 1);
        Pic source = Read(t);
        Pic expected = TrimReference(source, sides);
        ObjectNode* s1 = nullptr;
        if (into == Into::kSecond) s1 = Picture("s1", 3, 3, 9, 0);
        if (into == Into::kSameSize)
          s1 = Picture("s1", int32_t(expected.width), int32_t(expected.height), 9, 0);
        if (into == Into::kBlank) s1 = Blank("s1");
        if (into == Into::kSameNode) s1 = t;
        if (into == Into::kShared) s1 = Sharing("s1", t);
        // Kept only to compare the address afterwards.
        uint8_t* s1_buffer = s1 ? PayloadOf(s1)->pixels : nullptr;
        Pic s1_before = s1 ? Read(s1) : Pic{};
        ASSERT_EQ(TrimCg(t, s1, s1 ? 1 : 0, sides), 0);
        ObjectNode* result = s1 ? s1 : t;
        // With sides 0 even the invisible picture is copied whole, so that case goes through the
        // normal checks below.
        bool nothing_visible = std::string(shape.name) == "none" && (sides & 15);
        if (nothing_visible) {
          // Nothing to keep an edge of: both pictures stay as they were.
          EXPECT_TRUE(Read(t).pixels == source.pixels);
          if (s1) EXPECT_TRUE(Read(s1).pixels == s1_before.pixels);
        } else {
          Pic got = Read(result);
          EXPECT_EQ(got.width, expected.width);
          EXPECT_EQ(got.height, expected.height);
          EXPECT_TRUE(got.pixels == expected.pixels);
          // T has the flag set and the separate destinations start with 0, so the trim must carry
          // T's flag over to S1.
          EXPECT_EQ(PayloadOf(result)->has_alpha, 1);
          if (into == Into::kSameSize) EXPECT_EQ(PayloadOf(s1)->pixels, s1_buffer);
          if (into == Into::kSecond || into == Into::kSameSize || into == Into::kBlank)
            EXPECT_TRUE(Read(t).pixels == source.pixels);
        }
        TearDown();
      }
  // The lone opaque pixel at (5, 7) with every edge kept.
  ObjectNode* t = Picture("t", w, h, AlphaBox(w, h, 5, 7, 5, 7), 0);
  Pic source = Read(t);
  ASSERT_EQ(TrimCg(t, nullptr, 0, 15), 0);
  EXPECT_EQ(PayloadOf(t)->width, 1);
  EXPECT_EQ(PayloadOf(t)->height, 1);
  EXPECT_EQ(std::memcmp(PayloadOf(t)->pixels, source.at(5, 7), 4), 0);
  // Trimming does not set the flag by itself: T's 0 stays 0.
  EXPECT_EQ(PayloadOf(t)->has_alpha, 0);
}

// The resize from its rule: T at (left, top) on a grey transparent canvas.
Pic ResizeReference(const Pic& source, int64_t left, int64_t right, int64_t top, int64_t bottom) {
  // A positive margin adds to its side and a negative one cuts. With margins -20 and 25 a picture
  // 9 wide becomes 14 wide, and column x would show source column x + 20, which does not exist, so
  // the whole canvas is grey.
  Pic out{source.width + left + right, source.height + top + bottom, {}};
  out.pixels.resize(size_t(out.width * out.height * 4));
  const uint32_t grey = 0x00808080u;
  for (int64_t y = 0; y < out.height; ++y)
    for (int64_t x = 0; x < out.width; ++x)
      if (source.inside(x - left, y - top))
        std::memcpy(out.at(x, y), source.at(x - left, y - top), 4);
      else
        std::memcpy(out.at(x, y), &grey, 4);
  return out;
}

TEST_F(CgEffectsTest, ResizeGrowsAndCutsTheCanvasByMargins) {
  struct Margins {
    int32_t left, right, top, bottom;
  };
  const int32_t w = 9, h = 7;
  // Among the rows are cuts down to a single pixel (-8 and -6 on 9 x 7), growth on one side with a
  // cut on the other, and a left cut wider than the picture itself.
  const Margins rows[] = {{0, 0, 0, 0},   {10, 10, 0, 0}, {-3, 0, 0, 0},        {0, -3, -2, 0},
                          {2, -4, 1, -5}, {-8, 0, 0, -6}, {0, w - 1, 0, h - 1}, {-20, 25, 3, -9},
                          {1, 0, 0, 0},   {0, 0, 0, 1}};
  for (const Margins& m : rows)
    for (bool into_second : {false, true})
      for (uint8_t has_alpha : {0, 1}) {
        SCOPED_TRACE(testing::Message() << m.left << "," << m.right << "," << m.top << ","
                                        << m.bottom << (into_second ? " into S1" : ""));
        ObjectNode* t = Picture("t", w, h, 3, has_alpha);
        ObjectNode* s1 = into_second ? Blank("s1") : nullptr;
        Pic source = Read(t);
        ASSERT_EQ(ResizeCg(t, s1, into_second ? 1 : 0, m.left, m.right, m.top, m.bottom), 0);
        Pic expected = ResizeReference(source, m.left, m.right, m.top, m.bottom);
        ObjectNode* result = s1 ? s1 : t;
        Pic got = Read(result);
        EXPECT_EQ(got.width, expected.width);
        EXPECT_EQ(got.height, expected.height);
        EXPECT_TRUE(got.pixels == expected.pixels);
        // One growing side is enough to set the flag, even if the other sides cut, because the new
        // area is transparent. Pure cuts keep T's own flag.
        bool grows = m.left > 0 || m.right > 0 || m.top > 0 || m.bottom > 0;
        EXPECT_EQ(PayloadOf(result)->has_alpha, grows ? 1 : has_alpha);
        if (into_second) EXPECT_TRUE(Read(t).pixels == source.pixels);
        TearDown();
      }
  // The command's default rectangle as margins doubles the picture less one pixel.
  ObjectNode* t = Picture("t", 100, 100, 1);
  ASSERT_EQ(ResizeCg(t, nullptr, 0, 0, 99, 0, 99), 0);
  EXPECT_EQ(PayloadOf(t)->width, 199);
  EXPECT_EQ(PayloadOf(t)->height, 199);
}

TEST_F(CgEffectsTest, ResizeRefusesCanvasesItCannotMake) {
  struct Row {
    int32_t left, right, top, bottom;
    const char* box;    // the text of the message box, or empty
    uint32_t reported;  // the error number, or 0
  };
  // An empty or negative size gives only the message box, a width over 8192 gives the box and an
  // error number, and a height over the limit gives the number without a box. The sums need 64
  // bits: 9 + 2 * INT32_MAX does not fit in int32, and the text shows it capped at 2147483647. The
  // margin 8192 - 9 + 1 = 8184 makes the smallest width refused, 8193.
  const Row rows[] = {
      {-9, 0, 0, 0, "リサイズ後のサイズが不正です。", 0},
      {0, 0, 0, -7, "リサイズ後のサイズが不正です。", 0},
      {INT32_MIN, INT32_MIN, 0, 0, "リサイズ後のサイズが不正です。", 0},
      {0, 0, INT32_MIN, 0, "リサイズ後のサイズが不正です。", 0},
      {8192 - 9 + 1, 0, 0, 0, "ＣＧサイズが大きすぎます。X=8193, Y=7", 100010},
      {INT32_MAX, INT32_MAX, 0, 0, "ＣＧサイズが大きすぎます。X=2147483647, Y=7", 100010},
      {0, 0, INT32_MAX, INT32_MAX, "", 104030},
      {0, 0, 8192, 0, "", 104030},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message()
                 << row.left << "," << row.right << "," << row.top << "," << row.bottom);
    HeadlessLogCapture log;
    // Cleared so that a number left by the row before cannot satisfy the check at the end of this
    // one.
    gErrorReport.last_number = 0;
    ObjectNode* t = Picture("t", 9, 7, 2, 0);
    Pic before = Read(t);
    // A refused resize must leave size, pixels and flag as they were, so the checks have to come
    // before T is touched.
    EXPECT_EQ(ResizeCg(t, nullptr, 0, row.left, row.right, row.top, row.bottom), -1);
    EXPECT_EQ(PayloadOf(t)->width, 9);
    EXPECT_EQ(PayloadOf(t)->height, 7);
    EXPECT_TRUE(Read(t).pixels == before.pixels);
    EXPECT_EQ(PayloadOf(t)->has_alpha, 0);
    std::string text = log.Read();
    if (*row.box)
      EXPECT_NE(text.find(std::string("msgbox\tcaption=\ttext=") + row.box), std::string::npos)
          << text;
    else
      EXPECT_EQ(text.find("msgbox"), std::string::npos) << text;
    EXPECT_EQ(gErrorReport.last_number, row.reported);
    TearDown();
  }
  // A width of exactly 8192 is made.
  ObjectNode* t = Picture("t", 9, 7, 2, 0);
  EXPECT_EQ(ResizeCg(t, nullptr, 0, 8192 - 9, 0, 0, 0), 0);
  EXPECT_EQ(PayloadOf(t)->width, 8192);
}

// ----- The exchange of two objects

TEST_F(CgEffectsTest, SwapGivesEachNameTheOtherPicture) {
  for (uint8_t mode : {1, 2}) {
    SCOPED_TRACE(testing::Message() << "mode " << int(mode));
    // The node between the two shows that only a and b change places in the drawing order. The
    // field values set below differ on the two sides, so an exchange can be told from no exchange.
    ObjectNode* a = Picture("a", 3, 3, 1);
    ObjectNode* middle = Picture("m", 3, 3, 2);
    ObjectNode* b = Picture("b", 3, 3, 3);
    ImagePayload* pa = PayloadOf(a);
    ImagePayload* pb = PayloadOf(b);
    pa->x = 1, pa->y = 2, pa->visible = 1, pa->opacity = 100, pa->mask_opacity = 10,
    pa->mask_softness = 20, pa->blend_mode = 0;
    pb->x = 5, pb->y = 6, pb->visible = 0, pb->opacity = 200, pb->mask_opacity = 30,
    pb->mask_softness = 40, pb->blend_mode = 3;
    ASSERT_EQ(SwapLayers(a, b, mode), 0);
    // The path "a" now finds the node that showed b's picture, first in the drawing order.
    EXPECT_EQ(FindObjectByPath(&root_, "a", FindMode::kObject), b);
    EXPECT_EQ(FindObjectByPath(&root_, "b", FindMode::kObject), a);
    EXPECT_EQ(root_.first_child, b);
    EXPECT_EQ(root_.first_child->next_sibling, middle);
    EXPECT_EQ(root_.last_child, a);
    EXPECT_EQ(std::string(b->name, b->name_length), "a");
    // The nodes and payloads stay what they are; names, places in the list and positions change
    // hands. Position is exchanged in both modes, so b's picture now stands where a's stood.
    EXPECT_EQ(pb->x, 1);
    EXPECT_EQ(pb->y, 2);
    EXPECT_EQ(pa->x, 5);
    // Visibility, opacity, mask values and blend mode are exchanged only in mode 2. In mode 1 each
    // picture keeps its own.
    EXPECT_EQ(pb->visible, mode == 2 ? 1 : 0);
    EXPECT_EQ(pb->opacity, mode == 2 ? 100 : 200);
    EXPECT_EQ(pb->mask_opacity, mode == 2 ? 10 : 30);
    EXPECT_EQ(pb->mask_softness, mode == 2 ? 20 : 40);
    EXPECT_EQ(pb->blend_mode, mode == 2 ? 0 : 3);
    EXPECT_EQ(pa->blend_mode, mode == 2 ? 3 : 0);
    TearDown();
  }
}

TEST_F(CgEffectsTest, SwapKeepsEachNodesKindAndSurvivesOneNodeTwice) {
  ObjectNode* object = Picture("pic", 3, 3, 1);
  ObjectNode* folder = CreateObjectNode(&root_, "dir", true, ++key_);
  ASSERT_NE(NewImagePayload(folder), nullptr);
  ASSERT_EQ(SwapLayers(object, folder, 1), 0);
  // The folder now carries the name "pic" but is still found only as a folder.
  EXPECT_EQ(FindObjectByPath(&root_, "pic", FindMode::kFolder), folder);
  EXPECT_EQ(FindObjectByPath(&root_, "dir", FindMode::kObject), object);
  EXPECT_EQ(FindObjectByPath(&root_, "pic", FindMode::kObject), nullptr);
  // The hash is computed from the name together with the node's kind. After the exchange each node
  // needs a hash for its new name and its own kind, not the other node's old hash.
  EXPECT_EQ(folder->name_hash, NodeNameHash("pic", true));
  EXPECT_EQ(object->name_hash, NodeNameHash("dir", false));

  ImagePayload* image = PayloadOf(object);
  image->x = 4;
  // Exchanging a node with itself must neither unlink it nor lose values, so it is still found, x
  // is still 4 and the root still counts two children.
  ASSERT_EQ(SwapLayers(object, object, 2), 0);
  EXPECT_EQ(FindObjectByPath(&root_, "dir", FindMode::kObject), object);
  EXPECT_EQ(image->x, 4);
  EXPECT_EQ(root_.child_count, 2);
  ObjectNode* shared = Sharing("shared", object);
  // Here both nodes have the same payload, so exchanging its fields with themselves must leave
  // them unchanged.
  ASSERT_EQ(SwapLayers(object, shared, 2), 0);
  EXPECT_EQ(image->x, 4);
  // A null node is refused with 0, and a completed exchange returns 1, unlike SwapLayers, where 0
  // is success.
  EXPECT_EQ(SwapNodeOrder(nullptr, object), 0);
  EXPECT_EQ(SwapNodeOrder(object, shared), 1);
}

// ----- A real picture through every effect

#ifndef _WIN32

// A photograph of the JPEG library's test set as B, G, R, A bytes (alpha from the red byte, so
// that it varies), or an empty picture when the set is not unpacked here.
Pic SamplePhoto(const char* file) {
  std::string path = test::LibjpegSource() + "/testimages/" + file;
  FILE* in = std::fopen(path.c_str(), "rb");
  // An empty Pic is how a missing file or a failed decode is reported. The caller turns it into a
  // skipped test, not a failure.
  if (!in) return {};
  Bytes bytes;
  // `c` is an int because the byte 0xFF must stay different from EOF.
  for (int c; (c = std::fgetc(in)) != EOF;) bytes.push_back(static_cast<uint8_t>(c));
  std::fclose(in);
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> words;
  if (!test::ReferenceJpegPixels(bytes, &width, &height, &words)) return {};
  Pic pic{width, height, Bytes(words.size() * 4)};
  for (size_t i = 0; i < words.size(); ++i) {
    // Shifting left by 8 moves bits 16..23 into the alpha place: 0x00AABBCC becomes 0xAAAABBCC.
    uint32_t word = (words[i] & 0x00FFFFFFu) | (words[i] << 8 & 0xFF000000u);
    std::memcpy(&pic.pixels[i * 4], &word, 4);
  }
  return pic;
}

TEST_F(CgEffectsTest, PhotographsThroughEveryEffectMatchTheReferences) {
  Pic photo = SamplePhoto("testorig.jpg");
  Pic other = SamplePhoto("testimgint.jpg");
  // Both pictures must have the same size, since `other` serves as the prior destination of the
  // rotation reference, which indexes it with the photo's dimensions.
  if (photo.pixels.empty() || other.width != photo.width || other.height != photo.height)
    GTEST_SKIP() << "the JPEG library's test pictures are not unpacked (scripts/build_deps.sh)";
  auto w = static_cast<int32_t>(photo.width);
  auto h = static_cast<int32_t>(photo.height);
  // Releases all earlier nodes and makes a new pair, so each block starts from unchanged
  // photographs. Pointers from the block before must not be used afterwards.
  auto fresh = [&] {
    TearDown();
    return std::pair{Picture("t", w, h, photo.pixels, 1), Picture("s1", w, h, other.pixels, 1)};
  };
  for (int32_t angle : {30, 90, 200})
    for (uint8_t mode : {11, 12}) {
      auto [t, s1] = fresh();
      ASSERT_EQ(RotateCg(t, s1, 0, 0, 0, 0, angle, 1, mode), 0);
      EXPECT_TRUE(Read(s1).pixels == RotateReference(photo, angle, mode, other).pixels) << angle;
    }
  {
    auto [t, s1] = fresh();
    ASSERT_EQ(BlitCg(t, s1, -17, 23, 0, 0, 1), 0);
    EXPECT_TRUE(Read(s1).pixels ==
                PlaceReference(other, photo, -17, 23, [](uint8_t* d, const uint8_t* s) {
                  RowComposite(d, s, 4);
                }).pixels);
  }
  {
    auto [t, s1] = fresh();
    ObjectNode* s3 = Picture("s3", w, h, 9);
    Pic before = Read(s3);
    // S1 is also passed as the rule, so one node is read in two roles. Its first byte per pixel
    // steers the wipe between T and S1 itself.
    ASSERT_EQ(RuleTransitionCg(t, s1, s1, s3, 11, -5, 0, 0, 128, 64, 3), 0);
    EXPECT_TRUE(
        Read(s3).pixels ==
        TransitionReference(before, photo, other, &other, 11, -5,
                            [](uint8_t* d, const uint8_t* a, const uint8_t* b, const uint8_t* r,
                               int64_t) { WipePixel(d, a, b, r, 128, 64); })
            .pixels);
  }
  {
    auto [t, s1] = fresh();
    ASSERT_EQ(TrimCg(t, nullptr, 0, 15), 0);
    EXPECT_TRUE(Read(t).pixels == TrimReference(photo, 15).pixels);
    // The resize works on S1, which the trim above has not touched, so its reference starts from
    // the full second photograph.
    ASSERT_EQ(ResizeCg(s1, nullptr, 0, 5, -7, 3, -2), 0);
    EXPECT_TRUE(Read(s1).pixels == ResizeReference(other, 5, -7, 3, -2).pixels);
  }
}
#endif

// ----- Every script value at the ends of its range, on every kind of picture

TEST_F(CgEffectsTest, ExtremeValuesNeverReachOutsideAPicture) {
  // The values sit at and next to the ends of int32 and around sizes the pictures have or may
  // have.
  const int32_t values[] = {INT32_MIN, INT32_MIN + 1, -8193, -1, 0, 1, 3, 8192, INT32_MAX};
  for (int32_t v : values)
    for (int32_t u : {INT32_MIN, 0, 2, INT32_MAX}) {
      SCOPED_TRACE(testing::Message() << v << " " << u);
      ObjectNode* t = Picture("t", 5, 3, 1, 1);
      ObjectNode* small = Picture("small", 2, 1, 2);
      ObjectNode* blank = Blank("blank");
      ObjectNode* shared = Sharing("shared", t);
      for (ObjectNode* other : {small, blank, shared, t}) {
        // Only the return values are checked here; an access outside a buffer has to show as a
        // crash or through a memory checker. The calls are not independent: each works on the
        // sizes and pixels that the calls before it left.
        EXPECT_EQ(RotateCg(t, other, v, u, v, u, v, 1, 11), 0);
        EXPECT_EQ(BlitCg(t, other, v, u, v, u, 1), 0);
        EXPECT_EQ(BlitCgBlend(other, t, v, u, v, u, 1), 0);
        EXPECT_EQ(BlitCgMasked(t, other, small, v, u, v, u, v, 2), 0);
        EXPECT_EQ(RuleTransitionCg(t, other, small, shared, v, u, v, u, v, u, 3), 0);
        EXPECT_EQ(RuleTransitionCg(t, small, other, t, u, v, v, u, u, v, 3), 0);
        // The cast keeps the low byte, so -1 and INT32_MAX both become 255 and INT32_MIN becomes
        // 0. The same holds for the sides passed to the trim.
        EXPECT_EQ(CopyCgDiff(other, t, v, u, v, u, uint8_t(v), 1), 0);
        EXPECT_EQ(CopyCgDiff2(t, other, u, v, v, u, uint8_t(u), 1), 0);
        EXPECT_EQ(TrimCg(t, other, 1, uint8_t(v)), 0);
      }
      // The results are not checked because both outcomes occur: margins of 0 are accepted, while
      // INT32_MIN is refused.
      ResizeCg(small, blank, 1, v, u, u, v);
      ResizeCg(t, nullptr, 0, u, v, v, u);
      TakeReportedError();
      TearDown();
    }
}

}  // namespace
}  // namespace qv
