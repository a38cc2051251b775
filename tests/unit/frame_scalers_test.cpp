/*
 * Scales synthetic pictures with three frame scalers and compares the bytes with slow references
 * worked out pixel by pixel. Tables of cases go through one helper, which runs them on several
 * worker counts and counts the differing pixels. Later tests run worker jobs on tables filled in
 * by hand and hold the SSE2 routines to the bytes of the plain ones. The scale tables, the worker
 * count and the job registration are global: a scaler call overwrites the tables, so their entries
 * are read straight after it, and a test that changes the other two puts them back.
 */
#include "graphics/kernels/frame_scalers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "graphics/kernels/scale_jobs.h"
#include "graphics/kernels/scale_tables.h"
#include "graphics/picture/cg_scaling.h"
#include "graphics/worker_pool.h"
#include "tests/unit/test_pixels.h"

namespace qv {
namespace {

// A source picture and the rectangle, in whole pixels (nearest) or hundredths (bilinear), scaled to
// a destination of width x height pixels.
struct ScaleCase {
  const char* what;
  int32_t source_width, source_height;
  // For the nearest scaler the corners are inclusive pixels, so 0 to 639 covers 640 columns. For
  // the bilinear ones they are the positions of the first and last samples when the origin is
  // whole, so 6300 is the last column of 64.
  int32_t x0, y0, x1, y1;
  int32_t width, height;
};

// Channel c of the source pixel (x, y), with neighbours past the last column or row taken from the
// edge.
uint8_t At(const std::vector<uint8_t>& source, const ScaleCase& c, int64_t x, int64_t y, int ch) {
  // Only the upper end is limited: callers have checked the base pixel with Inside, so just x + 1
  // and y + 1 can leave the picture. In a source 64 wide, the right neighbour of column 63 is
  // column 63 again.
  x = std::min<int64_t>(x, c.source_width - 1);
  y = std::min<int64_t>(y, c.source_height - 1);
  return source[static_cast<size_t>((y * c.source_width + x) * 4 + ch)];
}

// The base pixel alone decides whether a destination pixel is drawn. If only its neighbours are
// outside it is still mixed; if the base is outside, all four channels stay zero.
bool Inside(const ScaleCase& c, int64_t x, int64_t y) {
  return x >= 0 && y >= 0 && x < c.source_width && y < c.source_height;
}

std::vector<uint8_t> ReferenceNearest(const std::vector<uint8_t>& source, const ScaleCase& c) {
  std::vector<uint8_t> out(static_cast<size_t>(c.width) * c.height * 4, 0);
  // Steps are 16.16 fixed point, cut to a whole number, and the + 1 counts both inclusive corners.
  // 800 columns to 600 give 87381, so column 599 reads 599 * 87381 >> 16 = 798, not 799.
  const int64_t step_x = (int64_t{c.x1} - c.x0 + 1) * 65536 / c.width;
  const int64_t step_y = (int64_t{c.y1} - c.y0 + 1) * 65536 / c.height;
  for (int64_t j = 0; j < c.height; ++j) {
    for (int64_t i = 0; i < c.width; ++i) {
      const int64_t x = c.x0 + ((i * step_x) >> 16), y = c.y0 + ((j * step_y) >> 16);
      if (!Inside(c, x, y)) continue;
      for (int ch = 0; ch < 4; ++ch) out[(j * c.width + i) * 4 + ch] = At(source, c, x, y, ch);
    }
  }
  return out;
}

// Position in 1/256 pixel of destination index i along one axis of the 1/100-pixel geometry.
int64_t Position(int32_t from, int32_t to, int32_t size, int64_t i) {
  const int64_t span = int64_t{to} - from;
  // The remainder keeps the sign of the origin. From -50, enlarging, the whole part is 0 and the
  // fraction -128, so index 0 lands at -128, and the shift by 8 makes that column -1, outside the
  // picture.
  const int64_t fraction = int64_t{from % 100} * 256 / 100;
  const bool enlarging = int64_t{size} * 100 >= span;
  // With size - 1 steps the last index lands on the far corner: 640 to 1280 columns gives 63900 *
  // 256 * 1279 / 127900 = 639 * 256. A size of 1 would divide by zero and takes 100 instead.
  const int64_t divisor = size == 1 ? 100 : int64_t{size} * 100 - 100;
  // Enlarging adds the fraction unscaled; shrinking scales it together with the index. From 150 to
  // 6050 onto 20 pixels, index 0 gives 5900 * 128 / 1900 = 397, where enlarging would give 128.
  // Mirrored corners have a negative span and take the enlarging branch.
  return span * (256 * i + (enlarging ? 0 : fraction)) / divisor + (enlarging ? fraction : 0);
}

// threaded: the rounding of the workers' rows (each vertical product cut on its own); else the
// calling thread's (each mix cut to a byte).
std::vector<uint8_t> ReferenceBilinear(const std::vector<uint8_t>& source, const ScaleCase& c,
                                       bool threaded) {
  std::vector<uint8_t> out(static_cast<size_t>(c.width) * c.height * 4, 0);
  for (int64_t j = 0; j < c.height; ++j) {
    const int64_t py = Position(c.y0, c.y1, c.height, j);
    const int64_t y = c.y0 / 100 + (py >> 8);
    const uint32_t wy = py & 255;
    for (int64_t i = 0; i < c.width; ++i) {
      const int64_t px = Position(c.x0, c.x1, c.width, i);
      const int64_t x = c.x0 / 100 + (px >> 8);
      // Only the horizontal weight goes through the curve; the vertical one is used as it is.
      const uint32_t wx = ScaleWeightCurve[px & 255];
      if (!Inside(c, x, y)) continue;
      for (int ch = 0; ch < 4; ++ch) {
        const uint32_t p00 = At(source, c, x, y, ch), p10 = At(source, c, x + 1, y, ch);
        const uint32_t p01 = At(source, c, x, y + 1, ch), p11 = At(source, c, x + 1, y + 1, ch);
        uint32_t value;
        if (threaded) {
          // The rows keep their 8 fraction bits until the vertical step, and each product is then
          // cut by itself. Four samples of 255 with wy 128 give 65280 * 128 >> 16 = 127 twice, so
          // 254; the other branch gives 255.
          const uint32_t top = p00 * (256 - wx) + p10 * wx, bottom = p01 * (256 - wx) + p11 * wx;
          value = std::min(255u, ((top * (256 - wy)) >> 16) + ((bottom * wy) >> 16));
        } else {
          const uint32_t top = (p00 * (256 - wx) + p10 * wx) >> 8;
          const uint32_t bottom = (p01 * (256 - wx) + p11 * wx) >> 8;
          value = (top * (256 - wy) + bottom * wy) >> 8;
        }
        out[(j * c.width + i) * 4 + ch] = static_cast<uint8_t>(value);
      }
    }
  }
  return out;
}

enum class Scaler { kNearest, kFiltered, kThreaded };

// The filling of 0xA5 shows up pixels that a scaler leaves alone, since the references hold zeros
// outside the picture. The bilinear scalers take the destination size in hundredths too, hence the
// factor 100.
std::vector<uint8_t> Run(Scaler scaler, const std::vector<uint8_t>& source, const ScaleCase& c) {
  std::vector<uint8_t> out(static_cast<size_t>(c.width) * c.height * 4, 0xA5);
  switch (scaler) {
    case Scaler::kNearest:
      ScaleFrameNearest(out.data(), source.data(), c.x0, c.y0, c.x1, c.y1, c.source_width,
                        c.source_height, c.width, c.height);
      break;
    case Scaler::kFiltered:
      ScaleFrameFiltered(out.data(), source.data(), c.x0, c.y0, c.x1, c.y1, c.source_width,
                         c.source_height, c.width * 100, c.height * 100);
      break;
    case Scaler::kThreaded:
      ScaleFrameThreaded(out.data(), source.data(), c.x0, c.y0, c.x1, c.y1, c.source_width,
                         c.source_height, c.width * 100, c.height * 100);
      break;
  }
  return out;
}

// Counts the pixels that differ, so a failure says how bad it is instead of dumping the picture.
size_t DifferingPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  size_t count = 0;
  for (size_t i = 0; i + 3 < std::min(a.size(), b.size()); i += 4)
    count += !std::equal(a.begin() + i, a.begin() + i + 4, b.begin() + i);
  // Pixels are compared over the shorter length, and a difference in length counts as one more, so
  // buffers of unequal size never pass as equal.
  return count + (a.size() != b.size());
}

// Each scaler matches its reference on every case, with the work on the calling thread and on 1, 2,
// 4 and 8 workers.
void ExpectMatchesReference(Scaler scaler, const ScaleCase* cases, size_t count) {
  // With 0 no workers are started. The expected bytes do not depend on the count, so the threaded
  // scaler's rounding has to hold even when the calling thread does all the work.
  for (int workers : {0, 1, 2, 4, 8}) {
    if (workers) ASSERT_EQ(StartWorkers(workers), 0);
    for (size_t k = 0; k < count; ++k) {
      const ScaleCase& c = cases[k];
      SCOPED_TRACE(testing::Message() << c.what << ", workers " << workers);
      const std::vector<uint8_t> source = TestPicture(c.source_width, c.source_height, k + 1);
      const std::vector<uint8_t> expected =
          scaler == Scaler::kNearest ? ReferenceNearest(source, c)
                                     : ReferenceBilinear(source, c, scaler == Scaler::kThreaded);
      EXPECT_EQ(DifferingPixels(Run(scaler, source, c), expected), 0u);
    }
    StopWorkers();
  }
}

constexpr ScaleCase kNearestCases[] = {
    {"640 to 1280 columns", 640, 3, 0, 0, 639, 2, 1280, 5},
    {"800 to 600", 800, 4, 0, 0, 799, 3, 600, 3},
    {"shrink", 64, 48, 0, 0, 63, 47, 17, 13},
    {"part of the source", 64, 48, 10, 5, 40, 30, 45, 33},
    {"reaching outside on every side", 32, 24, -7, -5, 40, 30, 37, 29},
    {"one pixel", 64, 48, 20, 10, 63, 47, 1, 1},
    {"wholly outside", 32, 24, 40, 0, 60, 23, 10, 10},
};

// A single pixel with a whole origin reads exactly that origin. From 1234 it counts as shrinking,
// and the fraction 87 grows to 5066 * 87 / 100 = 4407, which is 17 columns further on, at column
// 29.
constexpr ScaleCase kBilinearCases[] = {
    {"enlarge the whole picture", 64, 48, 0, 0, 6300, 4700, 128, 96},
    {"shrink the whole picture", 64, 48, 0, 0, 6300, 4700, 40, 30},
    {"640 to 1280 columns", 640, 2, 0, 0, 63900, 100, 1280, 3},
    {"one pixel reads the origin", 64, 48, 1200, 2300, 6300, 4700, 1, 1},
    {"one pixel, fractional origin", 64, 48, 1234, 2345, 6300, 4700, 1, 1},
    {"one column", 64, 48, 0, 0, 6300, 4700, 1, 9},
    {"fractional origin, enlarging", 64, 48, 150, 275, 4050, 3025, 90, 70},
    {"fractional origin, shrinking", 64, 48, 150, 275, 6050, 4525, 20, 15},
    {"reaching outside on every side", 40, 30, -1000, -550, 5000, 3600, 50, 40},
    {"mirrored", 64, 48, 6300, 4700, 0, 0, 32, 24},
    {"one-pixel source", 1, 1, 0, 0, 0, 0, 5, 4},
    {"wholly outside", 40, 30, 5000, 0, 9000, 2900, 12, 10},
    {"origin left of the picture by a fraction", 40, 30, -50, -150, 3900, 2900, 41, 31},
};

TEST(FrameScalers, NearestMatchesReferenceOnAnyWorkerCount) {
  ExpectMatchesReference(Scaler::kNearest, kNearestCases, std::size(kNearestCases));
}

TEST(FrameScalers, FilteredMatchesReference) {
  ExpectMatchesReference(Scaler::kFiltered, kBilinearCases, std::size(kBilinearCases));
}

TEST(FrameScalers, ThreadedMatchesReferenceOnAnyWorkerCount) {
  ExpectMatchesReference(Scaler::kThreaded, kBilinearCases, std::size(kBilinearCases));
}

TEST(FrameScalers, NearestColumnSteps) {
  std::vector<uint8_t> source = TestPicture(800, 1);
  std::vector<uint8_t> out(600 * 4);
  ScaleFrameNearest(out.data(), source.data(), 0, 0, 799, 0, 800, 1, 600, 1);
  EXPECT_EQ(ScaleColumnTable[599], 798u);
  EXPECT_TRUE(std::equal(out.end() - 4, out.end(), source.begin() + 798 * 4));

  // 640 to 1280 gives a step of exactly 32768, half a column, so each source column appears twice.
  source = TestPicture(640, 1);
  out.assign(1280 * 4, 0);
  ScaleFrameNearest(out.data(), source.data(), 0, 0, 639, 0, 640, 1, 1280, 1);
  for (int i = 0; i < 1280; ++i) ASSERT_EQ(ScaleColumnTable[i], static_cast<uint32_t>(i / 2));
}

// Whole picture, 640 to 1280 columns: column 1 sits at 127/256 and carries the curved weight 126;
// the last column lands exactly on the last source column.
TEST(FrameScalers, BilinearColumnPositions) {
  const std::vector<uint8_t> source = TestPicture(640, 2);
  std::vector<uint8_t> out(1280 * 2 * 4);
  ScaleFrameFiltered(out.data(), source.data(), 0, 0, 63900, 100, 640, 2, 128000, 200);
  EXPECT_EQ(ScaleColumnTable[1], 126u);  // position 127, source column 0, weight curved to 126
  // One entry holds the column in its upper bits and the weight in the low 8, so this is column
  // 639 with weight 0.
  EXPECT_EQ(ScaleColumnTable[1279], 639u * 256);
  // The threaded scaler fills the same table with byte offsets, four per pixel, and keeps the
  // weight apart, repeated in four 16-bit lanes. The unit of the table thus depends on the scaler
  // that ran last.
  ScaleFrameThreaded(out.data(), source.data(), 0, 0, 63900, 100, 640, 2, 128000, 200);
  EXPECT_EQ(ScaleColumnTable[1], 0u);
  EXPECT_EQ(ScaleColumnWeights[1], 126 * 0x0001000100010001ull);
  EXPECT_EQ(ScaleColumnTable[1279], 639u * 4);
  EXPECT_EQ(ScaleColumnWeights[1279], 0u);
}

// Destinations beyond the tables are refused without writing; the largest one still works. An
// origin too far away for the tables zeroes the destination.
TEST(FrameScalers, DestinationLimits) {
  const std::vector<uint8_t> source = TestPicture(2, 2);
  for (int32_t width : {kScaleTableSize, kScaleTableSize + 1}) {
    SCOPED_TRACE(width);
    std::vector<uint8_t> out(static_cast<size_t>(width) * 4, 0xA5);
    const bool refused = width > kScaleTableSize;
    ScaleFrameNearest(out.data(), source.data(), 0, 0, 1, 1, 2, 2, width, 1);
    // The last destination pixel reads the second source column, which starts at byte 4; after a
    // refused call it still has its filling.
    EXPECT_EQ(out[(width - 1) * 4], refused ? 0xA5 : source[4]);
    ScaleFrameFiltered(out.data(), source.data(), 0, 0, 100, 100, 2, 2, width * 100, 100);
    EXPECT_EQ(out[(width - 1) * 4], refused ? 0xA5 : source[4]);
    ScaleFrameThreaded(out.data(), source.data(), 0, 0, 100, 100, 2, 2, width * 100, 100);
    EXPECT_EQ(out[(width - 1) * 4], refused ? 0xA5 : source[4]);
  }
  std::vector<uint8_t> out(8 * 4, 0xA5);
  // The span of 4'000'000'000 hundredths does not fit in a signed 32-bit number. Unlike a
  // destination that is too wide, this one is overwritten.
  ScaleFrameThreaded(out.data(), source.data(), -2'000'000'000, 0, 2'000'000'000, 100, 2, 2, 800,
                     100);
  EXPECT_EQ(out, std::vector<uint8_t>(8 * 4, 0));
}

// Jobs given a column range zero the rest of each of their rows.
TEST(ScaleJobs, ZeroColumnsOutsideTheirRange) {
  const std::vector<uint8_t> source = TestPicture(16, 8);
  for (uint32_t i = 0; i < 32; ++i) {
    // No scaler runs here to build the tables, so they are filled by hand. 32 entries cover the 10
    // output pixels even for the job that takes two samples per pixel.
    ScaleColumnTable[i] = i / 2;
    ScaleRowTable[i] = 0;
    ScaleColumnWeights[i] = 0;
  }
  for (uint32_t code : {kJobScaleNearest, kJobResampleRows, kJobResampleBilinear}) {
    SCOPED_TRACE(code);
    std::vector<uint8_t> out(10 * 3 * 4, 0xA5);
    WorkerJob job;
    job.code = code;
    job.first_row = 0;
    job.end_row = 3;
    // Ranges are half open: columns 2 to 6 are drawn, and 0, 1, 7, 8 and 9 are zeroed.
    job.first_column = 2;
    job.end_column = 7;
    job.source_bottom = 700;
    job.source_row_pixels = 16;
    job.source_rows = 8;
    // The nearest job takes its output size in pixels, the two resampling jobs in hundredths.
    job.output_width = code == kJobScaleNearest ? 10 : 1000;
    job.output_height = code == kJobScaleNearest ? 3 : 300;
    job.output = out.data();
    job.source = source.data();
    RunWorkerJob(job);
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 10; ++c) {
        const bool inside = c >= 2 && c < 7;
        const uint8_t* pixel = &out[(r * 10 + c) * 4];
        if (inside) {
          // This checks only that the pixel was written, not its value: it fails when the first
          // and the fourth byte both still hold the filling.
          EXPECT_NE(pixel[3] == 0xA5 && pixel[0] == 0xA5, true) << r << "," << c;
        } else {
          EXPECT_EQ(pixel[0] | pixel[1] | pixel[2] | pixel[3], 0) << r << "," << c;
        }
      }
    }
  }
}

