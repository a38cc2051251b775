#include "graphics/picture/cg_scaling.h"

#include <cstdlib>
#include <cstring>

#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/memory.h"
#include "foundation/picture_size.h"
#include "foundation/settings.h"
#include "graphics/compositor.h"
#include "graphics/image_payload.h"
#include "graphics/kernels/cpu_features.h"
#include "graphics/kernels/frame_scalers.h"
#include "graphics/kernels/row_ops.h"
#include "graphics/kernels/scale_tables.h"

namespace qv {

namespace {

// Where the new picture is drawn and what becomes of the destination's buffer afterwards.
enum class Target { kReuse, kShrink, kNewBuffer };

Target ChooseTarget(const ImagePayload& destination, uint8_t n, int32_t width, int32_t height) {
  // A destination without pixels has nothing to draw into, whatever its size says.
  if (n < 1 || !destination.pixels) return Target::kNewBuffer;
  if (destination.width == width && destination.height == height) return Target::kReuse;
  if (destination.keep_buffer == 1 && width < destination.width && height < destination.height)
    return Target::kShrink;
  return Target::kNewBuffer;
}

void RunScaler(uint8_t* out, const uint8_t* in, const ImagePayload& source, int32_t sx0,
               int32_t sy0, int32_t sx1, int32_t sy1, int32_t w100, int32_t h100, uint8_t mode) {
  const int32_t w = source.width, h = source.height;
  const int32_t width = w100 / 100, height = h100 / 100;
  switch (mode) {
    case kScaleNearest:
      ScaleFrameNearest(out, in, sx0 / 100, sy0 / 100, sx1 / 100, sy1 / 100, w, h, width, height);
      return;
    case kScaleFiltered:
      // The presentation's choice: the threaded scaler when SSE is there and allowed.
      if (gCpuFeatures.sse != 0 && gSettings.use_sse != 0)
        ScaleFrameThreaded(out, in, sx0, sy0, sx1, sy1, w, h, w100, h100);
      else
        ScaleFrameFiltered(out, in, sx0, sy0, sx1, sy1, w, h, w100, h100);
      return;
    case kScaleBicubic:
      ResampleCgBicubic(out, in, sx0 / 100, sy0 / 100, sx1 / 100, sy1 / 100, w, h, width, height);
      return;
    case kScaleSupersampled:
      ResampleCgThreaded(out, in, sx0, sy0, sx1, sy1, w, h, w100, h100);
      return;
    case kScaleLanczos:
      // The whole picture, whatever the rectangle. A failed temporary picture was reported and
      // left the buffer cleared; the call still counts as done.
      ResampleCgLanczos(out, in, w, h, width, height);
      return;
    default:
      // No scaler: the prepared buffer is cleared rather than left with whatever it held.
      RowZero(out, static_cast<size_t>(width) * 4 * static_cast<size_t>(height));
      return;
  }
}

}  // namespace

int32_t ScaleCgToLayer(ObjectNode* picture, ObjectNode* second, int32_t sx0, int32_t sy0,
                       int32_t sx1, int32_t sy1, int32_t w100, int32_t h100, uint8_t n,
                       uint8_t mode) {
  const ImagePayload* source = PayloadOf(picture);
  ObjectNode* destination_node = n >= 1 ? second : picture;
  ImagePayload* destination = PayloadOf(destination_node);
  // A picture without pixels scales to nothing; a size below one pixel is nothing to draw.
  if (!source || !source->pixels || !destination || source->width <= 0 || source->height <= 0)
    return 0;
  const int32_t width = w100 / 100, height = h100 / 100;
  if (width < 1 || height < 1) return 0;
  // The scalers keep their positions in the shared tables: a taller picture than those hold
  // could not be drawn, and is refused like one that does not fit in memory.
  if (width <= kMaxImageWidth && height > kScaleTableSize) {
    ReportErrorF(kErrFileNoMemory, true, {""});
    return -1;
  }
  MarkLayerDirty(destination_node);

  const Target target = ChooseTarget(*destination, n, width, height);
  uint8_t* buffer = destination->pixels;
  if (target == Target::kNewBuffer) {
    buffer = AllocCgBuffer(nullptr, width, height, nullptr);
    if (!buffer) return -1;
  }

  // Drawing into the buffer being read (one node, or two sharing a payload) reads a copy.
  const uint8_t* pixels = source->pixels;
  uint8_t* copy = nullptr;
  if (buffer == source->pixels) {
    const size_t bytes = CgBufferBytes(source->width, source->height);
    copy = bytes ? static_cast<uint8_t*>(AllocUncleared(bytes)) : nullptr;
    if (!copy) {
      ReportErrorF(kErrFileNoMemory, true, {""});
      return -1;
    }
    // Only the picture itself: the scalers never read the spare row behind it.
    const size_t picture_bytes = static_cast<size_t>(source->width) * 4 * source->height;
    std::memcpy(copy, source->pixels, picture_bytes);
    std::memset(copy + picture_bytes, 0, bytes - picture_bytes);
    pixels = copy;
  }

  destination->has_alpha = source->has_alpha;
  RunScaler(buffer, pixels, *source, sx0, sy0, sx1, sy1, w100, h100, mode);
  FreeMemory(copy);

  if (target == Target::kReuse) return 0;
  if (target == Target::kNewBuffer) {
    FreeMemory(destination->pixels);
    destination->pixels = buffer;
  }
  destination->width = width;
  destination->height = height;
  MarkLayerDirty(destination_node);
  return 0;
}

}  // namespace qv
