#include "graphics/compositor.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/engine_state.h"
#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/object_tree.h"
#include "foundation/settings.h"
#include "foundation/system_objects.h"
#include "foundation/window.h"
#include "graphics/blend_jobs.h"
#include "graphics/image_payload.h"
#include "graphics/kernels/blend_kernels.h"
#include "graphics/kernels/row_ops.h"
#include "graphics/worker_pool.h"

namespace qv {

uint8_t D3DRedrawRequest = 0;
ImagePayload* D3DReadBackTarget = nullptr;
void (*GpuLayerRenderer)() = nullptr;

namespace {

int64_t gSmallBlendPixels = kDefaultSmallBlendPixels;

struct Rect {
  int64_t left, top, right, bottom;  // inclusive
};

// The picture's rectangle in its parent's pixels.
Rect PlacedRect(const ImagePayload& image) {
  return {image.x, image.y, image.x + image.width - 1, image.y + image.height - 1};
}

void UniteDirty(ImagePayload* image, const Rect& r) {
  image->dirty_left = std::min(image->dirty_left, r.left);
  image->dirty_top = std::min(image->dirty_top, r.top);
  image->dirty_right = std::max(image->dirty_right, r.right);
  image->dirty_bottom = std::max(image->dirty_bottom, r.bottom);
}

void SetDirty(ImagePayload* image, const Rect& r) {
  image->dirty_left = r.left;
  image->dirty_top = r.top;
  image->dirty_right = r.right;
  image->dirty_bottom = r.bottom;
}

bool HasMaskPath(const ImagePayload& image) { return image.mask_path && image.mask_path[0]; }

// Only the value 1 counts as visible.
bool IsVisible(const ImagePayload& image) { return image.visible == 1; }

// The child hides everything under it within the dirty rectangle, so composition can start there
// without clearing. A child without pixels of its own (or not drawn by this compositor) hides
// nothing.
bool CoversOpaquely(const ImagePayload& child, const ImagePayload& target) {
  if (!IsVisible(child) || child.blend_mode != kBlendNormal || child.opacity != 256 ||
      child.has_alpha != 0 || !child.pixels || child.kind != 0)
    return false;
  if (HasMaskPath(child) && child.mask_opacity != 256) return false;
  Rect r = PlacedRect(child);
  return r.left <= target.dirty_left && r.top <= target.dirty_top &&
         r.right >= target.dirty_right && r.bottom >= target.dirty_bottom;
}

bool Outside(const ImagePayload& child, const ImagePayload& target) {
  return child.x > target.dirty_right || child.y > target.dirty_bottom ||
         child.x + child.width <= target.dirty_left || child.y + child.height <= target.dirty_top;
}

// The mask layer named by the child's mask path, or null when it names nothing drawable (the child
// is then drawn without a mask). *failed is set after a path error was reported.
const ObjectNode* FindMask(const ImagePayload& child, bool* failed) {
  std::string path;
  const ObjectNode* node = FindLayerObject(child.mask_path, &path, failed);
  const ImagePayload* mask = PayloadOf(node);
  return mask && mask->pixels ? node : nullptr;
}

const char* NodeName(const ObjectNode* node) { return node && node->name ? node->name : ""; }

// The layers of one composition waiting to be blended, in order, with the rectangle to clear
// first. They are handed over together: each band of the target's rows goes through all of them,
// so a frame costs one hand-over, not one per layer. RuleTable serves one masked layer at a time,
// so a second masked layer (or a folder, whose composition builds its own) runs what waits first.
struct PendingLayers {
  LayerStack stack;
  std::vector<WorkerJob> layers;
  std::vector<LayerRows> rows;
  int64_t pixels = 0;  // blended and cleared, for the decision to hand over
  bool masked = false;

  explicit PendingLayers(ImagePayload* target) { stack.target = target; }

  void Clear(const ImagePayload& target) {
    if (target.dirty_top > target.dirty_bottom || target.dirty_left > target.dirty_right) return;
    stack.clear = true;
    stack.clear_left = target.dirty_left;
    stack.clear_top = target.dirty_top;
    stack.clear_right = target.dirty_right;
    stack.clear_bottom = target.dirty_bottom;
    pixels +=
        (target.dirty_right - target.dirty_left + 1) * (target.dirty_bottom - target.dirty_top + 1);
  }

