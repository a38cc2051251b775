// Scaling a picture into itself or a second object: each scaler against a plain reference written
// from its formulas (tiny odd sizes, partial and outside rectangles, real pictures), the choice of
// buffer (reuse, shrink, new), aliasing, worker counts, and script values far out of range.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "foundation/error_report.h"
#include "foundation/object_tree.h"
#include "foundation/portable_math.h"
#include "foundation/settings.h"
#include "graphics/image_payload.h"
#include "graphics/kernels/cpu_features.h"
#include "graphics/kernels/frame_scalers.h"
#include "graphics/kernels/resample_lanczos.h"
#include "graphics/kernels/scale_tables.h"
#include "graphics/picture/cg_nodes.h"
#include "graphics/picture/cg_scaling.h"
#include "graphics/worker_pool.h"
#include "tests/unit/error_capture.h"
#include "tests/unit/image_files.h"
#include "tests/unit/sample_files.h"
#include "tests/unit/test_pixels.h"

namespace qv {
namespace {

using Pixels = std::vector<uint8_t>;

struct Picture {
  int32_t width = 0, height = 0;
  Pixels pixels;
  uint8_t Channel(int64_t x, int64_t y, int c) const {
    return pixels[static_cast<size_t>((y * width + x) * 4 + c)];
  }
};

Picture MakePicture(int32_t width, int32_t height, uint32_t seed) {
  return {width, height, TestPicture(width, height, seed)};
}

uint8_t Clamp255(int64_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// The first..end-1 destination indices whose source index lies inside 0..limit-1, scanning from
// the first non-negative one to the first that reaches the limit.
template <typename At>
std::pair<int32_t, int32_t> ValidRange(int32_t count, int64_t limit, At at) {
  int32_t first = 0, end = count;
  for (int32_t i = 0; i < count; ++i) {
    if (at(i) < 0)
      first = i + 1;
    else if (at(i) >= limit) {
      end = i;
      break;
    }
  }
  return {first, end};
}

// ---- Cubic convolution ----

Pixels ReferenceBicubic(const Picture& s, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                        int32_t dw, int32_t dh) {
  int32_t k[513];
  for (int i = 0; i <= 512; ++i) {
    double t = i / 256.0;
    double v = t <= 1 ? 1 - 2 * t * t + t * t * t : 4 - 8 * t + 5 * t * t - t * t * t;
    k[i] = static_cast<int32_t>(std::trunc(256 * v));
  }
  auto distance = [](int m, int64_t f) -> int64_t {
    return m == 0 ? 256 + f : m == 1 ? f : m == 2 ? 256 - f : 512 - f;
  };
  auto row_position = [&](int64_t j) { return ((j * 65536) / dh) * (int64_t{y1} - y0 + 1) >> 8; };
  auto column_position = [&](int64_t i) {
    return ((i * 65536) / dw) * (int64_t{x1} - x0 + 1) >> 8;
  };
  auto rows = ValidRange(dh, s.height, [&](int32_t j) { return y0 + (row_position(j) >> 8); });
  auto columns = ValidRange(dw, s.width, [&](int32_t i) { return x0 + (column_position(i) >> 8); });
  Pixels out(static_cast<size_t>(dw) * dh * 4, 0);
  for (int32_t j = rows.first; j < rows.second; ++j) {
    for (int32_t i = columns.first; i < columns.second; ++i) {
      int64_t py = row_position(j), px = column_position(i);
      int64_t sum[4] = {}, weights = 0;
      for (int m = 0; m < 4; ++m) {
        for (int n = 0; n < 4; ++n) {
          int64_t index = (y0 + (py >> 8) + m - 1) * s.width + x0 + (px >> 8) + n - 1;
          if (index < 0 || index >= int64_t{s.width} * s.height) continue;
          int64_t w = k[distance(m, py & 255)] * k[distance(n, px & 255)] / 256;
          for (int c = 0; c < 4; ++c) sum[c] += s.pixels[index * 4 + c] * w;
          weights += w;
        }
      }
      if (weights == 0) weights = 1;
      for (int c = 0; c < 4; ++c)
        out[(static_cast<size_t>(j) * dw + i) * 4 + c] = Clamp255(sum[c] / weights);
    }
  }
  return out;
}

// ---- Bilinear with two samples per pixel in each direction ----

Pixels ReferenceSupersampled(const Picture& s, int32_t sx0, int32_t sy0, int32_t sx1, int32_t sy1,
                             int32_t w100, int32_t h100) {
  const int32_t dw = w100 / 100, dh = h100 / 100;
  struct Axis {
    int64_t origin, span, before = 0, after = 0, divisor, sample_divisor;
    int64_t At(int64_t i) const { return span * (256 * i + before) / divisor + after; }
    int64_t Sample(int64_t i) const { return span * (256 * i + before) / sample_divisor + after; }
  };
  auto axis = [](int32_t a0, int32_t a1, int32_t size100) {
    Axis a;
    a.origin = a0 / 100;
    a.span = int64_t{a1} - a0;
    int64_t fraction = (int64_t{a0} % 100) * 256 / 100;
    (size100 < a.span ? a.before : a.after) = fraction;
    a.divisor = int64_t{size100} - 100 == 0 ? 100 : int64_t{size100} - 100;
    a.sample_divisor = 2 * int64_t{size100} - 100 == 0 ? 100 : 2 * int64_t{size100} - 100;
    return a;
  };
  const Axis ax = axis(sx0, sx1, w100), ay = axis(sy0, sy1, h100);
  auto rows = ValidRange(dh, s.height, [&](int32_t j) { return ay.origin + (ay.At(j) >> 8); });
  auto columns = ValidRange(dw, s.width, [&](int32_t i) { return ax.origin + (ax.At(i) >> 8); });
  auto curve = [](int64_t f) {
    return static_cast<int64_t>(std::clamp(std::trunc(1.25 * (f - 128) + 128), 0.0, 255.0));
  };
  auto clamp_to = [](int64_t v, int64_t last) { return std::clamp<int64_t>(v, 0, last); };
  auto sample = [&](int64_t row_sample, int64_t column_sample, int c) {
    int64_t y = ay.Sample(row_sample);
    int64_t fy = y & 255;
    int64_t e = ax.Sample(column_sample);
    e = static_cast<int32_t>(static_cast<uint32_t>((e & ~int64_t{255}) | curve(e & 255)));
    int64_t fx = e & 255;
    int64_t sy = ay.origin + (y >> 8), sx = ax.origin + (e >> 8);
    int64_t top = clamp_to(sy, s.height - 1), bottom = clamp_to(sy + 1, s.height - 1);
    int64_t left = clamp_to(sx, s.width - 1), right = clamp_to(sx + 1, s.width - 1);
    int64_t upper = (s.Channel(left, top, c) * (256 - fx) + s.Channel(right, top, c) * fx) >> 8;
    int64_t lower =
        (s.Channel(left, bottom, c) * (256 - fx) + s.Channel(right, bottom, c) * fx) >> 8;
    return (upper * (256 - fy) + lower * fy) >> 8;
  };
  Pixels out(static_cast<size_t>(dw) * dh * 4, 0);
  for (int32_t j = rows.first; j < rows.second; ++j)
    for (int32_t i = columns.first; i < columns.second; ++i)
      for (int c = 0; c < 4; ++c) {
        int64_t even = (sample(2 * j, 2 * i, c) + sample(2 * j + 1, 2 * i, c) + 1) >> 1;
        int64_t odd = (sample(2 * j, 2 * i + 1, c) + sample(2 * j + 1, 2 * i + 1, c) + 1) >> 1;
        out[(static_cast<size_t>(j) * dw + i) * 4 + c] =
            static_cast<uint8_t>((even + odd + 1) >> 1);
      }
  return out;
}

// ---- Lanczos, two lobes ----

double Sinc(double x) {
  const double pi = 3.1415927410125732;
  return x == 0 ? 1 : PortableSin(pi * x) / (pi * x);
}
double Lanczos2(double x) {
  return std::fabs(x) < 2 ? Sinc(std::fabs(x)) * Sinc(std::fabs(x) / 2) : 0;
}

// One direction: out[i] from in[0..n) at the taps of i, with stride steps between taps.
struct LanczosAxis {
  double scale, support, factor;
  LanczosAxis(int32_t n, int32_t m) {
    scale = n == 1 ? m : m == 1 ? 1.0 / n : double(m - 1) / (n - 1);
    // Enlarging keeps the kernel two source pixels wide; reducing widens it to 2 / scale.
    support = scale > 1 ? 2 : 2 / scale;
    factor = scale > 1 ? 1 : scale;
  }
  // Σ value x weight / (1 + Σ weight) over the taps inside 0..n-1.
  template <typename Value>
  uint8_t Pixel(int32_t i, int32_t n, Value value) const {
    double c = i / scale;
    int64_t sum = 0, weights = 0;
    for (int64_t t = int64_t(std::floor(c - support)); t <= int64_t(std::ceil(c + support)); ++t) {
      if (t < 0 || t >= n) continue;
      int64_t w = int64_t(std::trunc(Lanczos2((c - t) * factor) * factor * 65536));
      sum += value(t) * w;
      weights += w;
    }
    return Clamp255(sum / (weights == -1 ? 1 : 1 + weights));
  }
};

Picture ReferenceLanczos(const Picture& s, int32_t dw, int32_t dh) {
  Picture across{dw, s.height, Pixels(size_t(dw) * s.height * 4)};
  LanczosAxis h(s.width, dw), v(s.height, dh);
  for (int32_t y = 0; y < s.height; ++y)
    for (int32_t x = 0; x < dw; ++x)
      for (int c = 0; c < 4; ++c)
        across.pixels[(size_t(y) * dw + x) * 4 + c] =
            h.Pixel(x, s.width, [&](int64_t t) { return s.Channel(t, y, c); });
  Picture out{dw, dh, Pixels(size_t(dw) * dh * 4)};
  for (int32_t y = 0; y < dh; ++y)
    for (int32_t x = 0; x < dw; ++x)
      for (int c = 0; c < 4; ++c)
        out.pixels[(size_t(y) * dw + x) * 4 + c] =
            v.Pixel(y, s.height, [&](int64_t t) { return across.Channel(x, t, c); });
  return out;
}

size_t DifferingPixels(const Pixels& a, const Pixels& b) {
  size_t count = a.size() != b.size();
  for (size_t i = 0; i + 3 < std::min(a.size(), b.size()); i += 4)
    count += std::memcmp(a.data() + i, b.data() + i, 4) != 0;
  return count;
}

// ---- Running the scalers directly ----

Pixels RunBicubic(const Picture& s, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t dw,
                  int32_t dh) {
  Pixels out(size_t(dw) * dh * 4, 0xCD);
  ResampleCgBicubic(out.data(), s.pixels.data(), x0, y0, x1, y1, s.width, s.height, dw, dh);
  return out;
}

Pixels RunSupersampled(const Picture& s, int32_t sx0, int32_t sy0, int32_t sx1, int32_t sy1,
                       int32_t w100, int32_t h100) {
  Pixels out(size_t(w100 / 100) * (h100 / 100) * 4, 0xCD);
  ResampleCgThreaded(out.data(), s.pixels.data(), sx0, sy0, sx1, sy1, s.width, s.height, w100,
                     h100);
  return out;
}

Pixels RunLanczos(const Picture& s, int32_t dw, int32_t dh) {
  Pixels out(size_t(dw) * dh * 4, 0xCD);
  EXPECT_TRUE(ResampleCgLanczos(out.data(), s.pixels.data(), s.width, s.height, dw, dh));
  return out;
}

// Rectangles in whole pixels for the bicubic; the supersampled cases take them times 100 plus
// the fractions given.
struct RectCase {
  const char* what;
  int32_t width, height;  // source
  int32_t x0, y0, x1, y1;
  int32_t dw, dh;
};

constexpr RectCase kRectCases[] = {
    {"enlarge whole", 7, 5, 0, 0, 6, 4, 13, 11},
    {"reduce whole", 13, 11, 0, 0, 12, 10, 5, 3},
    {"same size", 9, 7, 0, 0, 8, 6, 9, 7},
    {"partial rectangle", 15, 13, 3, 2, 9, 10, 11, 7},
    {"reaching outside on every side", 9, 7, -3, -2, 11, 9, 17, 13},
    {"wholly outside", 9, 7, 20, 0, 30, 6, 5, 5},
    {"one output pixel", 9, 7, 2, 3, 8, 6, 1, 1},
    {"one-pixel source", 1, 1, 0, 0, 0, 0, 5, 3},
    {"one column", 1, 9, 0, 0, 0, 8, 3, 5},
    {"mirrored", 9, 7, 8, 6, 0, 0, 5, 4},
};

TEST(CgScaling, BicubicMatchesReference) {
  uint32_t seed = 1;
  for (const RectCase& c : kRectCases) {
    SCOPED_TRACE(c.what);
    const Picture s = MakePicture(c.width, c.height, seed++);
    EXPECT_EQ(DifferingPixels(RunBicubic(s, c.x0, c.y0, c.x1, c.y1, c.dw, c.dh),
                              ReferenceBicubic(s, c.x0, c.y0, c.x1, c.y1, c.dw, c.dh)),
              0u);
  }
}

// A tap left of column 0 is the last pixel of the row above (the sum runs over the pixels as one
// run), and nothing before the first pixel or after the last is read.
TEST(CgScaling, BicubicTapLeftOfTheEdgeReadsTheRowAbove) {
  Picture s = MakePicture(4, 3, 7);
  // Twice as wide: output column 1 sits half-way into column 0, so the tap at column -1 weighs.
  const Pixels before = RunBicubic(s, 0, 0, 3, 2, 8, 3);
  s.pixels[(0 * 4 + 3) * 4] ^= 0x80;  // blue of the last pixel of row 0
  const Pixels after = RunBicubic(s, 0, 0, 3, 2, 8, 3);
  EXPECT_NE(before[(1 * 8 + 1) * 4], after[(1 * 8 + 1) * 4]);
  EXPECT_EQ(after, ReferenceBicubic(s, 0, 0, 3, 2, 8, 3));
}

TEST(CgScaling, SupersampledMatchesReferenceOnAnyWorkerCount) {
  struct Fraction {
    int32_t x0, y0, x1, y1;
  };
  // Whole pixels, then fractional corners (positive and negative).
  constexpr Fraction kFractions[] = {{0, 0, 0, 0}, {37, 61, -12, 45}, {-45, -70, 99, 3}};
  for (int workers : {0, 1, 2, 4, 8}) {
    if (workers) ASSERT_EQ(StartWorkers(workers), 0);
    uint32_t seed = 1;
    for (const RectCase& c : kRectCases) {
      for (const Fraction& f : kFractions) {
        SCOPED_TRACE(testing::Message()
                     << c.what << ", fraction " << f.x0 << ", workers " << workers);
        const Picture s = MakePicture(c.width, c.height, seed++);
        const int32_t sx0 = c.x0 * 100 + f.x0, sy0 = c.y0 * 100 + f.y0;
        const int32_t sx1 = c.x1 * 100 + f.x1, sy1 = c.y1 * 100 + f.y1;
        const int32_t w100 = c.dw * 100 + 37, h100 = c.dh * 100;
        EXPECT_EQ(DifferingPixels(RunSupersampled(s, sx0, sy0, sx1, sy1, w100, h100),
                                  ReferenceSupersampled(s, sx0, sy0, sx1, sy1, w100, h100)),
                  0u);
      }
    }
    StopWorkers();
  }
}

// Random rectangles around tiny pictures (inside, across the edges, mirrored, far off) and
// random sizes, for the three scalers of this operation's own.
TEST(CgScaling, RandomRectanglesMatchTheReferences) {
  uint32_t state = 99;
  auto next = [&state](int32_t low, int32_t high) {
    state = state * 1664525u + 1013904223u;
    return low + static_cast<int32_t>((state >> 8) % static_cast<uint32_t>(high - low + 1));
  };
  for (int k = 0; k < 300; ++k) {
    const Picture s = MakePicture(next(1, 9), next(1, 9), static_cast<uint32_t>(k));
    const int32_t x0 = next(-1200, 1200), y0 = next(-1200, 1200);
    const int32_t x1 = next(-1200, 1200), y1 = next(-1200, 1200);
    const int32_t w100 = next(100, 1300), h100 = next(100, 1300);
    SCOPED_TRACE(testing::Message()
                 << s.width << "x" << s.height << " (" << x0 << ", " << y0 << ")-(" << x1 << ", "
                 << y1 << ") to " << w100 << " x " << h100);
    EXPECT_EQ(DifferingPixels(RunSupersampled(s, x0, y0, x1, y1, w100, h100),
                              ReferenceSupersampled(s, x0, y0, x1, y1, w100, h100)),
              0u);
    const int32_t dw = w100 / 100, dh = h100 / 100;
    EXPECT_EQ(DifferingPixels(RunBicubic(s, x0 / 100, y0 / 100, x1 / 100, y1 / 100, dw, dh),
                              ReferenceBicubic(s, x0 / 100, y0 / 100, x1 / 100, y1 / 100, dw, dh)),
              0u);
    EXPECT_EQ(DifferingPixels(RunLanczos(s, dw, dh), ReferenceLanczos(s, dw, dh).pixels), 0u);
  }
}

// A whole 100 x 100 picture at twice the size: 400 sample columns from column 0 to column 99,
// both at fraction 0.
TEST(CgScaling, SupersampledColumnTableSpansTheSource) {
  const Picture s = MakePicture(100, 100, 3);
  RunSupersampled(s, 0, 0, 9900, 9900, 20000, 20000);
  EXPECT_EQ(ScaleColumnTable[0], 0u);
  EXPECT_EQ(ScaleColumnTable[399], 99u * 256);
}

TEST(CgScaling, LanczosKernel) {
  EXPECT_EQ(SincKernel(0), 1.0);
  EXPECT_EQ(LanczosKernel(0), 1.0);
  EXPECT_EQ(LanczosKernel(2), 0.0);
  EXPECT_EQ(LanczosKernel(-7.5), 0.0);
  const double pi = std::numbers::pi;
  for (double x : {0.25, 0.5, 1.0, 1.5, 1.75})
    EXPECT_NEAR(LanczosKernel(-x), std::sin(pi * x) * std::sin(pi * x / 2) / (pi * x * pi * x / 2),
                1e-7)
        << x;
}

TEST(CgScaling, LanczosMatchesReference) {
  struct Size {
    int32_t width, height, dw, dh;
  };
  constexpr Size kSizes[] = {
      {7, 5, 13, 11},  // enlarging
      {13, 11, 5, 3},  // reducing
      {9, 7, 9, 7},    // same size
      {4, 3, 7, 3},    // enlarging one way
      {9, 7, 1, 1},    // one output pixel
      {1, 1, 5, 3},    // one source pixel
      {1, 9, 6, 2},    // one column, reduced the other way
      {31, 3, 2, 5},   // strong reduction
  };
  uint32_t seed = 11;
  for (const Size& z : kSizes) {
    SCOPED_TRACE(testing::Message() << z.width << "x" << z.height << " to " << z.dw << "x" << z.dh);
    const Picture s = MakePicture(z.width, z.height, seed++);
    EXPECT_EQ(DifferingPixels(RunLanczos(s, z.dw, z.dh), ReferenceLanczos(s, z.dw, z.dh).pixels),
              0u);
  }
}

// Enlarging keeps every output pixel near the colour of a flat picture: a kernel narrowed to
// destination pixels would leave every other column without a tap.
TEST(CgScaling, LanczosEnlargingCoversEveryColumn) {
  for (int32_t width : {1, 4}) {
    Picture s{width, 2, Pixels(size_t(width) * 2 * 4, 200)};
    const Pixels out = RunLanczos(s, 7, 3);
    for (size_t b = 0; b < out.size(); ++b) ASSERT_NEAR(out[b], 200, 2) << width << " byte " << b;
  }
}

TEST(CgScaling, LanczosWeightTableRefusesAbsurdReductions) {
  ResampleWeights weights;
  gErrorReport.last_number = 0;
  EXPECT_FALSE(BuildResampleWeights(&weights, 0, 1, 1 << 26, 1, 2));
  EXPECT_EQ(gErrorReport.last_number, 104030u);
  TakeReportedError();
  // A reasonable table still builds, and both ends of an enlargement weigh one source pixel.
  ASSERT_TRUE(BuildResampleWeights(&weights, 1, 3, 1, 7, 1));
  EXPECT_EQ(weights.scale, 3.0);
  EXPECT_EQ(weights.At(static_cast<int32_t>(0 - weights.First(0)), 0), 65536);
  EXPECT_EQ(weights.At(static_cast<int32_t>(2 - weights.First(6)), 6), 65536);
}

// A column two million pixels tall reduced to one pixel would want a weight table of gigabytes:
// refused as no memory, and the picture is left cleared rather than undrawn.
TEST(CgScaling, LanczosWithoutItsTablesClearsTheDestination) {
  const Picture s{1, 1 << 21, Pixels(size_t{4} << 21, 90)};
  Pixels out(4, 0xCD);
  gErrorReport.last_number = 0;
  EXPECT_FALSE(ResampleCgLanczos(out.data(), s.pixels.data(), s.width, s.height, 1, 1));
  EXPECT_EQ(gErrorReport.last_number, 104030u);
  EXPECT_EQ(out, Pixels(4, 0));
  TakeReportedError();
}

// The weights come from our own sine, so the outputs are the same in every build; the Windows
// build runs this too.
TEST(CgScaling, LanczosChecksumIsTheSameEverywhere) {
  uint64_t hash = 1469598103934665603ull;
  const int32_t sizes[][4] = {{23, 17, 41, 29}, {23, 17, 9, 6}, {5, 40, 3, 71}, {64, 1, 7, 1}};
  uint32_t seed = 5;
  for (const auto& z : sizes) {
    const Picture s = MakePicture(z[0], z[1], seed++);
    for (uint8_t byte : RunLanczos(s, z[2], z[3])) hash = (hash ^ byte) * 1099511628211ull;
  }
  EXPECT_EQ(hash, 17708734227913161569ull);
}

// ---- Through the objects ----

class CgScalingObjects : public testing::Test {
 protected:
  ~CgScalingObjects() override {
    for (ObjectNode* node : nodes_) ReleaseCgNode(node);
    TakeReportedError();
  }

  ObjectNode* BareNode() {
    ObjectNode* node =
        CreateObjectNode(&root_, "n" + std::to_string(nodes_.size()), false, nodes_.size() + 1);
    nodes_.push_back(node);
    return node;
  }

  // A picture of the test pattern `seed`, or without pixels for seed 0.
  ObjectNode* Node(int32_t width, int32_t height, uint32_t seed, uint8_t has_alpha = 0) {
    ObjectNode* node = BareNode();
    ImagePayload* payload = NewImagePayload(node);
    if (seed) {
      payload->pixels = AllocCgBuffer(nullptr, width, height, nullptr);
      payload->width = width;
      payload->height = height;
      const Pixels pixels = TestPicture(width, height, seed);
      std::memcpy(payload->pixels, pixels.data(), pixels.size());
    }
    payload->has_alpha = has_alpha;
    return node;
  }

  static Picture PictureOf(const ObjectNode* node) {
    const ImagePayload* p = PayloadOf(node);
    Picture picture{p->width, p->height, {}};
    if (p->pixels) picture.pixels.assign(p->pixels, p->pixels + size_t(p->width) * p->height * 4);
    return picture;
  }

  ObjectNode root_{};
  std::vector<ObjectNode*> nodes_;
};

// Every mode into a new buffer equals its scaler, given the geometry in its unit (whole pixels
// or hundredths); mode 21 takes the threaded bilinear only when SSE is there and allowed; mode 51
// takes the whole picture whatever the rectangle.
TEST_F(CgScalingObjects, EveryModeDrawsItsScaler) {
  ObjectNode* t = Node(11, 9, 3, 1);
  const Picture s = PictureOf(t);
  const int32_t sx0 = 150, sy0 = 220, sx1 = 940, sy1 = 700, w100 = 1700, h100 = 1300;
  auto frame_scaler = [&](auto scaler, bool hundredths) {
    Pixels out(17 * 13 * 4);
    if (hundredths)
      scaler(out.data(), s.pixels.data(), sx0, sy0, sx1, sy1, 11, 9, w100, h100);
    else
      scaler(out.data(), s.pixels.data(), 1, 2, 9, 7, 11, 9, 17, 13);
    return out;
  };
  struct Case {
    uint8_t mode, sse, use_sse;
    Pixels expected;
  };
  const Case cases[] = {
      {kScaleNearest, 1, 1, frame_scaler(ScaleFrameNearest, false)},
      {kScaleFiltered, 1, 1, frame_scaler(ScaleFrameThreaded, true)},
      {kScaleFiltered, 0, 1, frame_scaler(ScaleFrameFiltered, true)},
      {kScaleFiltered, 1, 0, frame_scaler(ScaleFrameFiltered, true)},
      {kScaleBicubic, 1, 1, ReferenceBicubic(s, 1, 2, 9, 7, 17, 13)},
      {kScaleSupersampled, 1, 1, ReferenceSupersampled(s, sx0, sy0, sx1, sy1, w100, h100)},
      {kScaleLanczos, 1, 1, ReferenceLanczos(s, 17, 13).pixels},
  };
  // The two bilinear scalers round differently on this picture, so the choice shows.
  ASSERT_NE(cases[1].expected, cases[2].expected);
  const CpuFeatures saved_cpu = gCpuFeatures;
  const uint8_t saved_switch = gSettings.use_sse;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.mode} << " sse " << int{c.sse} << int{c.use_sse});
    gCpuFeatures.sse = c.sse;
    gSettings.use_sse = c.use_sse;
    ObjectNode* second = Node(1, 1, 0);
    ASSERT_EQ(ScaleCgToLayer(t, second, sx0, sy0, sx1, sy1, w100, h100, 1, c.mode), 0);
    const Picture out = PictureOf(second);
    EXPECT_EQ(out.width, 17);
    EXPECT_EQ(out.height, 13);
    EXPECT_EQ(PayloadOf(second)->has_alpha, 1);
    EXPECT_EQ(DifferingPixels(out.pixels, c.expected), 0u);
  }
  gCpuFeatures = saved_cpu;
  gSettings.use_sse = saved_switch;
}