// The SSE2 row of the bilinear job gives the plain row's bytes, edges included.
TEST(ScaleJobs, ResampleRowSse2MatchesPlain) {
  if (!ResampleRowSse2) GTEST_SKIP() << "no SSE2 in this build";
  const std::vector<uint8_t> rows = TestPicture(24, 2, 7);
  const uint8_t* upper = rows.data();
  const uint8_t* lower = rows.data() + 24 * 4;
  std::vector<uint32_t> offsets(64);
  std::vector<uint64_t> weights(64);
  for (uint32_t c = 0; c < 64; ++c) {
    // Offsets are bytes counted from the origin and run from -8 to 92. Negative ones wrap in the
    // unsigned type and come back when read as signed.
    offsets[c] = static_cast<uint32_t>((static_cast<int32_t>(c % 26) - 2) * 4);  // some left of 0
    weights[c] = ((c * 37) % 256) * 0x0001000100010001ull;
  }
  for (uint32_t fy : {0u, 1u, 128u, 255u}) {
    std::vector<uint8_t> plain(64 * 4), sse(64 * 4);
    // Origin two columns in, so offsets -2..23 reach columns 0..25, the last two clamped.
    const int64_t origin = 2 * 4, last = 23 * 4;
    std::vector<uint32_t> clipped(offsets);
    // 21 columns past an origin at column 2 is column 23, the last one, so only the right
    // neighbour can still lie past the end of the row.
    for (uint32_t& o : clipped) o = std::min<int32_t>(static_cast<int32_t>(o), 21 * 4);
    ResampleRowPlain(plain.data(), upper, lower, origin, last, clipped.data(), weights.data(), 0,
                     64, fy);
    ResampleRowSse2(sse.data(), upper, lower, origin, last, clipped.data(), weights.data(), 0, 64,
                    fy);
    EXPECT_EQ(plain, sse) << fy;
  }
}

