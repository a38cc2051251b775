// Turning a folder of the menu tree into menus: the menu bar of a window, the pop-up menu and the
// notification-area menu. The walk over the tree is portable; the menus themselves are made by a
// MenuBuilder (Win32 menus in the program, a recording builder headless and in tests).
//
// A set holds the handles of one build: entry 0 is the top menu and the sub-menus follow in the
// order they were made. Sub-menus hang from items of the menus above them, so destroying the top
// menu destroys the whole set; only top menus are ever destroyed.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "foundation/window.h"

namespace qv {

struct ObjectNode;

using MenuHandle = uintptr_t;  // 0 is no menu

inline constexpr int kMenuSetHandles = 128;  // the top menu and at most 127 sub-menus
inline constexpr uint8_t kMenuBarSet = 0;
inline constexpr uint8_t kPopupMenuSet = 1;
inline constexpr uint8_t kTrayMenuSet = 2;
inline constexpr int kMenuSetCount = 3;
// The one item of the pop-up's top menu; the tree's items fill its sub-menu.
inline constexpr const char* kPopupWrapperCaption = "MENUSET";

struct MenuSet {
  std::array<MenuHandle, kMenuSetHandles> handles{};
  int counter = 0;  // the last entry used
};

// One item as the builder makes it.
struct MenuEntry {
  uint32_t id = 0;  // the command id's low 32 bits
  bool grayed = false;
  bool checked = false;
  bool separator = false;  // an empty caption; always greyed, never a sub-menu
  std::string_view caption;
};

class MenuBuilder {
 public:
  virtual ~MenuBuilder() = default;
  virtual MenuHandle CreateMenu() = 0;
  // Inserts the item at the position of the menu, with the sub-menu when not 0; false on failure.
  virtual bool InsertItem(MenuHandle menu, uint32_t position, const MenuEntry& entry,
                          MenuHandle submenu) = 0;
  virtual void DestroyMenu(MenuHandle menu) = 0;
  // Shows the menu (0: none) as the window's menu bar.
  virtual void AttachMenuBar(int window, MenuHandle menu) = 0;
  // The cursor in screen coordinates.
  virtual void CursorPosition(int32_t* x, int32_t* y) = 0;
};

// The platform's builder (set by the program shell at start-up; tests set their own).
extern MenuBuilder* gMenuBuilder;
// Sets 1 and 2 of the pop-up and notification-area menus, and each window's menu bar.
extern std::array<MenuSet, kMenuSetCount> gMenuSets;
extern std::array<MenuSet, kWindowCount> gMenuBarSets;

// Appends the folder's shown children, in order, to the menu at the set's last used entry; a child
// folder with children becomes a sub-menu at the next entry, filled the same way. 0, or -1 when a
// sub-menu finds no entry left (the build stops).
int InsertMenuItems(MenuBuilder* builder, MenuSet* set, ObjectNode* folder);

// Destroys the set's top menu (and with it every sub-menu) and empties the set.
void DestroyMenuSet(MenuBuilder* builder, MenuSet* set);

// Builds the set anew from the folder's children: a new top menu, then the items. Into `wrapper`
// (when not empty) one item of that caption and id 1 whose sub-menu takes the items. 0, or -1 after
// a failed build, which leaves `set` as it was.
int BuildMenuSet(MenuBuilder* builder, MenuSet* set, ObjectNode* folder,
                 std::string_view wrapper = {});

// The window's menu bar from the menu tree node of the path, normalised from the tree's root as the
// window keeps it (the script's path resolved once, when it was given): an empty path takes the
// bar away. The
// new menus are attached before the old ones are destroyed, and a failed build keeps the old bar.
// 0, or -1 after reporting a path that names no node (with `command` as the command's name).
int BuildMenuBar(std::string_view path, int window, const char* command);

}  // namespace qv