// S1 already of the new size is drawn over in place; with the keep-buffer flag a smaller request
// keeps the buffer and changes only the size; anything else gets a new buffer.
TEST_F(CgScalingObjects, ReusesOrShrinksTheDestinationBuffer) {
  ObjectNode* t = Node(20, 20, 1, 1);
  ObjectNode* same = Node(30, 30, 2);
  const uint8_t* kept = PayloadOf(same)->pixels;
  ASSERT_EQ(ScaleCgToLayer(t, same, 0, 0, 1900, 1900, 3000, 3000, 1, kScaleNearest), 0);
  EXPECT_EQ(PayloadOf(same)->pixels, kept);
  EXPECT_EQ(PayloadOf(same)->has_alpha, 1);

  ObjectNode* keeping = Node(30, 30, 2);
  PayloadOf(keeping)->keep_buffer = 1;
  kept = PayloadOf(keeping)->pixels;
  ASSERT_EQ(ScaleCgToLayer(t, keeping, 0, 0, 1900, 1900, 2500, 1000, 1, kScaleBicubic), 0);
  EXPECT_EQ(PayloadOf(keeping)->pixels, kept);
  EXPECT_EQ(PayloadOf(keeping)->width, 25);
  EXPECT_EQ(PayloadOf(keeping)->height, 10);
  EXPECT_EQ(PictureOf(keeping).pixels, ReferenceBicubic(PictureOf(t), 0, 0, 19, 19, 25, 10));

  ObjectNode* plain = Node(30, 30, 2);  // no keep-buffer flag: a smaller size is a new buffer
  ASSERT_EQ(ScaleCgToLayer(t, plain, 0, 0, 1900, 1900, 2500, 1000, 1, kScaleBicubic), 0);
  EXPECT_EQ(PayloadOf(plain)->width, 25);
  EXPECT_EQ(PictureOf(plain).pixels, PictureOf(keeping).pixels);

  // A destination without pixels gets a buffer even at its own nominal size.
  ObjectNode* empty = Node(1, 1, 0);
  ASSERT_EQ(ScaleCgToLayer(t, empty, 0, 0, 1900, 1900, 100, 100, 1, kScaleNearest), 0);
  ASSERT_NE(PayloadOf(empty)->pixels, nullptr);
}