// Job 41: two samples per output pixel in each direction, averaged, against a plain reference of
// its formula; samples reaching past the picture read its edge.
TEST(ScaleJobs, ResampleBilinearMatchesReference) {
  constexpr int32_t kSourceW = 30, kSourceH = 20, kOutW = 24, kOutH = 14;
  const std::vector<uint8_t> source = TestPicture(kSourceW, kSourceH, 3);
  const int32_t source_x = 120, source_y = 230, bottom = 2050;
  // Entries are positions in 1/256 pixel, 153/256 of a column apart. The last, 47 * 153 + 40 =
  // 7231, is 28 whole columns past source column 1, so column 29, and its right neighbour reads
  // the edge.
  for (int32_t j = 0; j < 2 * kOutW; ++j) ScaleColumnTable[j] = static_cast<uint32_t>(j * 153 + 40);
  // Unlike At, this limits both ends, as samples outside the picture take the edge pixel here and
  // not zero.
  auto pixel = [&](int64_t x, int64_t y, int ch) -> uint32_t {
    x = std::clamp<int64_t>(x, 0, kSourceW - 1);
    y = std::clamp<int64_t>(y, 0, kSourceH - 1);
    return source[(y * kSourceW + x) * 4 + ch];
  };
  std::vector<uint8_t> expected(kOutW * kOutH * 4);
  // The geometry is that of Position with twice the rows: 28 sample rows, so 27 steps. As 1400 is
  // below the span of 1820, the fraction 76 is scaled too; the last sample row is at 6988 * 1820 /
  // 2700 = 4710, which is row 20, one past the end.
  const int64_t span = bottom - source_y, d = 2 * kOutH * 100 - 100;
  const int64_t fy0 = (source_y % 100) * 256 / 100;
  const bool shrinking = kOutH * 100 < span;
  for (int r = 0; r < kOutH; ++r) {
    for (int c = 0; c < kOutW; ++c) {
      for (int ch = 0; ch < 4; ++ch) {
        uint32_t s[2][2];
        for (int k = 0; k < 2; ++k) {
          const int64_t sy =
              ((2 * r + k) * 256 + (shrinking ? fy0 : 0)) * span / d + (shrinking ? 0 : fy0);
          const int64_t y = source_y / 100 + (sy >> 8), fy = sy & 255;
          for (int h = 0; h < 2; ++h) {
            const int64_t e = ScaleColumnTable[2 * c + h];
            const int64_t x = (e >> 8) + source_x / 100, fx = e & 255;
            const uint32_t l0 = (pixel(x, y, ch) * (256 - fx) + pixel(x + 1, y, ch) * fx) >> 8;
            const uint32_t l1 =
                (pixel(x, y + 1, ch) * (256 - fx) + pixel(x + 1, y + 1, ch) * fx) >> 8;
            s[k][h] = (l0 * (256 - fy) + l1 * fy) >> 8;
          }
        }
        auto avg = [](uint32_t u, uint32_t v) { return (u + v + 1) >> 1; };
        // The vertical pairs must be averaged first, as each average rounds up. With 0 above 1 on
        // the left and 2 above 1 on the right this gives avg(1, 2) = 2; averaging left with right
        // first would give avg(1, 1) = 1.
        expected[(r * kOutW + c) * 4 + ch] =
            static_cast<uint8_t>(avg(avg(s[0][0], s[1][0]), avg(s[0][1], s[1][1])));
      }
    }
  }
  std::vector<uint8_t> out(expected.size(), 0xA5);
  WorkerJob jobs[3];
  for (int i = 0; i < 3; ++i) {
    WorkerJob& job = jobs[i];
    job.code = kJobResampleBilinear;
    job.first_row = BandStart(i, 3, kOutH);
    job.end_row = BandStart(i + 1, 3, kOutH);
    job.first_column = 0;
    job.end_column = kOutW;
    job.source_x = source_x;
    job.source_y = source_y;
    job.source_bottom = bottom;
    job.source_row_pixels = kSourceW;
    job.source_rows = kSourceH;
    job.output_width = kOutW * 100;
    job.output_height = kOutH * 100;
    job.output = out.data();
    job.source = source.data();
  }
  SetInlineWorkerCount(3);
  DispatchWorkerJobs(jobs, 3);
  SetInlineWorkerCount(0);
  EXPECT_EQ(DifferingPixels(out, expected), 0u);
}

