// The processor scalers that bring a picture to another size: nearest neighbour with 16.16 steps
// over the workers, and bilinear in 1/100-pixel geometry, either on the calling thread or over the
// workers. Presentation uses them to show the main window's picture at the frame size; the
// picture-scaling operation uses them on image objects with source rectangles of its own.
//
// All buffers are 32-bit BGRA with rows top-down and strides of their widths x 4. The source
// rectangle may reach outside the source: destination pixels that map outside are zero in all four
// bytes, and nothing outside the source buffer is read (a bilinear neighbour beyond the last column
// or row is the edge pixel itself). A destination wider or taller than kScaleTableSize is refused:
// nothing is written. None of the scalers reports anything; each returns when the whole
// destination is written.
#pragma once

#include <cstdint>

namespace qv {

// Source origins farther than this many whole pixels from the picture's corner are refused as
// nonsense (the destination is zeroed): positions relative to such an origin would not fit the
// 32-bit tables the jobs read.
inline constexpr int32_t kMaxScaleOrigin = 1 << 22;

// (x0, y0)..(x1, y1) is the inclusive source rectangle in whole pixels (0, 0, w - 1, h - 1 for a
// whole picture).
void ScaleFrameNearest(uint8_t* destination, const uint8_t* source, int32_t x0, int32_t y0,
                       int32_t x1, int32_t y1, int32_t source_width, int32_t source_height,
                       int32_t destination_width, int32_t destination_height);

// Positions and the destination size in hundredths of a pixel: the span runs from the pixel at
// (x0, y0) to the pixel at (x1, y1), so a whole w x h picture is (0, 0, 100 (w - 1), 100 (h - 1)),
// and its corners map exactly onto the destination's corners. Runs on the calling thread.
void ScaleFrameFiltered(uint8_t* destination, const uint8_t* source, int32_t x0, int32_t y0,
                        int32_t x1, int32_t y1, int32_t source_width, int32_t source_height,
                        int32_t destination_width100, int32_t destination_height100);

// The same geometry as ScaleFrameFiltered over the workers, with the weights pre-broadcast and
// its own rounding (each vertical product is cut separately).
void ScaleFrameThreaded(uint8_t* destination, const uint8_t* source, int32_t x0, int32_t y0,
                        int32_t x1, int32_t y1, int32_t source_width, int32_t source_height,
                        int32_t destination_width100, int32_t destination_height100);

// One axis of the 1/100-pixel geometry shared by the bilinear scalers and their jobs.
struct BilinearAxis {
  int32_t origin = 0;             // whole pixels of the origin
  int64_t span = 0;               // 1/100 pixel
  int64_t before = 0, after = 0;  // origin fraction in 1/256, added before or after scaling
  int64_t divisor = 100;
  int32_t size = 0;  // destination in whole pixels

  // The 1/256-pixel position of destination index i relative to the origin's whole pixel:
  // span x (256 i + before) / divisor + after, the division truncating.
  int64_t Position(int64_t index) const { return span * (256 * index + before) / divisor + after; }
  // The whole source pixel that destination index i starts from.
  int64_t SourcePixel(int64_t index) const { return origin + (Position(index) >> 8); }
};

// The axis from the source position p0 to p1 onto a destination of destination100, all in 1/100
// pixel, with `samples` positions to each destination pixel (2 for the supersampling scaler).
BilinearAxis MakeBilinearAxis(int32_t p0, int32_t p1, int32_t destination100, int64_t samples = 1);

struct BilinearGeometry {
  BilinearAxis x, y;
};

BilinearGeometry MakeBilinearGeometry(int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                      int32_t destination_width100, int32_t destination_height100);

}  // namespace qv
