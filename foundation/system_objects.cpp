/*
 * Keeps the four object trees, tears them down on request and looks up layers by the names scripts
 * give.
 */
#include "foundation/system_objects.h"

namespace qv {

SystemObjects gObjects;

namespace {

void FreeTree(ObjectNode* node, PayloadFree free_payload) {
  // Children go before their parent. Unlinking moves the next sibling into first_child, which is
  // what advances the loop.
  while (ObjectNode* child = node->first_child) {
    FreeTree(child, free_payload);
    TreeNodeUnlink(child);
    if (free_payload) free_payload(child->payload);
    FreeObjectNode(child);
  }
}

void ReleaseTree(ObjectTree& tree) {
  FreeTree(&tree.root, tree.free_payload);
  if (tree.free_payload) tree.free_payload(tree.root.payload);
  // The root is a member of the tree, not a heap node, so it is reset instead of freed.
  tree.root = ObjectNode{};
  tree.current_folder.clear();
}

}  // namespace

void ReleaseSystemObjects() {
  ReleaseTree(gObjects.layers);
  ReleaseTree(gObjects.tasks);
  ReleaseTree(gObjects.sounds);
  ReleaseTree(gObjects.menus);
  gObjects.created = false;
}

ObjectNode* FindLayerObject(std::string_view name, std::string* path, bool* failed) {
  // *failed is only ever set, never cleared, so the caller initialises it.
  if (ResolveObjectPath(path, name, gObjects.layers.current_folder, false) < 0) {
    *failed = true;
    return nullptr;
  }
  return FindObjectByPath(&gObjects.layers.root, *path, FindMode::kObject);
}

}  // namespace qv
