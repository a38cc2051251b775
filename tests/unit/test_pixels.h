// Pictures for pixel tests: BGRA bytes from a small generator, exactly width x height x 4 long so
// that the sanitizers catch any read past the picture.
#pragma once

#include <cstdint>
#include <vector>

namespace qv {

inline std::vector<uint8_t> TestPicture(int32_t width, int32_t height, uint32_t seed = 1) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
  uint32_t state = seed * 2654435761u + 12345u;
  for (uint8_t& byte : pixels) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<uint8_t>(state >> 24);
  }
  return pixels;
}

}  // namespace qv