// The SSE2 job 41 gives the plain job's bytes: through the scaler over a table of geometries (on
// three bands, so that each starts its own mixed rows), and directly with sample columns and rows
// anywhere in and around small pictures.
TEST(ScaleJobs, ResampleBilinearSse2MatchesPlain) {
  if (!ResampleBilinearSse2) GTEST_SKIP() << "no SSE2 in this build";
  struct Case {
    const char* what;
    int32_t source_width, source_height;
    int32_t x0, y0, x1, y1, w100, h100;  // 1/100 pixel
  };
  constexpr Case kCases[] = {
      {"enlarging", 7, 5, 0, 0, 600, 400, 1300, 1100},
      {"reducing", 13, 11, 0, 0, 1200, 1000, 500, 300},
      {"half size, sample rows on whole rows", 16, 12, 0, 0, 1500, 1100, 800, 600},
      {"fractional corners", 15, 13, 337, 261, 912, 1045, 1137, 770},
      {"reaching outside on every side", 9, 7, -350, -220, 1130, 940, 1700, 1300},
      {"odd output width", 11, 3, 0, 0, 1000, 200, 700, 500},
      {"one-pixel source", 1, 1, 0, 0, 0, 0, 500, 300},
      {"one column", 1, 9, 0, 0, 0, 800, 300, 500},
      {"two columns", 2, 5, 0, 0, 100, 400, 900, 700},
      {"one row", 9, 1, 0, 0, 800, 0, 1300, 300},
      {"mirrored", 9, 7, 800, 600, 0, 0, 500, 400},
      {"reducing wider than a pass", 700, 3, 0, 0, 69900, 200, 60100, 500},
      {"enlarging wider than a pass", 300, 4, 50, 0, 29950, 300, 103300, 700},
  };
  SetInlineWorkerCount(3);
  uint32_t seed = 1;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> source = TestPicture(c.source_width, c.source_height, seed++);
    std::vector<uint8_t> outputs[2];
    for (int simd = 0; simd < 2; ++simd) {
      // Registering swaps the routine behind the job code, so the same scaler call runs the plain
      // job first and the SSE2 job second.
      RegisterWorkerJob(kJobResampleBilinear, simd ? ResampleBilinearSse2 : ResampleBilinearPlain);
      outputs[simd].assign(static_cast<size_t>(c.w100 / 100) * (c.h100 / 100) * 4, 0xA5);
      ResampleCgThreaded(outputs[simd].data(), source.data(), c.x0, c.y0, c.x1, c.y1,
                         c.source_width, c.source_height, c.w100, c.h100);
    }
    EXPECT_EQ(DifferingPixels(outputs[0], outputs[1]), 0u);
  }
  SetInlineWorkerCount(0);
  // Puts the regular routine back; otherwise later tests would go on with the SSE2 job registered
  // last.
  RegisterWorkerJob(kJobResampleBilinear, JobResampleBilinear);

  // The fixed seed gives the same 300 cases on every run, so the case number in the trace is
  // enough to find a failure again.
  uint32_t state = 41;
  auto next = [&state](int32_t low, int32_t high) {
    state = state * 1664525u + 1013904223u;
    return low + static_cast<int32_t>((state >> 8) % static_cast<uint32_t>(high - low + 1));
  };
  for (int k = 0; k < 300; ++k) {
    const bool wide = k % 10 == 0;
    const int32_t sw = wide ? next(250, 600) : next(1, 12), sh = next(1, 9);
    const std::vector<uint8_t> source = TestPicture(sw, sh, static_cast<uint32_t>(k));
    const int32_t width = wide ? next(257, 700) : next(1, 40), height = next(1, 12);
    for (int32_t j = 0; j < 2 * width; ++j)
      ScaleColumnTable[j] = static_cast<uint32_t>(next(-3 * 256, (sw + 3) * 256));
    WorkerJob job;
    job.code = kJobResampleBilinear;
    job.first_row = static_cast<uint32_t>(next(0, height - 1));
    // Awkward bands can occur: no rows at all when both ends are equal, a column range that is
    // empty or reversed, or one ending up to two columns past the width. Both routines must treat
    // them alike.
    job.end_row = static_cast<uint32_t>(next(static_cast<int32_t>(job.first_row), height));
    job.first_column = static_cast<uint32_t>(next(0, width));
    job.end_column = static_cast<uint32_t>(next(0, width + 2));
    job.source_x = next(-500, sw * 100 + 500);
    job.source_y = next(-500, sh * 100 + 500);
    job.source_bottom = next(-500, sh * 100 + 500);
    job.source_row_pixels = static_cast<uint32_t>(sw);
    job.source_rows = static_cast<uint32_t>(sh);
    job.output_width = static_cast<uint32_t>(width * 100 + next(0, 99));
    job.output_height = static_cast<uint32_t>(height * 100 + next(0, 99));
    job.source = source.data();
    SCOPED_TRACE(testing::Message()
                 << "case " << k << ": " << sw << "x" << sh << " to " << width << "x" << height);
    // Both buffers start with the same filling, so a pixel that only one routine writes can show
    // up as a difference.
    std::vector<uint8_t> plain(static_cast<size_t>(width) * height * 4, 0xA5), simd(plain);
    job.output = plain.data();
    ResampleBilinearPlain(job);
    job.output = simd.data();
    ResampleBilinearSse2(job);
    EXPECT_EQ(DifferingPixels(plain, simd), 0u);
  }
}

}  // namespace
}  // namespace qv
