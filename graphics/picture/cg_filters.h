// The numbered picture filters of the picture command: colour changes, blurs, shadows, mirrors,
// mosaics, waves, fills, a swirl, and the copy of a picture (with its properties, or moving its
// E-mote player) into a second object. All work on 32-bit BGRA pixels on the calling thread.
//
// Without a second object the result replaces the input's picture (the in-place filters 19 and
// 24..26 change the input's rectangle); with one, the result goes to the second object and the
// input stays as it was. The input and the second object may be one node or share one payload:
// the filters then read the input before they give the result away, never a freed picture.
#pragma once

#include <cstdint>

namespace qv {

struct ImagePayload;
struct ObjectNode;

enum CgFilter : uint8_t {
  kFilterBrightness = 1,
  kFilterBlur = 2,
  kFilterBlurRows = 3,
  kFilterBlurColumns = 4,
  kFilterBlurRunning = 5,
  kFilterShadow = 6,
  kFilterShadowOrBlur = 7,
  kFilterCopy = 8,
  kFilterCopyMoveEmote = 9,
  kFilterBlockShuffle = 10,
  kFilterMirror = 11,
  kFilterColourBalance = 12,
  kFilterThreshold = 19,
  kFilterMosaic = 20,
  kFilterWaveRows = 21,
  kFilterWaveColumns = 22,
  kFilterWaveBoth = 23,
  kFilterFill = 24,
  kFilterFill25 = 25,
  kFilterFill26 = 26,
  kFilterNegative = 27,
  kFilterSaturation = 29,
  kFilterFlip = 37,
  kFilterSepia = 38,
  kFilterSwirl = 39,
};

// Runs filter `filter` over the input's rectangle (x0, y0)..(x1, y1), inclusive, which the caller
// clamped into the picture. n is 0 without a second object. fill_mode (1 colour, 2 alpha only,
// 3 colour with alpha) is read by the fill only. 0 on success and when there is nothing to do (no
// pixels, a rectangle with x1 < x0 or y1 < y0); -1 after reporting 100010 (result wider than
// 8192) or 104030 (no memory), nothing changed.
int32_t ApplyCgFilter(uint8_t filter, ObjectNode* input, ObjectNode* second, int32_t x0, int32_t y0,
                      int32_t x1, int32_t y1, int32_t p1, int32_t p2, uint8_t n, uint8_t fill_mode);

// Copies the rectangle (x0, y0)..(x1, y1) of a width-pixel-wide picture row by row into a buffer
// of the rectangle's width.
void CgFilterCopy(uint8_t* result, const uint8_t* pixels, int32_t x0, int32_t y0, int32_t x1,
                  int32_t y1, int32_t width);

// Hands the E-mote side of a copy from `from` to `to` (filters 8 and 9). The player of `from`, when
// it is an E-mote layer with one, moves: what E-mote player `to` had is deleted first, `to` takes
// the handle, the file name and the player's slots, and `from` becomes a texture layer without a
// player. With reset_controls (filter 9) the parameters and option of `to` go back to their
// defaults, whether a player moved or not. The media layer installs it at start-up; without it
// filters 8 and 9 copy pixels only.
using EmoteHandover = void (*)(ImagePayload* from, ImagePayload* to, bool reset_controls);
void SetEmoteHandover(EmoteHandover handover);

}  // namespace qv