// A picture scaled into itself, or into an object sharing its payload, comes out as if the two
// were separate pictures.
TEST_F(CgScalingObjects, ScalingIntoItselfReadsTheOriginal) {
  for (uint8_t mode :
       {kScaleNearest, kScaleFiltered, kScaleBicubic, kScaleSupersampled, kScaleLanczos}) {
    SCOPED_TRACE(int{mode});
    ObjectNode* t = Node(9, 7, 4);
    ObjectNode* separate = Node(9, 7, 5);
    ASSERT_EQ(ScaleCgToLayer(t, separate, 70, 50, 800, 600, 900, 700, 1, mode), 0);
    const Pixels expected = PictureOf(separate).pixels;

    ObjectNode* shared = BareNode();
    ShareImagePayload(shared, PayloadOf(t));
    ASSERT_EQ(ScaleCgToLayer(t, shared, 70, 50, 800, 600, 900, 700, 1, mode), 0);  // reuse
    EXPECT_EQ(PictureOf(shared).pixels, expected);

    ObjectNode* itself = Node(9, 7, 4);
    ASSERT_EQ(ScaleCgToLayer(itself, nullptr, 70, 50, 800, 600, 900, 700, 0, mode), 0);
    EXPECT_EQ(PictureOf(itself).pixels, expected);
  }
}

