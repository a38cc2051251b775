// Menu items: payload of every node of the menu tree, folders (sub-menus) included.
#pragma once

#include <cstdint>

#include "foundation/object_tree.h"

namespace qv {

inline constexpr int kMenuCaptionBytes = 261;  // at most 260 bytes of caption

struct MenuItemPayload {
  char* caption;  // kMenuCaptionBytes; empty makes a separator
  uint8_t shown;
  int16_t enabled;  // 0 greyed
  uint8_t checked;
  int64_t command_id;  // low 32 bits are the Win32 menu identifier
};

// The node's new item (shown, enabled) with the caption cut to 260 bytes at a character boundary.
// Null after reporting 100010.
MenuItemPayload* CreateMenuItemPayload(ObjectNode* node, const char* caption);
void FreeMenuItemPayload(MenuItemPayload* item);

}  // namespace qv
