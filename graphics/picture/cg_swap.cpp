// The exchange of two image objects: each takes the other's name and place in the drawing order,
// so a path now finds the other picture; the payloads may also trade where and how they are shown.
#include <cstdint>
#include <utility>

#include "foundation/object_tree.h"
#include "graphics/compositor.h"
#include "graphics/image_payload.h"
#include "graphics/picture/cg_effects.h"
#include "graphics/picture/cg_nodes.h"

namespace qv {
namespace {

constexpr uint8_t kSwapPlaces = 1;   // x and y
constexpr uint8_t kSwapDisplay = 2;  // also visibility, opacity, mask settings and blend mode

// The name, its length and its hash go to the other node; the folder bit of the hash stays with
// the node, since it says what the node is, so a folder keeps being found only as a folder.
void ExchangeNames(ObjectNode* a, ObjectNode* b) {
  uint32_t hash_a = a->name_hash;
  uint32_t hash_b = b->name_hash;
  std::swap(a->name, b->name);
  std::swap(a->name_length, b->name_length);
  a->name_hash = (hash_b & ~kFolderHashBit) | (hash_a & kFolderHashBit);
  b->name_hash = (hash_a & ~kFolderHashBit) | (hash_b & kFolderHashBit);
}

void ExchangeDisplay(ImagePayload* a, ImagePayload* b, uint8_t mode) {
  std::swap(a->x, b->x);
  std::swap(a->y, b->y);
  if (mode != kSwapDisplay) return;
  std::swap(a->visible, b->visible);
  std::swap(a->opacity, b->opacity);
  std::swap(a->mask_opacity, b->mask_opacity);
  std::swap(a->mask_softness, b->mask_softness);
  std::swap(a->blend_mode, b->blend_mode);
}

}  // namespace

int SwapNodeOrder(ObjectNode* a, ObjectNode* b) {
  if (!a || !b) return 0;
  int64_t key_a = a->order_key;
  RelinkLayerNode(a, b->order_key);
  RelinkLayerNode(b, key_a);
  return 1;
}

int32_t SwapLayers(ObjectNode* picture, ObjectNode* second, uint8_t mode) {
  if (!picture || !second) return 0;
  MarkLayerDirty(picture);
  MarkLayerDirty(second);
  SwapNodeOrder(picture, second);
  ExchangeNames(picture, second);
  ImagePayload* a = PayloadOf(picture);
  ImagePayload* b = PayloadOf(second);
  if (a && b && (mode == kSwapPlaces || mode == kSwapDisplay)) ExchangeDisplay(a, b, mode);
  // Pictures of different sizes now cover other rectangles than before.
  MarkLayerDirty(picture);
  MarkLayerDirty(second);
  return 0;
}

}  // namespace qv
