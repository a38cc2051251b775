// giflib reading a GIF file image in memory: the reference decoder that the GIF samples test, the
// GIF fuzz target and the GIF benchmark set beside the engine's own (natively, where Debian's
// libgif-dev is installed).
#pragma once

#include <gif_lib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qv::test {

struct GiflibSource {
  const uint8_t* data;
  size_t size;
  size_t offset;
};

inline int ReadGiflibSource(GifFileType* gif, GifByteType* out, int length) {
  auto* source = static_cast<GiflibSource*>(gif->UserData);
  size_t count = std::min<size_t>(static_cast<size_t>(length), source->size - source->offset);
  std::memcpy(out, source->data + source->offset, count);
  source->offset += count;
  return static_cast<int>(count);
}

// The whole file as giflib reads it (DGifOpen, DGifSlurp), or null when giflib refuses it. The
// caller closes it with DGifCloseFile.
inline GifFileType* GiflibSlurp(const uint8_t* data, size_t size) {
  GiflibSource source{data, size, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&source, ReadGiflibSource, &error);
  if (!gif) return nullptr;
  bool clean = DGifSlurp(gif) == GIF_OK;
  gif->UserData = nullptr;  // the source ends here
  if (clean) return gif;
  DGifCloseFile(gif, &error);
  return nullptr;
}

}  // namespace qv::test
