/*
 * Frees image nodes and detaches them from the layer tree; both folder functions end in
 * ReleaseCgNode, which clears outside pointers to a node before its memory goes.
 */
#include "graphics/picture/cg_nodes.h"

#include "foundation/window.h"
#include "graphics/compositor.h"
#include "graphics/image_payload.h"

namespace qv {

namespace {
TextLayerRelease gTextLayerRelease = nullptr;
}  // namespace

void SetTextLayerRelease(TextLayerRelease release) { gTextLayerRelease = release; }

void ReleaseCgNode(ObjectNode* node) {
  if (!node) return;
  auto* payload = static_cast<ImagePayload*>(node->payload);
  if (payload && payload->window_root) {
    payload->window_root = 0;
    for (WindowRecord* window : gWindowRecords)
      if (window && window->layer_root == node) window->layer_root = nullptr;
  }
  if (payload && payload->message_text) {
    payload->message_text = 0;
    if (gTextLayerRelease) gTextLayerRelease();
  }
  TreeNodeUnlink(node);
  if (payload) {
    // A shared payload outlives this node: a count of 2 drops to 1 and nothing is freed. A count
    // already at 0 is not lowered, yet still frees the payload.
    if (payload->reference_count > 0) --payload->reference_count;
    if (payload->reference_count == 0) {
      // The read-back target is a payload pointer the compositor keeps between frames.
      if (D3DReadBackTarget == payload) D3DReadBackTarget = nullptr;
      ReleasePictureAttachments(payload);
      FreeImagePayload(payload);
    }
    node->payload = nullptr;
  }
  FreeObjectNode(node);
}

void DeleteCgChildren(ObjectNode* folder) {
  if (!folder) return;
  for (ObjectNode* child = folder->first_child; child;) {
    // Read before the release, which frees the child together with its sibling link.
    ObjectNode* next = child->next_sibling;
    // Releasing a folder node does not release its children, so they must go first.
    if (child->kind == kNodeFolder) DeleteCgChildren(child);
    ReleaseCgNode(child);
    child = next;
  }
}

void DeleteCgTree(ObjectNode* folder) {
  DeleteCgChildren(folder);
  ReleaseCgNode(folder);
}

int RelinkLayerNode(ObjectNode* node, int64_t key) {
  if (!node || !node->parent) return 0;
  // Unlinking returns the old parent, so the node stays in the same folder.
  ObjectNode* parent = TreeNodeUnlink(node);
  InsertChildOrdered(parent, node, key);
  return 1;
}

}  // namespace qv
