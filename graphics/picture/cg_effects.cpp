// The helpers the picture effects share (graphics/picture/cg_effects_internal.h).
#include <cstdlib>
#include <cstring>

#include "foundation/memory.h"
#include "graphics/picture/cg_effects.h"
#include "graphics/picture/cg_effects_internal.h"

namespace qv {

SourcePixels::~SourcePixels() { FreeMemory(copy_); }

bool SourcePixels::Take(const ImagePayload& source, const uint8_t* written) {
  data_ = source.pixels;
  if (source.pixels != written) return true;
  // The copy is sized by the allocator of every picture, so a failure is reported as any other.
  copy_ = AllocCgBuffer(nullptr, source.width, source.height, nullptr);
  if (!copy_) return false;
  std::memcpy(copy_, source.pixels, static_cast<size_t>(source.width) * source.height * 4);
  data_ = copy_;
  return true;
}

void ReplacePixels(ImagePayload* picture, uint8_t* buffer, int32_t width, int32_t height) {
  FreeMemory(picture->pixels);
  picture->pixels = buffer;
  picture->width = width;
  picture->height = height;
}

}  // namespace qv