TEST_F(CgScalingObjects, RefusalsAndNothingToDo) {
  ObjectNode* t = Node(10, 10, 1);
  ObjectNode* second = Node(5, 5, 2);
  const Picture before = PictureOf(second);

  // Wider than a picture may be, taller than the scalers' position tables (refused as no
  // memory), or less than a pixel: an error or nothing, and the destination as it was.
  struct Request {
    int32_t w100, h100, result;
    uint32_t error;
  };
  constexpr Request kRequests[] = {
      {819300, 1000, -1, 100010},
      {INT32_MAX, 100, -1, 100010},
      {500, 1644900, -1, 104030},
      {100, INT32_MAX, -1, 104030},
      {99, 500, 0, 0},
      {INT32_MIN, 500, 0, 0},
      {500, -100, 0, 0},
  };
  for (const Request& r : kRequests) {
    SCOPED_TRACE(testing::Message() << r.w100 << " x " << r.h100);
    gErrorReport.last_number = 0;
    EXPECT_EQ(ScaleCgToLayer(t, second, 0, 0, 900, 900, r.w100, r.h100, 1, kScaleNearest),
              r.result);
    EXPECT_EQ(gErrorReport.last_number, r.error);
    TakeReportedError();
    EXPECT_EQ(PayloadOf(second)->width, 5);
    EXPECT_EQ(PictureOf(second).pixels, before.pixels);
  }

  // A source without pixels scales to nothing.
  ObjectNode* empty = Node(1, 1, 0);
  EXPECT_EQ(ScaleCgToLayer(empty, second, 0, 0, 900, 900, 300, 300, 1, kScaleNearest), 0);
  EXPECT_EQ(PictureOf(second).pixels, before.pixels);

  // A mode without a scaler leaves the new size cleared.
  PayloadOf(second)->keep_buffer = 0;
  ASSERT_EQ(ScaleCgToLayer(t, second, 0, 0, 900, 900, 500, 500, 1, 77), 0);
  EXPECT_EQ(PictureOf(second).pixels, Pixels(5 * 5 * 4, 0));
}

