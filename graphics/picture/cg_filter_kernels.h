// The kernels behind the numbered picture filters. Each reads the rectangle of a picture and
// writes a result picture of the rectangle's size (rows of the rectangle's width, from the
// result's first pixel), except the in-place threshold and fill, which change the rectangle of a
// picture where it lies. The rectangle is inside the picture and not empty; the caller sees to it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

// A picture and the inclusive rectangle (x0, y0)..(x1, y1) a filter works on.
struct FilterInput {
  const uint8_t* pixels;
  int32_t width;
  int32_t height;
  int32_t x0, y0, x1, y1;

  int32_t RectWidth() const { return x1 - x0 + 1; }
  int32_t RectHeight() const { return y1 - y0 + 1; }
  const uint8_t* Pixel(int64_t x, int64_t y) const {
    return pixels +
           (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
  }
};

// Colour filters: every result pixel from the input pixel at the same place.
void FilterBrightness(uint8_t* result, const FilterInput& in, int32_t level);
void FilterColourBalance(uint8_t* result, const FilterInput& in, int32_t rgb);
void FilterNegative(uint8_t* result, const FilterInput& in);
void FilterSaturation(uint8_t* result, const FilterInput& in, int32_t level);
void FilterSepia(uint8_t* result, const FilterInput& in);

// In place on the rectangle of a width-pixel-wide picture.
void ThresholdRect(uint8_t* pixels, int32_t width, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                   int32_t level);
// Fill modes: 1 colour, opaque; 2 alpha only; 3 colour with alpha. Other modes change nothing.
void FillRect(uint8_t* pixels, int32_t width, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
              int32_t colour, uint8_t mode);

// Box blurs of filters 2..7 (`filter` picks the passes and channels). False when the temporary
// picture could not be had; the result is then unwritten.
bool FilterBoxBlur(uint8_t* result, const FilterInput& in, uint8_t filter, int32_t radius,
                   bool has_alpha);

// Geometry filters. The shuffle and the mosaic treat the rectangle as the whole picture.
void FilterBlockShuffle(uint8_t* result, const FilterInput& in, int32_t rounds_times_two);
void FilterMirror(uint8_t* result, const FilterInput& in);
void FilterFlip(uint8_t* result, const FilterInput& in);
void FilterMosaic(uint8_t* result, const FilterInput& in, int32_t block);
// wave: 21 rows shift sideways, 22 columns shift up and down, 23 both. False when the table of
// row shifts could not be had; the result is then unwritten.
bool FilterWave(uint8_t* result, const FilterInput& in, int32_t amplitude, int32_t phase,
                uint8_t wave);
// False when the distance map or the angle tables could not be had; the result is then unwritten.
bool FilterSwirl(uint8_t* result, const FilterInput& in, int32_t tenths_of_degree);

}  // namespace qv
