/*
 * Scales 32-bit pictures to a new size by three routes: nearest neighbour in row bands, bilinear
 * on the calling thread, and bilinear in row bands. Each route turns the source rectangle into one
 * position per destination column and row and writes these to shared global tables. It then finds
 * the rows and columns that land inside the source, zeroes the rows outside, and draws or
 * dispatches the remainder. The tables must be filled before any band is dispatched, and a second
 * scaling running at the same time would overwrite them.
 */
#include "graphics/kernels/frame_scalers.h"

#include <cstddef>

#include "graphics/kernels/row_ops.h"
#include "graphics/kernels/scale_jobs.h"
#include "graphics/kernels/scale_lanes.h"
#include "graphics/kernels/scale_tables.h"
#include "graphics/worker_pool.h"

namespace qv {

namespace {

// The upper bound keeps the table fills inside their arrays; the lower one also keeps zero out of
// the nearest scaler's step divisions.
bool DestinationFits(int32_t width, int32_t height) {
  return width > 0 && height > 0 && width <= kScaleTableSize && height <= kScaleTableSize;
}

bool OriginFits(int32_t x, int32_t y) {
  return x >= -kMaxScaleOrigin && x <= kMaxScaleOrigin && y >= -kMaxScaleOrigin &&
         y <= kMaxScaleOrigin;
}

size_t RowBytes(int32_t width) { return static_cast<size_t>(width) * 4; }

void ZeroAll(uint8_t* destination, int32_t width, int32_t height) {
  RowZero(destination, RowBytes(width) * static_cast<size_t>(height));
}

// The ranges of destination rows and columns of a bilinear scaling that map inside the source.
struct BilinearRanges {
  // Both ranges are half-open: end is one past the last index that maps inside.
  ScaleRange rows, columns;
};

BilinearRanges FindBilinearRanges(const BilinearGeometry& g, int32_t source_width,
                                  int32_t source_height) {
  BilinearRanges ranges;
  // The scan asks the same SourcePixel arithmetic that drawing uses, in 64 bits, so the range is
  // judged on positions not yet cut to table width.
  ranges.rows =
      ScanScaleRange(g.y.size, source_height, [&g](int32_t j) { return g.y.SourcePixel(j); });
  ranges.columns =
      ScanScaleRange(g.x.size, source_width, [&g](int32_t i) { return g.x.SourcePixel(i); });
  return ranges;
}

// The row positions of a bilinear scaling. The bilinear scalers recompute each row's position
// where they use it; the table serves whoever reads it after them.
void FillBilinearRows(const BilinearGeometry& g) {
  for (int32_t j = 0; j < g.y.size; ++j) ScaleRowTable[j] = static_cast<uint32_t>(g.y.Position(j));
}

// The common start of both bilinear scalers: the column table by fill_column(i, position), the
// row table, the ranges, and zero where the destination maps outside the source. False when
// nothing is left to draw (a refused destination is left untouched).
template <typename FillColumn>
bool PrepareBilinear(uint8_t* destination, const uint8_t* source, const BilinearGeometry& g,
                     int32_t source_width, int32_t source_height, FillColumn fill_column,
                     BilinearRanges* ranges) {
  // This test must come first: the zero fills and table writes below all rely on a valid
  // destination and a bounded size.
  if (!destination || !DestinationFits(g.x.size, g.y.size)) return false;
  if (!source || !OriginFits(g.x.origin, g.y.origin)) {
    ZeroAll(destination, g.x.size, g.y.size);
    return false;
  }
  for (int32_t i = 0; i < g.x.size; ++i) fill_column(i, g.x.Position(i));
  FillBilinearRows(g);
  *ranges = FindBilinearRanges(g, source_width, source_height);
  // One empty range is enough to leave no pixel to draw. The tables have already been filled at
  // this point, unlike after the refusals above.
  if (ranges->rows.empty() || ranges->columns.empty()) {
    ZeroAll(destination, g.x.size, g.y.size);
    return false;
  }
  // Columns outside the range are not cleared here: ScaleFrameFiltered clears them row by row, and
  // ScaleFrameThreaded passes the range on in its job.
  ZeroOutsideRows(destination, g.x.size, g.y.size, ranges->rows);
  return true;
}

}  // namespace

// Needs 0 <= start <= end <= height, since a negative count would turn into a huge size. For width
// 10, height 8 and rows 2 to 6 it clears 80 bytes at the top and 80 more from byte 240.
void ZeroOutsideRows(uint8_t* destination, int32_t width, int32_t height, ScaleRange rows) {
  RowZero(destination, static_cast<size_t>(width) * 4 * static_cast<size_t>(rows.start));
  RowZero(destination + static_cast<size_t>(width) * 4 * static_cast<size_t>(rows.end),
          static_cast<size_t>(width) * 4 * static_cast<size_t>(height - rows.end));
}

// Fills what all bands have in common; the row range goes to DispatchRowBands separately. Units
// follow the caller: whole pixels for the nearest job, hundredths for the origin and output size
// of the bilinear one.
WorkerJob ScaleJobModel(WorkerJobCode code, ScaleRange columns, int32_t x0, int32_t y0,
                        const uint8_t* source, int32_t source_width, int32_t source_height,
                        uint8_t* destination, int32_t output_width, int32_t output_height) {
  WorkerJob model;
  model.code = code;
  model.first_column = static_cast<uint32_t>(columns.start);
  model.end_column = static_cast<uint32_t>(columns.end);
  model.source_x = x0;
  model.source_y = y0;
  model.source_row_pixels = static_cast<uint32_t>(source_width);
  model.source_rows = static_cast<uint32_t>(source_height);
  model.output_width = static_cast<uint32_t>(output_width);
  model.output_height = static_cast<uint32_t>(output_height);
  model.output = destination;
  model.source = source;
  return model;
}

// Mapping 0..9900 onto 20000 gives span 9900, divisor 19900 and size 200. Index 199 then lands on
// 9900 * 50944 / 19900 = 25344, which is exactly 99 * 256, the last pixel.
BilinearAxis MakeBilinearAxis(int32_t p0, int32_t p1, int32_t destination100, int64_t samples) {
  BilinearAxis axis;
  axis.origin = p0 / 100;
  // The remainder keeps the sign of p0: 250 gives origin 2 and fraction 128, while -50 gives
  // origin 0 and fraction -128, which the later shift by 8 floors to pixel -1 with weight 128.
  const int64_t fraction = static_cast<int64_t>(p0 % 100) * 256 / 100;
  axis.span = static_cast<int64_t>(p1) - p0;
  // Enlarging adds the origin's fraction after scaling, shrinking before it.
  if (destination100 >= axis.span) {
    axis.after = fraction;
  } else {
    // Here the fraction is scaled along with the index: with fraction 128, span 20000 and divisor
    // 9900, index 0 starts at 258, not 128.
    axis.before = fraction;
  }
  axis.divisor = samples * destination100 - 100;
  // A destination of exactly one pixel with one sample gives 100 - 100 = 0. Index 0 is then the
  // only one, so with no fraction its position is 0 whatever the divisor.
  if (axis.divisor == 0) axis.divisor = 100;
  // Part pixels are dropped, so 19999 gives 199; anything under 100 gives 0, which DestinationFits
  // refuses.
  axis.size = destination100 / 100;
  return axis;
}

BilinearGeometry MakeBilinearGeometry(int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                      int32_t destination_width100, int32_t destination_height100) {
  return {MakeBilinearAxis(x0, x1, destination_width100),
          MakeBilinearAxis(y0, y1, destination_height100)};
}

void ScaleFrameNearest(uint8_t* destination, const uint8_t* source, int32_t x0, int32_t y0,
                       int32_t x1, int32_t y1, int32_t source_width, int32_t source_height,
                       int32_t destination_width, int32_t destination_height) {
  if (!destination || !DestinationFits(destination_width, destination_height)) return;
  // 16.16 steps; 64-bit so that no source rectangle can overflow them.
  const int64_t step_x = (static_cast<int64_t>(x1) - x0 + 1) * 65536 / destination_width;
  // The + 1 counts the inclusive last row: source rows 0..99 onto 50 give a step of 131072, so row
  // 10 reads source row 20.
  const int64_t step_y = (static_cast<int64_t>(y1) - y0 + 1) * 65536 / destination_height;
  // Entries are offsets from x0, not absolute columns, which is why the job also carries x0.
  for (int32_t i = 0; i < destination_width; ++i)
    ScaleColumnTable[i] = static_cast<uint32_t>((i * step_x) >> 16);
  for (int32_t j = 0; j < destination_height; ++j)
    ScaleRowTable[j] = static_cast<uint32_t>((j * step_y) >> 16);

  const ScaleRange rows = ScanScaleRange(destination_height, source_height, [=](int32_t j) {
    return static_cast<int64_t>(y0) + ((j * step_y) >> 16);
  });
  const ScaleRange columns = ScanScaleRange(destination_width, source_width, [=](int32_t i) {
    return static_cast<int64_t>(x0) + ((i * step_x) >> 16);
  });
  // A null source is tested only here, so the destination still comes out zeroed.
  if (rows.empty() || columns.empty() || !source) {
    ZeroAll(destination, destination_width, destination_height);
    return;
  }
  ZeroOutsideRows(destination, destination_width, destination_height, rows);

  const WorkerJob model =
      ScaleJobModel(kJobScaleNearest, columns, x0, y0, source, source_width, source_height,
                    destination, destination_width, destination_height);
  DispatchRowBands(model, static_cast<uint32_t>(rows.start),
                   static_cast<uint32_t>(rows.end - rows.start),
                   RowBandCount(static_cast<uint32_t>(rows.end - rows.start)));
}

void ScaleFrameFiltered(uint8_t* destination, const uint8_t* source, int32_t x0, int32_t y0,
                        int32_t x1, int32_t y1, int32_t source_width, int32_t source_height,
                        int32_t destination_width100, int32_t destination_height100) {
  const BilinearGeometry g =
      MakeBilinearGeometry(x0, y0, x1, y1, destination_width100, destination_height100);
  BilinearRanges ranges;
  auto fill_column = [](int32_t i, int64_t x) {
    // Packs the whole-pixel offset above the low eight bits and the curved weight into them:
    // position 640 keeps 512 and takes the curve's entry 128. The curve value must stay below 256
    // or it would spill into the pixel offset.
    ScaleColumnTable[i] = static_cast<uint32_t>((x & ~int64_t{255}) | ScaleWeightCurve[x & 255]);
  };
  if (!PrepareBilinear(destination, source, g, source_width, source_height, fill_column, &ranges))
    return;

  const size_t source_stride = RowBytes(source_width);
  for (int32_t j = ranges.rows.start; j < ranges.rows.end; ++j) {
    uint8_t* out = destination + RowBytes(g.x.size) * static_cast<size_t>(j);
    RowZero(out, RowBytes(ranges.columns.start));
    RowZero(out + RowBytes(ranges.columns.end), RowBytes(g.x.size - ranges.columns.end));
    // The vertical weight is the plain fraction; only the horizontal one is curved.
    const int64_t y = g.y.Position(j);
    // Rows in the range have sy inside the source, so only the row below needs an edge check.
    const int64_t sy = g.y.origin + (y >> 8);
    const uint32_t wy = static_cast<uint32_t>(y & 255);
    const uint8_t* upper = source + source_stride * static_cast<size_t>(sy);
    const uint8_t* lower = sy + 1 < source_height ? upper + source_stride : upper;
    for (int32_t i = ranges.columns.start; i < ranges.columns.end; ++i) {
      // The signed cast restores negative offsets, which occur when the source rectangle runs
      // backwards.
      const int32_t x = static_cast<int32_t>(ScaleColumnTable[i]);
      const int32_t sx = g.x.origin + (x >> 8);
      const uint32_t wx = static_cast<uint32_t>(x & 255);
      const size_t left = static_cast<size_t>(sx) * 4;
      const size_t right = sx + 1 < source_width ? left + 4 : left;
      const uint64_t top = MixLanes(LoadLanes(upper + left), LoadLanes(upper + right), wx);
      const uint64_t bottom = MixLanes(LoadLanes(lower + left), LoadLanes(lower + right), wx);
      StoreLanes(out + static_cast<size_t>(i) * 4, MixLanes(top, bottom, wy));
    }
  }
}

void ScaleFrameThreaded(uint8_t* destination, const uint8_t* source, int32_t x0, int32_t y0,
                        int32_t x1, int32_t y1, int32_t source_width, int32_t source_height,
                        int32_t destination_width100, int32_t destination_height100) {
  const BilinearGeometry g =
      MakeBilinearGeometry(x0, y0, x1, y1, destination_width100, destination_height100);
  // Split columns: the byte offset of the left sample from the origin's column, and the curved
  // weight ready for four channels at once.
  BilinearRanges ranges;
  auto fill_column = [](int32_t i, int64_t x) {
    // Position 640 is stored as 8 bytes, two pixels to the right of the origin's column.
    ScaleColumnTable[i] = static_cast<uint32_t>((x >> 8) * 4);
    ScaleColumnWeights[i] = ScaleWeightCurve[x & 255] * kLaneOnes;
  };
  if (!PrepareBilinear(destination, source, g, source_width, source_height, fill_column, &ranges))
    return;

  WorkerJob model =
      ScaleJobModel(kJobResampleRows, ranges.columns, x0, y0, source, source_width, source_height,
                    destination, destination_width100, destination_height100);
  // ScaleJobModel does not set this field. The vertical span is y1 - y0, so the top edge and
  // output height alone would not fix the row positions.
  model.source_bottom = y1;
  DispatchRowBands(model, static_cast<uint32_t>(ranges.rows.start),
                   static_cast<uint32_t>(ranges.rows.end - ranges.rows.start),
                   RowBandCount(static_cast<uint32_t>(ranges.rows.end - ranges.rows.start)));
}

}  // namespace qv
