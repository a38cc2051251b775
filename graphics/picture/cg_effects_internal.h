// What the picture effects (rotation, blits, mix and wipe, trim and resize) share: the test for a
// picture that holds pixels, a source read from a copy when the operation writes into the same
// buffer, and the result buffer that replaces a picture's pixels.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "graphics/image_payload.h"
#include "graphics/picture/cg_effects.h"

namespace qv {

// A new picture (every new source object) is 1 x 1 without a buffer: the effects read it as
// nothing.
inline bool HasPixels(const ImagePayload* picture) {
  return picture && picture->pixels && picture->width > 0 && picture->height > 0;
}

// The byte address of pixel (x, y) of a picture `width` pixels wide.
inline uint8_t* PixelAddress(uint8_t* pixels, int64_t width, int64_t x, int64_t y) {
  return pixels + (y * width + x) * 4;
}
inline const uint8_t* PixelAddress(const uint8_t* pixels, int64_t width, int64_t x, int64_t y) {
  return pixels + (y * width + x) * 4;
}

// A source picture's pixels as an operation reads them: its own buffer, or a copy of it when the
// operation writes into that very buffer (the source and the destination are one node or share a
// payload), so the result is what two separate pictures would give.
class SourcePixels {
 public:
  SourcePixels() = default;
  SourcePixels(const SourcePixels&) = delete;
  SourcePixels& operator=(const SourcePixels&) = delete;
  ~SourcePixels();
  // False after reporting 104030 (no memory for the copy).
  bool Take(const ImagePayload& source, const uint8_t* written);
  const uint8_t* data() const { return data_; }

 private:
  const uint8_t* data_ = nullptr;
  uint8_t* copy_ = nullptr;
};

// Runs `row(destination row, source rows, bytes)` over the rows where the picture `placed`, put at
// (x, y) in `dest`, overlaps it. `readers` (`placed` among them) are read at `placed`'s
// coordinates, each with its own width; the run is cut to the part that lies inside every one of
// them, and does nothing when a reader or `dest` has no pixels. 0, or -1 after reporting that the
// copy of a reader sharing `dest`'s buffer failed.
template <size_t kCount, typename RowFn>
int32_t ForPlacedRows(ImagePayload* dest, const ImagePayload& placed,
                      const std::array<const ImagePayload*, kCount>& readers, int64_t x, int64_t y,
                      RowFn row) {
  if (!HasPixels(dest)) return 0;
  for (const ImagePayload* reader : readers)
    if (!HasPixels(reader)) return 0;
  CgClip clip = ClipCgRect(*dest, placed, x, y);
  for (const ImagePayload* reader : readers) {
    clip.width = std::min(clip.width, reader->width - clip.source_x);
    clip.height = std::min(clip.height, reader->height - clip.source_y);
  }
  if (clip.width <= 0 || clip.height <= 0) return 0;
  std::array<SourcePixels, kCount> pixels;
  for (size_t i = 0; i < kCount; ++i)
    if (!pixels[i].Take(*readers[i], dest->pixels)) return -1;
  std::array<const uint8_t*, kCount> rows;
  for (int64_t r = 0; r < clip.height; ++r) {
    for (size_t i = 0; i < kCount; ++i)
      rows[i] = PixelAddress(pixels[i].data(), readers[i]->width, clip.source_x, clip.source_y + r);
    row(PixelAddress(dest->pixels, dest->width, clip.dest_x, clip.dest_y + r), rows,
        static_cast<size_t>(clip.width * 4));
  }
  return 0;
}

// Gives the picture a new buffer and size, freeing its old pixels.
void ReplacePixels(ImagePayload* picture, uint8_t* buffer, int32_t width, int32_t height);

}  // namespace qv
