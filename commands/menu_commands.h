// The menu commands: define, delete and query the items of the menu tree, and ask for a pop-up
// menu of a folder. The menus on the screen are built from the tree only when a menu bar is built
// or a pop-up is asked for; changing an item later changes nothing shown until then.
#pragma once

#include <cstdint>

namespace qv {

struct ObjectNode;

int8_t CmdMenuItemDefine();
int8_t CmdMenuPopup();
int8_t CmdMenuItemDelete();
int8_t CmdMenuItemQuery();

// Frees a folder's children, depth first, then the folder itself.
void MenuTreeDeleteFolder(ObjectNode* folder);
void MenuTreeDeleteChildren(ObjectNode* folder);
// Unlinks the node and frees it with its payload.
void MenuTreeFreeNode(ObjectNode* node);

}  // namespace qv
