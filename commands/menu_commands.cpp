/*
 * Script handlers that edit and read one shared tree of menu items under gObjects.menus. Each
 * binds its arguments first, because ArgById reads what BindCommandArgs has just bound, then
 * resolves a path against the current menu folder and works on the node found there. Define
 * creates or changes a node, delete frees it and query reads its payload. The pop-up command
 * builds a menu set from a node and leaves a request in gLoop instead of opening the menu itself.
 */
#include "commands/menu_commands.h"

#include <string>

#include "foundation/engine_state.h"
#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/main_loop.h"
#include "foundation/object_tree.h"
#include "foundation/sjis_text.h"
#include "foundation/system_objects.h"
#include "script/bind_args.h"
#include "script/command_codes.h"
#include "script/command_table.h"
#include "script/value_ops.h"
#include "script/variables.h"
#include "shell/menu_build.h"
#include "shell/menu_item.h"

namespace qv {

namespace {

// The node the path argument names (a folder for a path ending in '/'), or null; *failed after a
// reported path error, *folder for a folder path, *path the normalised path.
ObjectNode* FindMenuNode(uint32_t arg_id, std::string* path, bool* folder, bool* failed) {
  *failed = false;
  *folder = false;
  // An absent path argument is resolved as empty text, not refused.
  const BoundArg* name = ArgById(arg_id);
  const int kind =
      ResolveObjectPath(path, name ? name->text : "", gObjects.menus.current_folder, true);
  if (kind < 0) {
    *failed = true;
    return nullptr;
  }
  *folder = kind == 1;
  return FindObjectByPath(&gObjects.menus.root, *path,
                          *folder ? FindMode::kFolder : FindMode::kObject);
}

// Null for a missing node and for a node without payload, so callers test once for both. The cast
// holds only for nodes of the menu tree.
MenuItemPayload* ItemOf(ObjectNode* node) {
  return node ? static_cast<MenuItemPayload*>(node->payload) : nullptr;
}

// Keeps the low 32 bits with their sign: 4294967297 becomes 1, 4294967295 becomes -1.
int64_t Low32Signed(int64_t value) { return static_cast<int32_t>(value); }

// The key the order argument asks for: -1 when it is not given.
int64_t OrderKey(const ObjectNode* node) {
  const BoundArg* order = ArgById(kMenuDefineOrder);
  if (!order) return -1;
  // A relative order counts from the node's present key, or from 1 when the node is still to be
  // created.
  const int64_t base = node ? Low32Signed(node->order_key) : 1;
  return Low32Signed(ApplyValueOpMin(order->assign_op, base, order->value, 1));
}

// Picks the empty answer by the variable's type, so asking about a missing item does not fail by
// writing a number into a text variable. Variables of other types keep their value.
void WriteMissing(const BoundArg* out) {
  const Variable* variable = FindVariable(out->variable);
  if (!variable) return;
  if (variable->type == kVarTypeString) {
    VarSetString(out->variable, out->element, "");
  } else if (variable->type == kVarTypeInt || variable->type == kVarTypeFloat) {
    VarSetIntElement(out->variable, out->element, 0);
  }
}

}  // namespace

int8_t CmdMenuItemDefine() {
  if (BindCommandArgs(kCmdCodeMenuItemDefine) != 0) return -1;
  std::string path;
  bool folder = false, failed = false;
  ObjectNode* node = FindMenuNode(kMenuDefinePath, &path, &folder, &failed);
  // A lookup that reported an error also gives null; without the stop test it would pass for an
  // item to create.
  if (failed || StopRequested()) return -1;
  const int64_t key = OrderKey(node);
  const BoundArg* caption = ArgById(kMenuDefineCaption);
  MenuItemPayload* item = ItemOf(node);
  if (node) {
    // The key fixes the place among the siblings, so the node is taken out and inserted again
    // under the same parent. The root has no parent and cannot move.
    if (ArgById(kMenuDefineOrder) && node->parent) {
      ObjectNode* parent = TreeNodeUnlink(node);
      InsertChildOrdered(parent, node, key);
    }
    if (caption && item) CopySjisField(item->caption, kMenuCaptionBytes, caption->text.c_str());
  } else {
    // Both checks come before the node is created, so a refused command leaves nothing in the
    // tree.
    if (!caption) {
      ReportScriptErrorF(kErrNoMenuCaption, true, {CommandName(kCmdCodeMenuItemDefine)});
      return -1;
    }
    if (key == -1) {
      ReportScriptErrorF(kErrNoOrderKey, true, {CommandName(kCmdCodeMenuItemDefine)});
      return -1;
    }
    node = CreateObjectNode(&gObjects.menus.root, path, folder, key);
    if (!node) return -1;
    item = CreateMenuItemPayload(node, caption->text.c_str());
    if (!item) return -1;
  }
  if (!item) return 0;  // a node another command left without its payload has nothing to set
  // Arguments not given leave their fields alone. Values are narrowed to the field: a shown value
  // of 256 is stored as 0.
  if (const BoundArg* arg = ArgById(kMenuDefineShown))
    item->shown = static_cast<uint8_t>(arg->value);
  if (const BoundArg* arg = ArgById(kMenuDefineEnabled))
    item->enabled = static_cast<int16_t>(arg->value);
  if (const BoundArg* arg = ArgById(kMenuDefineChecked))
    item->checked = static_cast<uint8_t>(arg->value);
  if (const BoundArg* arg = ArgById(kMenuDefineId)) item->command_id = arg->value;
  return 0;
}

int8_t CmdMenuPopup() {
  if (BindCommandArgs(kCmdCodeMenuPopup) != 0) return -1;
  std::string path;
  const BoundArg* name = ArgById(kMenuPopupPath);
  const int kind =
      ResolveObjectPath(&path, name ? name->text : "", gObjects.menus.current_folder, true);
  if (kind < 0) return -1;
  ObjectNode* node = FindObjectByPath(&gObjects.menus.root, path, FindMode::kEither);
  const BoundArg* show = ArgById(kMenuPopupShow);
  if (!node || !show || show->value != 1 || !gMenuBuilder) return 0;
  MenuSet& set = gMenuSets[kPopupMenuSet];
  // The slot is reused, so the previous pop-up's set goes before the new one is built in it.
  DestroyMenuSet(gMenuBuilder, &set);
  BuildMenuSet(gMenuBuilder, &set, node, kPopupWrapperCaption);
  int32_t x = 0, y = 0;
  gMenuBuilder->CursorPosition(&x, &y);
  // The menu opens at the cursor: the position is the screen's, as the menu wants it, whatever
  // borders the picture has in the window.
  gLoop.popup_x = x;
  gLoop.popup_y = y;
  gLoop.pending_popup_menu = kPopupMenuSet;
  return 0;
}

// Does not touch children, so a folder must be emptied first. The payload is freed while the node
// that points to it still exists.
void MenuTreeFreeNode(ObjectNode* node) {
  TreeNodeUnlink(node);
  FreeMenuItemPayload(ItemOf(node));
  node->payload = nullptr;
  FreeObjectNode(node);
}

void MenuTreeDeleteChildren(ObjectNode* folder) { DeleteChildNodes(folder, MenuTreeFreeNode); }

void MenuTreeDeleteFolder(ObjectNode* folder) {
  MenuTreeDeleteChildren(folder);
  MenuTreeFreeNode(folder);
}

int8_t CmdMenuItemDelete() {
  if (BindCommandArgs(kCmdCodeMenuItemDelete) != 0) return -1;
  std::string path;
  bool folder = false, failed = false;
  ObjectNode* node = FindMenuNode(kMenuDeletePath, &path, &folder, &failed);
  if (failed) return -1;
  // The root is the tree's own and stays.
  if (!node || node == &gObjects.menus.root) return 0;
  // The path's form decides: only one ending in '/' takes the whole subtree.
  if (folder) {
    MenuTreeDeleteFolder(node);
  } else {
    MenuTreeFreeNode(node);
  }
  return 0;
}

int8_t CmdMenuItemQuery() {
  if (BindCommandArgs(kCmdCodeMenuItemQuery) != 0) return -1;
  std::string path;
  bool folder = false, failed = false;
  ObjectNode* node = FindMenuNode(kMenuQueryPath, &path, &folder, &failed);
  if (failed) return -1;
  const BoundArg* out = ArgById(kMenuQueryOutput);
  if (!out) return 0;
  const MenuItemPayload* item = ItemOf(node);
  // A node without payload counts as missing too, so the existence query answers 0 here and 1
  // below.
  if (!item) {
    WriteMissing(out);
    return 0;
  }
  const auto write = [out](int64_t value) { VarSetIntElement(out->variable, out->element, value); };
  // The first query argument found in this order decides; further ones are ignored.
  if (ArgById(kMenuQueryExists)) {
    write(1);
  } else if (ArgById(kMenuQueryShown)) {
    write(item->shown);
  } else if (ArgById(kMenuQueryEnabled)) {
    write(item->enabled);
  } else if (ArgById(kMenuQueryOrder)) {
    write(node->order_key);
  } else if (ArgById(kMenuQueryChecked)) {
    write(item->checked);
  } else if (ArgById(kMenuQueryId)) {
    write(item->command_id);
  } else if (ArgById(kMenuQueryCaption)) {
    // A caption asked into a variable that is not text writes nothing and reports nothing.
    const Variable* variable = FindVariable(out->variable);
    if (variable && variable->type == kVarTypeString)
      VarSetString(out->variable, out->element, item->caption);
  }
  return StopRequested() ? -1 : 0;
}

}  // namespace qv