// Values a script may give, however absurd: an error or a picture, never a read outside one or
// an overflow (the sanitizers watch).
TEST_F(CgScalingObjects, AbsurdGeometryStaysInside) {
  constexpr int32_t kValues[] = {INT32_MIN, -1000000, -101, -1, 0, 99, 2500, INT32_MAX};
  ObjectNode* t = Node(7, 5, 9);
  uint32_t k = 0;
  for (uint8_t mode :
       {kScaleNearest, kScaleFiltered, kScaleBicubic, kScaleSupersampled, kScaleLanczos}) {
    for (int32_t a : kValues) {
      for (int32_t b : kValues) {
        ObjectNode* second = Node(1, 1, 0);
        const int32_t size = 100 + static_cast<int32_t>(++k % 5) * 100;
        EXPECT_EQ(ScaleCgToLayer(t, second, a, b, b, a, size, size + 100, 1, mode), 0);
        EXPECT_EQ(ScaleCgToLayer(t, second, a, a, b, b, size, INT32_MIN, 1, mode), 0);
        ReleaseCgNode(second);
        nodes_.pop_back();
      }
    }
  }
}

// Modes 10, 21 and 41 share their work among the workers: the same picture on any count.
TEST_F(CgScalingObjects, SameResultOnAnyWorkerCount) {
  ObjectNode* t = Node(37, 29, 6);
  for (uint8_t mode : {kScaleNearest, kScaleFiltered, kScaleSupersampled}) {
    SCOPED_TRACE(int{mode});
    Pixels first;
    for (int workers : {1, 2, 4, 8}) {
      ASSERT_EQ(StartWorkers(workers), 0);
      ObjectNode* second = Node(1, 1, 0);
      ASSERT_EQ(ScaleCgToLayer(t, second, 120, -80, 3550, 2710, 7130, 4900, 1, mode), 0);
      if (first.empty()) first = PictureOf(second).pixels;
      EXPECT_EQ(DifferingPixels(PictureOf(second).pixels, first), 0u) << workers;
      StopWorkers();
    }
  }
}

