// Whether the cursor is over a lit pixel of the window's hit-test layer: a press there drags the
// window. The layer is a picture, so the test sits above the graphics core.
#include "app/window_hit_test.h"

#include "foundation/object_tree.h"
#include "graphics/image_payload.h"

namespace qv {

bool HitTestAtCursor(const WindowRecord* record) {
  const ObjectNode* layer = gWindowControl.hit_test_layer;
  if (!gWindowControl.hit_test_enabled || !layer || !layer->payload) return false;
  const auto* image = static_cast<const ImagePayload*>(layer->payload);
  const int32_t x = record->cursor_x;
  const int32_t y = record->cursor_y;
  // The position is first held against the layer's own size, before the layer is placed; the
  // usual hit-test layer is a mask the size of the window at its origin.
  if (x < 0 || x >= image->width || y < 0 || y >= image->height || !image->pixels) return false;
  // The layer's place on the window: its own position and that of every named folder above it
  // (the tree's root has no name and no position), in the positions' low 32 bits.
  int32_t left = 0;
  int32_t top = 0;
  for (const ObjectNode* node = layer; node && node->name; node = node->parent) {
    if (!node->payload) continue;
    const auto* placed = static_cast<const ImagePayload*>(node->payload);
    left += static_cast<int32_t>(placed->x);
    top += static_cast<int32_t>(placed->y);
  }
  const int32_t right = left + image->width - 1;
  const int32_t bottom = top + image->height - 1;
  if (x < left || x > right || y < top || y > bottom) return false;
  const uint8_t* pixel =
      image->pixels + (static_cast<size_t>(y - top) * static_cast<size_t>(image->width) +
                       static_cast<size_t>(x - left)) *
                          4;
  const uint32_t colour = pixel[0] | (pixel[1] << 8) | (static_cast<uint32_t>(pixel[2]) << 16);
  return colour > 0;
}

}  // namespace qv
