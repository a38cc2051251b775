// Scaling an image object's picture (or a rectangle of it) to a new size given in hundredths of a
// pixel, into the same object or a second one, by one of five scalers: nearest and filtered (the
// frame scalers), bicubic, bilinear with 2 x 2 supersampling over the workers, and Lanczos.
#pragma once

#include <cstdint>

namespace qv {

struct ObjectNode;

enum CgScaleMode : uint8_t {
  kScaleNearest = 10,
  kScaleFiltered = 21,
  kScaleBicubic = 31,
  kScaleSupersampled = 41,
  kScaleLanczos = 51,
};

// Source rectangle (sx0, sy0)..(sx1, sy1) and the new size w100 x h100, all in hundredths of a
// pixel. The result goes to `second` when n >= 1, else back into `picture`. 0, or -1 after
// reporting 100010 (wider than 8192) or 104030 (no memory, or taller than the scalers' tables),
// nothing changed. A mode without a scaler, and a Lanczos scaling that could not have its
// temporary picture (reported, 104030; still 0), leave a cleared picture of the new size. A
// picture without pixels scales to nothing (0). The second object may be the picture itself or
// share its payload: the original is read.
int32_t ScaleCgToLayer(ObjectNode* picture, ObjectNode* second, int32_t sx0, int32_t sy0,
                       int32_t sx1, int32_t sy1, int32_t w100, int32_t h100, uint8_t n,
                       uint8_t mode);

// Cubic convolution (a = -1) of the whole-pixel rectangle (x0, y0)..(x1, y1) of the source into the
// destination.
void ResampleCgBicubic(uint8_t* destination, const uint8_t* source, int32_t x0, int32_t y0,
                       int32_t x1, int32_t y1, int32_t source_width, int32_t source_height,
                       int32_t destination_width, int32_t destination_height);

// Bilinear with two samples per output pixel in each direction, over the workers (job 41).
// Geometry in hundredths of a pixel.
void ResampleCgThreaded(uint8_t* destination, const uint8_t* source, int32_t sx0, int32_t sy0,
                        int32_t sx1, int32_t sy1, int32_t source_width, int32_t source_height,
                        int32_t w100, int32_t h100);

// Two-pass Lanczos (two lobes) of the whole source picture. false when its temporary picture could
// not be had (reported as 104030; the destination is then cleared).
bool ResampleCgLanczos(uint8_t* destination, const uint8_t* source, int32_t source_width,
                       int32_t source_height, int32_t destination_width,
                       int32_t destination_height);

double SincKernel(double x);
double LanczosKernel(double x);

}  // namespace qv
