// Sizes of 32-bit picture buffers, shared by every picture the engine holds: layers, folders and
// the frame a window is presented from.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

// Widest picture the engine makes; wider requests are refused with error 100010 (and a message
// box), so no buffer size computation can overflow.
inline constexpr int32_t kMaxImageWidth = 8192;

// Bytes of the pixel buffer of a width x height picture, or 0 when that is not representable.
inline size_t CgBufferBytes(int32_t width, int32_t height) {
  if (width < 0 || height < 0) return 0;
  uint64_t bytes = static_cast<uint64_t>(width) * 4 * (static_cast<uint64_t>(height) + 1) + 4;
  if (bytes > SIZE_MAX) return 0;
  return static_cast<size_t>(bytes);
}

}  // namespace qv
