/*
 * Walks a folder of the object tree depth first and turns its shown children into menu items
 * through a MenuBuilder. Each build fills a local MenuSet, whose counter names the newest
 * sub-menu's entry, and the caller's set is replaced only after the build succeeds. A window's bar
 * takes the same path and is then attached and stored in gMenuBarSets.
 */
#include "shell/menu_build.h"

#include <cstring>

#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/object_tree.h"
#include "foundation/system_objects.h"
#include "shell/menu_item.h"

namespace qv {

MenuBuilder* gMenuBuilder = nullptr;
std::array<MenuSet, kMenuSetCount> gMenuSets;
std::array<MenuSet, kWindowCount> gMenuBarSets;

namespace {

MenuEntry EntryOf(const ObjectNode* node) {
  const auto* item = static_cast<const MenuItemPayload*>(node->payload);
  MenuEntry entry;
  entry.id = static_cast<uint32_t>(item->command_id);
  entry.grayed = item->enabled == 0;
  // Only the value 1 sets the check mark, while any non-zero `enabled` leaves the item usable.
  entry.checked = item->checked == 1;
  entry.caption = item->caption ? std::string_view(item->caption) : std::string_view();
  entry.separator = entry.caption.empty();
  if (entry.separator) entry.grayed = true;
  return entry;
}

int InsertInto(MenuBuilder* builder, MenuSet* set, int parent, ObjectNode* folder) {
  uint32_t position = 0;
  // Child indices start at 1. `position` moves separately, after a successful insert only, so
  // hidden or refused children leave no gap in the menu.
  for (int64_t index = 1; index <= folder->child_count; ++index) {
    ObjectNode* child = GetChildNode(folder, index);
    if (!child) continue;
    const auto* item = static_cast<const MenuItemPayload*>(child->payload);
    if (!item || item->shown == 0) continue;
    const MenuEntry entry = EntryOf(child);
    // A folder without children becomes an ordinary item and uses up no handle entry.
    const bool submenu = !entry.separator && child->kind == kNodeFolder && child->child_count > 0;
    int entry_index = 0;
    if (submenu) {
      // With counter 126 the new sub-menu takes entry 127, the last one; with 127 the walk stops.
      if (set->counter + 1 >= kMenuSetHandles) return -1;
      entry_index = ++set->counter;
      set->handles[entry_index] = builder->CreateMenu();
    }
    const MenuHandle sub = submenu ? set->handles[entry_index] : 0;
    if (!builder->InsertItem(set->handles[parent], position, entry, sub)) {
      // A sub-menu no item holds would outlive the set.
      if (sub) builder->DestroyMenu(sub);
      if (submenu) set->handles[entry_index] = 0;
      continue;
    }
    ++position;
    // Filled only after it hangs from its parent, so when the walk stops deeper down, destroying
    // the top menu still reaches it.
    if (submenu && InsertInto(builder, set, entry_index, child) != 0) return -1;
  }
  return 0;
}

}  // namespace

int InsertMenuItems(MenuBuilder* builder, MenuSet* set, ObjectNode* folder) {
  if (set->counter < 0 || set->counter >= kMenuSetHandles) return -1;
  // The counter picks the menu to fill: entry 0 for a plain build, entry 1 after a wrapper.
  return InsertInto(builder, set, set->counter, folder);
}

void DestroyMenuSet(MenuBuilder* builder, MenuSet* set) {
  if (set->handles[0]) builder->DestroyMenu(set->handles[0]);
  *set = MenuSet{};
}

int BuildMenuSet(MenuBuilder* builder, MenuSet* set, ObjectNode* folder, std::string_view wrapper) {
  MenuSet built;
  built.handles[0] = builder->CreateMenu();
  if (!wrapper.empty()) {
    built.handles[1] = builder->CreateMenu();
    MenuEntry entry;
    entry.id = 1;
    entry.caption = wrapper;
    if (!builder->InsertItem(built.handles[0], 0, entry, built.handles[1]))
      builder->DestroyMenu(built.handles[1]);
    built.counter = 1;
  }
  if (InsertMenuItems(builder, &built, folder) != 0) {
    DestroyMenuSet(builder, &built);
    return -1;
  }
  *set = built;
  return 0;
}

int BuildMenuBar(std::string_view path, int window, const char* command) {
  if (!gMenuBuilder || window < 0 || window >= kWindowCount) return 0;
  MenuSet& bar = gMenuBarSets[window];
  if (path.empty()) {
    // Detached first, so the window is not left showing a menu that has been destroyed.
    gMenuBuilder->AttachMenuBar(window, 0);
    DestroyMenuSet(gMenuBuilder, &bar);
    return 0;
  }
  ObjectNode* node = FindObjectByPath(&gObjects.menus.root, path, FindMode::kEither);
  if (!node) {
    // A string_view need not end in a NUL, which the report's C strings need.
    const std::string shown(path);
    ReportScriptErrorF(kErrObjectNotFound, true, {command ? command : "", shown.c_str()});
    return -1;
  }
  MenuSet built;
  if (BuildMenuSet(gMenuBuilder, &built, node) != 0) return 0;  // the old bar stays
  gMenuBuilder->AttachMenuBar(window, built.handles[0]);
  DestroyMenuSet(gMenuBuilder, &bar);
  bar = built;
  return 0;
}

}  // namespace qv