// ---- Real pictures ----

Picture LoadJpeg(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return {};
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
    bytes.insert(bytes.end(), chunk, chunk + n);
  std::fclose(file);
  uint32_t width = 0, height = 0;
  uint8_t* rgb = test::ReferenceJpegRgb(bytes.data(), bytes.size(), &width, &height);
  if (!rgb) return {};
  Picture picture{int32_t(width), int32_t(height), Pixels(size_t(width) * height * 4)};
  for (size_t i = 0; i < size_t(width) * height; ++i) {
    picture.pixels[i * 4] = rgb[i * 3 + 2];
    picture.pixels[i * 4 + 1] = rgb[i * 3 + 1];
    picture.pixels[i * 4 + 2] = rgb[i * 3];
    picture.pixels[i * 4 + 3] = 255;
  }
  std::free(rgb);
  return picture;
}

Picture LoadPng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_BGRA;
  Picture picture{int32_t(image.width), int32_t(image.height), Pixels(PNG_IMAGE_SIZE(image))};
  if (!png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr)) return {};
  return picture;
}

TEST(CgScaling, RealPicturesMatchTheReferences) {
  const std::string jpeg = test::LibjpegSource() + "/testimages/";
  const std::string png = test::LibpngSource() + "/contrib/pngsuite/";
  // A photograph, and the suite's basic pictures of every colour type and depth (with and
  // without alpha, palettes, grey).
  std::vector<Picture> pictures = {LoadJpeg(jpeg + "testorig.jpg")};
  for (const char* name : {"basn0g01", "basn0g08", "basn0g16", "basn2c08", "basn2c16", "basn3p02",
                           "basn3p04", "basn3p08", "basn4a08", "basn4a16", "basn6a08", "basn6a16"})
    pictures.push_back(LoadPng(png + name + ".png"));
  size_t loaded = 0;
  for (const Picture& s : pictures) {
    if (s.pixels.empty()) continue;
    ++loaded;
    const int32_t w = s.width, h = s.height;
    for (auto [dw, dh] : {std::pair{w * 3 / 2 + 1, h * 3 / 2}, std::pair{w / 3, h / 2 + 1}}) {
      SCOPED_TRACE(testing::Message() << w << "x" << h << " to " << dw << "x" << dh);
      EXPECT_EQ(DifferingPixels(RunBicubic(s, 1, 2, w - 3, h - 1, dw, dh),
                                ReferenceBicubic(s, 1, 2, w - 3, h - 1, dw, dh)),
                0u);
      EXPECT_EQ(
          DifferingPixels(
              RunSupersampled(s, 150, 230, (w - 3) * 100, (h - 1) * 100, dw * 100, dh * 100),
              ReferenceSupersampled(s, 150, 230, (w - 3) * 100, (h - 1) * 100, dw * 100, dh * 100)),
          0u);
      EXPECT_EQ(DifferingPixels(RunLanczos(s, dw, dh), ReferenceLanczos(s, dw, dh).pixels), 0u);
    }
  }
#ifndef _WIN32
  if (!loaded) GTEST_SKIP() << "sample pictures not unpacked";
#endif
  if (loaded) EXPECT_EQ(loaded, pictures.size());
}

}  // namespace
}  // namespace qv