  // Blends what waits (on the frame thread when it is small) and starts an empty list.
  void Run() {
    if (layers.empty() && !stack.clear) return;
    stack.layers = layers.data();
    stack.layer_count = static_cast<uint32_t>(layers.size());
    stack.rows = rows.data();
    int64_t top = stack.clear ? stack.clear_top : INT64_MAX;
    int64_t end = stack.clear ? stack.clear_bottom + 1 : 0;
    for (const LayerRows& layer : rows) {
      top = std::min(top, layer.first);
      end = std::max(end, layer.end);
    }
    WorkerJob model;
    model.code = kJobComposeRows;
    model.stack = &stack;
    const auto height = static_cast<uint32_t>(end - top);
    DispatchRowBands(model, static_cast<uint32_t>(top), height,
                     pixels <= gSmallBlendPixels ? 1 : RowBandCount(height));
    layers.clear();
    rows.clear();
    stack.clear = false;
    stack.first_onto_clear = nullptr;
    pixels = 0;
    masked = false;
  }
};

// Adds one child to the layers to blend onto the target's dirty rectangle. 0, or -1 after a
// reported error (what waited before it is blended first, as it would have been without the error).
int DrawChild(PendingLayers* pending, ObjectNode* node, const ImagePayload& child) {
  ImagePayload* target = pending->stack.target;
  const ObjectNode* mask_node = nullptr;
  if (HasMaskPath(child)) {
    pending->Run();
    bool failed = false;
    mask_node = FindMask(child, &failed);
    if (failed) return -1;
  }
  const ImagePayload* mask = PayloadOf(mask_node);
  if (!child.pixels) return 0;
  // A mask at full progress is no mask.
  if (mask && child.mask_opacity >= 256) mask = nullptr;
  // Blend modes beyond the table have no kernel: such a layer shows nothing.
  if (child.blend_mode >= kBlendModeSlots) return 0;
  const int kind = BlendKernelKind(child.has_alpha != 0, mask != nullptr);
  const int variant = kind == 3 ? 0 : BlendKernelVariant(child.opacity);
  const BlendKernel& kernel = BlendKernelTable[kind][child.blend_mode][variant];
  if (mask ? !kernel.masked : !kernel.layer) return 0;
  static constexpr uint32_t kJobForKind[4] = {kJobBlendRows, kJobBlendRowsAlpha, kJobBlendRowsMask,
                                              kJobBlendRowsMaskAlpha};
  if (mask) {
    if (mask->width != child.width || mask->height != child.height) {
      ReportScriptErrorF(kErrMaskSizeMismatch, true,
                         {NodeName(node), child.width, child.height, NodeName(mask_node),
                          mask->width, mask->height});
      return -1;
    }
    BuildRuleTable(RuleTable, child.mask_opacity, child.mask_softness, child.opacity);
  }
  BlitRect blit = ClipBlitRect(child, *target);
  if (blit.width <= 0 || blit.height <= 0) return 0;
  // The first layer over a clear writes its rows onto the cleared ones directly where it can.
  if (pending->layers.empty() && pending->stack.clear && !mask)
    pending->stack.first_onto_clear = kernel.onto_clear;
  WorkerJob& layer = pending->layers.emplace_back();
  layer.code = kJobForKind[kind];
  layer.first_row = 0;
  layer.end_row = static_cast<uint32_t>(blit.height);
  layer.rect_width = static_cast<uint32_t>(blit.width);
  layer.layer_x = static_cast<uint32_t>(blit.source_x);
  layer.layer_y = static_cast<uint32_t>(blit.source_y);
  layer.target_x = static_cast<uint32_t>(blit.dest_x);
  layer.target_y = static_cast<uint32_t>(blit.dest_y);
  layer.target = target;
  layer.layer = &child;
  layer.mask_pixels = mask ? mask->pixels : nullptr;
  layer.layer_kernel = mask ? nullptr : kernel.layer;
  layer.mask_kernel = mask ? kernel.masked : nullptr;
  pending->rows.push_back({blit.dest_y, blit.dest_y + blit.height});
  pending->pixels += blit.width * blit.height;
  pending->masked = pending->masked || mask;
  return 0;
}

void ResetBounds(ImagePayload* image) {
  image->dirty_count = 0;
  image->needs_redraw = 0;
  image->has_dirty = 0;
  image->drawn_left = image->drawn_top = kEmptyBoundsLow;
  image->drawn_right = image->drawn_bottom = kEmptyBoundsHigh;
}

}  // namespace

int MarkLayerDirty(ObjectNode* node) {
  for (ObjectNode* n = node; n && n->parent; n = n->parent) {
    const ImagePayload* image = PayloadOf(n);
    ImagePayload* parent = PayloadOf(n->parent);
    if (!image || !parent) continue;
    Rect r = PlacedRect(*image);
    if (image->x >= parent->width || image->y >= parent->height || r.right < 0 || r.bottom < 0)
      continue;
    parent->needs_redraw = 1;
    if (parent->dirty_count == 0 || !parent->has_dirty) {
      SetDirty(parent, r);
      parent->has_dirty = 1;
      ++parent->dirty_count;
    } else {
      UniteDirty(parent, r);
    }
  }
  return 0;
}

void SetSmallBlendPixels(int64_t pixels) { gSmallBlendPixels = pixels; }
void ResetCompositor() {
  gSmallBlendPixels = kDefaultSmallBlendPixels;
  D3DRedrawRequest = 0;
  D3DReadBackTarget = nullptr;
}

void MarkWholeImageDrawn(ImagePayload* image) {
  image->drawn_left = 0;
  image->drawn_top = 0;
  image->drawn_right = static_cast<int64_t>(image->width) - 1;
  image->drawn_bottom = static_cast<int64_t>(image->height) - 1;
}

void MarkWholePictureDirty(ImagePayload* image) {
  image->full_dirty = 1;
  image->has_dirty = 1;
  image->needs_redraw = 1;
  image->dirty_left = 0;
  image->dirty_top = 0;
  image->dirty_right = static_cast<int64_t>(image->width) - 1;
  image->dirty_bottom = static_cast<int64_t>(image->height) - 1;
}

int PropagateDirtyRect(ObjectNode* node) {
  for (ObjectNode* n = node; n; n = n->parent) {
    ImagePayload* image = PayloadOf(n);
    if (!image) continue;
    // The whole of each picture, whatever its position in its parent: a folder placed at a
    // negative position must still be recomposed to its right and bottom edges.
    Rect whole = {0, 0, static_cast<int64_t>(image->width) - 1,
                  static_cast<int64_t>(image->height) - 1};
    image->needs_redraw = 1;
    if (image->dirty_count == 0) {
      SetDirty(image, whole);
    } else {
      UniteDirty(image, whole);
    }
    image->has_dirty = 1;
    ++image->dirty_count;
  }
  return 0;
}

int CommitLayerChangesFrom(ObjectNode* node) {
  int changed = 0;
  for (ObjectNode* n = node; n; n = n->next_sibling) {
    changed = 0;
    ImagePayload* image = PayloadOf(n);
    if (image) {
      if (image->pending_visible_set) {
        image->pending_visible_set = 0;
        if (image->pending_visible != image->visible) {
          image->visible = image->pending_visible;
          changed = 1;
        }
      }
      if (image->pending_opacity_set) {
        image->pending_opacity_set = 0;
        if (image->pending_opacity != image->opacity) {
          image->opacity = image->pending_opacity;
          changed = 1;
        }
      }
      if (changed) {
        D3DRedrawRequest = 1;
        MarkLayerDirty(n);
      }
    }
    if (n->kind == kNodeFolder) CommitLayerChangesFrom(n->first_child);
  }
  return changed;
}

void BuildRuleTable(int32_t* table, int32_t progress, int32_t softness, int32_t opacity) {
  for (int32_t m = 0; m < 256; ++m) {
    int32_t entry;
    if (softness != 256) {
      entry =
          std::min(((m * softness) >> 1) + progress * (1 + (softness >> 1)) - 128 * softness, 255) +
          1;
    } else {
      entry = m >= 256 - progress ? 256 : 0;
    }
    table[m] = (entry * opacity) >> 8;
  }
}

BlitRect ClipBlitRect(const ImagePayload& child, const ImagePayload& target) {
  BlitRect blit;
  blit.dest_x = std::max(child.x, target.dirty_left);
  blit.dest_y = std::max(child.y, target.dirty_top);
  blit.width = std::min(child.x + child.width, target.dirty_right + 1) - blit.dest_x;
  blit.height = std::min(child.y + child.height, target.dirty_bottom + 1) - blit.dest_y;
  blit.source_x = blit.dest_x - child.x;
  blit.source_y = blit.dest_y - child.y;
  return blit;
}

int ComposeLayerTree(ObjectNode* node, int nested, int depth) {
  ImagePayload* target = PayloadOf(node);
  if (!target) return 0;
  target->has_alpha = static_cast<uint8_t>(1 - nested);
  if (!target->pixels || !target->has_dirty || target->width <= 0 || target->height <= 0) return 0;

  const int64_t max_x = static_cast<int64_t>(target->width) - 1;
  const int64_t max_y = static_cast<int64_t>(target->height) - 1;
  target->dirty_left = std::clamp<int64_t>(target->dirty_left, 0, max_x);
  target->dirty_right = std::clamp<int64_t>(target->dirty_right, 0, max_x);
  target->dirty_top = std::clamp<int64_t>(target->dirty_top, 0, max_y);
  target->dirty_bottom = std::clamp<int64_t>(target->dirty_bottom, 0, max_y);

  target->drawn_left = std::min(target->drawn_left, target->dirty_left);
  target->drawn_top = std::min(target->drawn_top, target->dirty_top);
  target->drawn_right = std::max(target->drawn_right, target->dirty_right);
  target->drawn_bottom = std::max(target->drawn_bottom, target->dirty_bottom);
  if (target->full_dirty) {
    target->full_dirty = 0;
    MarkWholeImageDrawn(target);
  }

  ObjectNode* start = nullptr;
  for (ObjectNode* child = node->last_child; child; child = child->prev_sibling) {
    const ImagePayload* image = PayloadOf(child);
    if (image && CoversOpaquely(*image, *target)) {
      start = child;
      break;
    }
  }
  PendingLayers pending(target);
  if (!start) {
    pending.Clear(*target);
    start = node->first_child;
  }

  for (ObjectNode* child = start; child; child = child->next_sibling) {
    if (child->kind == kNodeFolder) {
      if (pending.masked) pending.Run();
      ComposeLayerTree(child, 1, depth + 1);
    }
    const ImagePayload* image = PayloadOf(child);
    if (!image || !IsVisible(*image) || image->opacity <= 0 ||
        (HasMaskPath(*image) && image->mask_opacity == 0) || Outside(*image, *target) ||
        image->kind != 0)
      continue;
    if (DrawChild(&pending, child, *image) != 0) {
      pending.Run();
      return -1;
    }
  }
  pending.Run();
  return 0;
}

// The frame's steps.

void CommitLayerChanges() { CommitLayerChangesFrom(gObjects.layers.root.first_child); }

int RedrawWindowLayers(int window) {
  WindowRecord* record = window >= 0 && window < kWindowCount ? gWindowRecords[window] : nullptr;
  ImagePayload* root = record ? PayloadOf(record->layer_root) : nullptr;
  if (!record || record->shown == 0 || !root || !IsVisible(*root)) return StopFlag.load();
  if (record->index == 0 && gSettings.gpu_layer_drawing && D3DRedrawRequest) {
    D3DRedrawRequest = 0;
    MarkWholePictureDirty(root);
    CommitLayerChanges();
    if (GpuLayerRenderer) GpuLayerRenderer();
  }
  record->presented = 1;
  if (root->needs_redraw && ComposeLayerTree(record->layer_root, 0, 0) != 0) return -1;
  return StopFlag.load();
}

void ResetTreeBounds() {
  // Iteratively, so a deep tree costs no stack; the list is kept between frames.
  static std::vector<ObjectNode*> pending;
  pending.assign(1, &gObjects.layers.root);
  while (!pending.empty()) {
    ObjectNode* node = pending.back();
    pending.pop_back();
    if (ImagePayload* image = PayloadOf(node)) ResetBounds(image);
    for (ObjectNode* child = node->first_child; child; child = child->next_sibling)
      pending.push_back(child);
  }
}

}  // namespace qv
