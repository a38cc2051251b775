// The picture filters' dispatch: where the result goes (the input itself or a second object), its
// size, the has-alpha flag it carries, and the copies that take a picture's properties or its
// E-mote player along.
#include "graphics/picture/cg_filters.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/memory.h"
#include "graphics/codecs/gif_frames.h"
#include "graphics/compositor.h"
#include "graphics/image_payload.h"
#include "graphics/kernels/row_ops.h"
#include "graphics/picture/cg_filter_kernels.h"

namespace qv {

namespace {

EmoteHandover gEmoteHandover = nullptr;

bool IsInPlaceFilter(uint8_t filter) {
  return filter == kFilterThreshold || filter == kFilterFill || filter == kFilterFill25 ||
         filter == kFilterFill26;
}

bool IsFillFilter(uint8_t filter) { return filter != kFilterThreshold && IsInPlaceFilter(filter); }

bool IsKnownFilter(uint8_t filter) {
  return (filter >= kFilterBrightness && filter <= kFilterColourBalance) ||
         (filter >= kFilterThreshold && filter <= kFilterNegative) || filter == kFilterSaturation ||
         filter == kFilterFlip || filter == kFilterSepia || filter == kFilterSwirl;
}

// The in-place filters on a rectangle of a width-pixel-wide picture.
void RunInPlace(uint8_t filter, uint8_t* pixels, int32_t width, const FilterInput& in, int32_t p1,
                uint8_t fill_mode) {
  if (filter == kFilterThreshold)
    ThresholdRect(pixels, width, in.x0, in.y0, in.x1, in.y1, p1);
  else
    FillRect(pixels, width, in.x0, in.y0, in.x1, in.y1, p1, fill_mode);
}

// Runs a filter with a result of the rectangle's size. False when a temporary buffer was missing.
bool RunIntoResult(uint8_t filter, uint8_t* result, const FilterInput& in, int32_t p1, int32_t p2,
                   bool has_alpha) {
  switch (filter) {
    case kFilterBrightness:
      FilterBrightness(result, in, p1);
      return true;
    case kFilterBlur:
    case kFilterBlurRows:
    case kFilterBlurColumns:
    case kFilterBlurRunning:
    case kFilterShadow:
    case kFilterShadowOrBlur:
      return FilterBoxBlur(result, in, filter, p1, has_alpha);
    case kFilterCopy:
    case kFilterCopyMoveEmote:
      CgFilterCopy(result, in.pixels, in.x0, in.y0, in.x1, in.y1, in.width);
      return true;
    case kFilterBlockShuffle:
      FilterBlockShuffle(result, in, p1);
      return true;
    case kFilterMirror:
      FilterMirror(result, in);
      return true;
    case kFilterColourBalance:
      FilterColourBalance(result, in, p1);
      return true;
    case kFilterMosaic:
      FilterMosaic(result, in, p1);
      return true;
    case kFilterWaveRows:
    case kFilterWaveColumns:
    case kFilterWaveBoth:
      return FilterWave(result, in, p1, p2, filter);
    case kFilterNegative:
      FilterNegative(result, in);
      return true;
    case kFilterSaturation:
      FilterSaturation(result, in, p1);
      return true;
    case kFilterFlip:
      FilterFlip(result, in);
      return true;
    case kFilterSepia:
      FilterSepia(result, in);
      return true;
    case kFilterSwirl:
      return FilterSwirl(result, in, p1);
    default:
      return true;
  }
}

// The has-alpha flag the fill's modes 2 and 3 give: none only for an opaque fill of the whole
// picture.
uint8_t FillHasAlpha(const FilterInput& in, int32_t colour, uint8_t fill_mode) {
  const uint32_t alpha =
      fill_mode == 2 ? static_cast<uint32_t>(colour) & 0xFF : static_cast<uint32_t>(colour) >> 24;
  const bool whole = in.x0 == 0 && in.y0 == 0 && in.x1 == in.width - 1 && in.y1 == in.height - 1;
  return alpha == 255 && whole ? 0 : 1;
}

bool FillSetsHasAlpha(uint8_t filter, uint8_t fill_mode) {
  return IsFillFilter(filter) && (fill_mode == 2 || fill_mode == 3);
}

// What filters 8 and 9 carry over besides the pixels, unless the second object shows the input's
// own payload (then there is nothing to move, and a move would drop the player).
void FinishCopy(uint8_t filter, ImagePayload* input, ImagePayload* second) {
  if (input == second) return;
  if (gEmoteHandover) gEmoteHandover(input, second, filter == kFilterCopyMoveEmote);
  if (filter == kFilterCopyMoveEmote) {
    second->has_alpha = input->has_alpha;
  } else {
    // The second object's pixels are no longer the GIF they were decoded from.
    FreeGifFrames(second);
    CopyImageProperties(second, *input);
  }
}

// The picture's old pixels go; the result and its size take their place.
void GivePixels(ImagePayload* picture, uint8_t* pixels, int32_t width, int32_t height) {
  FreeMemory(picture->pixels);
  picture->pixels = pixels;
  picture->width = width;
  picture->height = height;
}

}  // namespace

void SetEmoteHandover(EmoteHandover handover) { gEmoteHandover = handover; }

void CgFilterCopy(uint8_t* result, const uint8_t* pixels, int32_t x0, int32_t y0, int32_t x1,
                  int32_t y1, int32_t width) {
  if (x1 < x0 || y1 < y0) return;
  const size_t bytes = (static_cast<size_t>(x1) - x0 + 1) * 4;
  for (int64_t y = y0; y <= y1; ++y, result += bytes)
    RowOpTable->copy(result, pixels + (static_cast<size_t>(y) * width + x0) * 4, bytes);
}

int32_t ApplyCgFilter(uint8_t filter, ObjectNode* input, ObjectNode* second, int32_t x0, int32_t y0,
                      int32_t x1, int32_t y1, int32_t p1, int32_t p2, uint8_t n,
                      uint8_t fill_mode) {
  ImagePayload* picture = PayloadOf(input);
  if (!picture || !picture->pixels || picture->width <= 0 || picture->height <= 0) return 0;
  if (x1 < x0 || y1 < y0 || !IsKnownFilter(filter)) return 0;
  // The command clamps the rectangle into the picture; one that still reaches outside is cut.
  FilterInput in{picture->pixels,
                 picture->width,
                 picture->height,
                 std::max(x0, 0),
                 std::max(y0, 0),
                 std::min(x1, picture->width - 1),
                 std::min(y1, picture->height - 1)};
  if (in.x1 < in.x0 || in.y1 < in.y0) return 0;

  ImagePayload* target = n ? PayloadOf(second) : nullptr;
  if (n && !target) return 0;
  const bool copy = filter == kFilterCopy || filter == kFilterCopyMoveEmote;
  if (copy && !target) return 0;
  const bool in_place = IsInPlaceFilter(filter);

  if (in_place && !target) {
    RunInPlace(filter, picture->pixels, picture->width, in, p1, fill_mode);
    if (FillSetsHasAlpha(filter, fill_mode)) picture->has_alpha = FillHasAlpha(in, p1, fill_mode);
    MarkLayerDirty(input);
    return 0;
  }

  // The in-place filters with a second object give it the whole picture with the rectangle
  // changed; the others give the rectangle.
  const int32_t width = in_place ? in.width : in.RectWidth();
  const int32_t height = in_place ? in.height : in.RectHeight();
  uint8_t* result = AllocCgBuffer(nullptr, width, height, nullptr);
  if (!result) return -1;
  const size_t bytes = static_cast<size_t>(width) * 4 * static_cast<size_t>(height);
  std::memset(result + bytes, 0, CgBufferBytes(width, height) - bytes);  // the spare row
  if (in_place) {
    RowOpTable->copy(result, picture->pixels, bytes);
    RunInPlace(filter, result, width, in, p1, fill_mode);
  } else if (!RunIntoResult(filter, result, in, p1, p2, picture->has_alpha != 0)) {
    FreeMemory(result);
    ReportErrorF(kErrFileNoMemory, true, {""});
    return -1;
  }

  if (!target) {
    MarkLayerDirty(input);
    GivePixels(picture, result, width, height);
    MarkLayerDirty(input);
    return 0;
  }

  // The input's pixels were read into the result before the second object lets go of its own,
  // which may be the very same buffer.
  const uint8_t input_has_alpha = picture->has_alpha;
  GivePixels(target, result, width, height);
  MarkLayerDirty(second);
  if (copy) {
    FinishCopy(filter, picture, target);
    // The copied properties may have moved or shown the second object: its new place is redrawn
    // too.
    MarkLayerDirty(second);
  } else if (FillSetsHasAlpha(filter, fill_mode)) {
    target->has_alpha = FillHasAlpha(in, p1, fill_mode);
  } else {
    target->has_alpha = input_has_alpha;
  }
  return 0;
}

}  // namespace qv
