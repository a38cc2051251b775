// The headless twin of the menu steps (see menu_bar.h). A pop-up is modal like a message box, so
// it is written to the headless log as a `popup` record listing its items, and answered with
// nothing chosen, as a dismissed menu is.
#include "app/menu_bar.h"
#include "foundation/headless_log.h"
#include "foundation/main_loop.h"
#include "foundation/window.h"
#include "shell/menu_recorder.h"

namespace qv {

namespace {

RecordingMenuBuilder gHeadlessMenus;

MenuHandle PopupMenuOf(uint8_t set) {
  const MenuHandle top = gMenuSets[set].handles[0];
  const auto found = gHeadlessMenus.menus.find(top);
  if (found == gHeadlessMenus.menus.end() || found->second.empty()) return 0;
  return found->second.front().submenu;
}

}  // namespace

RecordingMenuBuilder& HeadlessMenus() { return gHeadlessMenus; }

void PrepareMenuBar() { gMenuBuilder = &gHeadlessMenus; }
void MakeMenuBarWindow() {}
void RequestMenuBarWindow() {}
void MakeRequestedMenuBarWindow() {}
void CreateMenuBarWindow() { PrepareMenuBar(); }

void UpdateFullscreenMenuWindow() {}

void ShowPendingPopupMenu() {
  const uint8_t set = gLoop.pending_popup_menu;
  if (set == 0) return;
  gLoop.pending_popup_menu = 0;
  if (set >= kMenuSetCount) return;
  if (const MenuHandle menu = PopupMenuOf(set))
    LogPopupMenu(set, gLoop.popup_x, gLoop.popup_y, gHeadlessMenus.Walk(menu));
  gWindowEvents.menu_command_id = 0;
}

void DetachMenuBarWindowMenu() {}

void DestroyMenuBarHandles() {
  for (MenuSet& set : gMenuBarSets) DestroyMenuSet(&gHeadlessMenus, &set);
}

void DestroyMenus() {
  DestroyMenuBarHandles();
  for (MenuSet& set : gMenuSets) DestroyMenuSet(&gHeadlessMenus, &set);
}

}  // namespace qv
