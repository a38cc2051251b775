/*
 * Creates and frees the payload of a menu tree node, which owns its caption buffer.
 */
#include "shell/menu_item.h"

#include <cstring>
#include <string>

#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/error_texts.h"
#include "foundation/memory.h"
#include "foundation/sjis_text.h"

namespace qv {

MenuItemPayload* CreateMenuItemPayload(ObjectNode* node, const char* caption) {
  MenuItemPayload* item = AllocRecord<MenuItemPayload>();
  char* text = item ? static_cast<char*>(AllocZeroed(kMenuCaptionBytes)) : nullptr;
  if (!text) {
    FreeMemory(item);
    ReportError(kErrOutOfMemory, true);
    return nullptr;
  }
  // A null caption is stored as empty text, which the menu build turns into a separator.
  CopySjisField(text, kMenuCaptionBytes, caption ? caption : "");
  item->caption = text;
  item->shown = 1;
  // The menu build tests this only against 0, so 256 counts as enabled.
  item->enabled = 256;
  node->payload = item;
  return item;
}

void FreeMenuItemPayload(MenuItemPayload* item) {
  if (!item) return;
  FreeMemory(item->caption);
  FreeMemory(item);
}

}  // namespace qv
