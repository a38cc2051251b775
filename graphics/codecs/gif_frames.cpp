/*
 * Looks up, counts and frees the frame records that hang off a payload; counting stops at the
 * first null entry, so freeing a tail also nulls its pointers and thereby shortens the count.
 */
#include "graphics/codecs/gif_frames.h"

#include <cstdlib>

#include "foundation/memory.h"

namespace qv {

const GifFrame* GifFrameOf(const ImagePayload* payload, size_t i) {
  GifFrameTable* table = payload->gif_frames;
  return table && i < kMaxGifFrames ? table->frames[i] : nullptr;
}

size_t GifFrameCount(const ImagePayload* payload) {
  size_t count = 0;
  while (GifFrameOf(payload, count)) ++count;
  return count;
}

void FreeGifFramesFrom(ImagePayload* payload, size_t first) {
  GifFrameTable* table = payload->gif_frames;
  if (!table) return;
  for (size_t i = first; i < kMaxGifFrames; ++i) {
    FreeMemory(table->frames[i]);
    table->frames[i] = nullptr;
  }
}

void FreeGifFrames(ImagePayload* payload) {
  // The records go first, because only the table holds the pointers to them.
  FreeGifFramesFrom(payload, 0);
  FreeMemory(payload->gif_frames);
  payload->gif_frames = nullptr;
}

}  // namespace qv
