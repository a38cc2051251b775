// The frames of a GIF file, kept with the payload it was loaded into: a table of kMaxGifFrames
// record pointers, made on the first GIF load into the payload and reused by later ones, so that
// reloading an animation allocates no new table. Frame i of the file is entry i; each record holds
// the image's place, the graphic control state it was shown with and the colour table as it
// stood for it, followed by the image's colour indices. Entries past the last frame kept are null.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/image_payload.h"

namespace qv {

// Frames past this count are decoded past but not kept (the table has no entry for them).
inline constexpr size_t kMaxGifFrames = 8192;
inline constexpr size_t kGifColourEntries = 256;
inline constexpr size_t kGifFrameHeadBytes = 1024;
inline constexpr size_t kGifColourTableOffset = 64;
// Spare bytes after the indices, so a row reader may look one word past the last index.
inline constexpr size_t kGifFrameSpareBytes = 16;

// The head of a frame record; width x height colour indices follow it, rows top to bottom.
struct GifFrame {
  uint32_t left;
  uint32_t top;
  uint32_t width;
  uint32_t height;
  uint32_t disposal;     // what replaces the frame when the next one is shown (0..7)
  uint32_t transparent;  // 1 when the transparent index below is see-through
  uint32_t delay;        // hundredths of a second before the next frame
  uint32_t transparent_index;
  uint32_t loop_count;  // from the looping extension; 1 when the file has none
  uint8_t unused1[kGifColourTableOffset - 9 * sizeof(uint32_t)];
  uint8_t colours[kGifColourEntries * 3];  // R, G, B
  uint8_t unused2[kGifFrameHeadBytes - kGifColourTableOffset - kGifColourEntries * 3];

  uint8_t* Indices() { return reinterpret_cast<uint8_t*>(this) + kGifFrameHeadBytes; }
  const uint8_t* Indices() const {
    return reinterpret_cast<const uint8_t*>(this) + kGifFrameHeadBytes;
  }
};
static_assert(sizeof(GifFrame) == kGifFrameHeadBytes);

struct GifFrameTable {
  GifFrame* frames[kMaxGifFrames];
};

// Bytes of the record of a width x height image (callers bound both by 8192 first).
inline size_t GifFrameBytes(uint32_t width, uint32_t height) {
  return size_t{width} * height + kGifFrameHeadBytes + kGifFrameSpareBytes;
}

// Frame i of the last GIF loaded into the payload, or null.
const GifFrame* GifFrameOf(const ImagePayload* payload, size_t i);
// The number of frames kept from the last GIF loaded into the payload.
size_t GifFrameCount(const ImagePayload* payload);
// Frees the records from entry `first` on (the table stays).
void FreeGifFramesFrom(ImagePayload* payload, size_t first);
// Frees the table and every record in it.
void FreeGifFrames(ImagePayload* payload);

}  // namespace qv
