// The pictures of the benchmarks' scenes: a layer of noise (every byte, alpha too, drawn from a
// generator seeded by the key) below the layer tree's root, placed as the image commands place it.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/object_tree.h"
#include "foundation/system_objects.h"
#include "graphics/image_payload.h"

namespace qv {

inline ImagePayload* AddNoisePicture(const std::string& path, int64_t key, int32_t width,
                                     int32_t height, int64_t x, int64_t y, bool alpha) {
  ObjectNode* node = CreateObjectNode(&gObjects.layers.root, path, false, key);
  ImagePayload* image = NewImagePayload(node);
  image->pixels = AllocCgBuffer(nullptr, width, height, nullptr);
  image->width = width;
  image->height = height;
  image->x = x;
  image->y = y;
  image->subpixel_x = x * 100;
  image->subpixel_y = y * 100;
  image->has_alpha = alpha ? 1 : 0;
  uint32_t seed = static_cast<uint32_t>(key) * 2654435761u;
  for (size_t i = 0; i < static_cast<size_t>(width) * height * 4; ++i) {
    seed = seed * 1664525u + 1013904223u;
    image->pixels[i] = static_cast<uint8_t>(seed >> 24);
  }
  return image;
}

}  // namespace qv
