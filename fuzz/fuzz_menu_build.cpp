// Menu trees come from scripts: building any tree into menus must stay within its set of handles,
// leave no menu behind when a build fails, and destroy each menu once.
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "foundation/object_tree.h"
#include "shell/menu_build.h"
#include "shell/menu_item.h"
#include "shell/menu_recorder.h"

namespace {

struct Tree {
  std::deque<qv::ObjectNode> nodes;
  std::deque<qv::MenuItemPayload> items;
  std::deque<std::string> captions;

  qv::ObjectNode* Add(qv::ObjectNode* parent, bool folder, int64_t key, uint8_t bits) {
    qv::ObjectNode& node = nodes.emplace_back();
    node.kind = folder ? qv::kNodeFolder : qv::kNodeObject;
    captions.emplace_back((bits & 1) ? "" : "item");
    qv::MenuItemPayload& item = items.emplace_back();
    item.caption = captions.back().data();
    item.shown = (bits & 2) ? 0 : 1;
    item.enabled = (bits & 4) ? 0 : 256;
    item.checked = (bits >> 3) & 1;
    item.command_id = static_cast<int64_t>(bits) << 28 | key;
    node.payload = &item;
    if (parent) qv::InsertChildOrdered(parent, &node, key);
    return &node;
  }
};

// The number of menus a successful build makes: the top one and one per shown, captioned folder
// with children, down the tree.
int MenusNeeded(const qv::ObjectNode* folder) {
  int count = 0;
  for (const qv::ObjectNode* child = folder->first_child; child; child = child->next_sibling) {
    const auto* item = static_cast<const qv::MenuItemPayload*>(child->payload);
    if (item->shown == 0 || item->caption[0] == '\0') continue;
    if (child->kind == qv::kNodeFolder && child->child_count > 0) count += 1 + MenusNeeded(child);
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  Tree tree;
  qv::ObjectNode* root = tree.Add(nullptr, true, 0, 0);
  std::vector<qv::ObjectNode*> folders = {root};
  // Two bytes a node: which folder it goes into and what it is.
  for (size_t i = 1; i + 1 < size; i += 2) {
    qv::ObjectNode* parent = folders[data[i] % folders.size()];
    const uint8_t bits = data[i + 1];
    qv::ObjectNode* node = tree.Add(parent, (bits & 0x10) != 0, bits >> 5, bits);
    if (node->kind == qv::kNodeFolder) folders.push_back(node);
  }
  qv::RecordingMenuBuilder builder;
  const bool insert_fails = (data[0] & 0x80) != 0;
  builder.fail_insert_countdown = insert_fails ? data[0] & 0x7F : -1;
  qv::MenuSet set;
  const bool wrapped = (data[0] & 1) != 0;
  const int built = qv::BuildMenuSet(&builder, &set, root, wrapped ? "MENUSET" : "");
  const int needed = 1 + (wrapped ? 1 : 0) + MenusNeeded(root);
  if (built == 0) {
    if (!insert_fails && static_cast<int>(builder.menus.size()) != needed) std::abort();
    if (set.counter >= qv::kMenuSetHandles) std::abort();
  } else if (!builder.menus.empty() || needed <= qv::kMenuSetHandles) {
    std::abort();  // a failed build leaves nothing, and fails only when the set is full
  }
  qv::DestroyMenuSet(&builder, &set);
  if (!builder.menus.empty() || builder.bad_destroys != 0) std::abort();
  return 0;
}
