/*
 * Keeps menus as lists of items in a map keyed by handle, so a menu is live exactly while its key
 * exists. Building adds keys and items, destroying a menu removes it together with the sub-menus
 * its items name, and Walk flattens what is left into lines that LogPopupMenu can write out.
 */
#include "shell/menu_recorder.h"

#include "foundation/headless_log.h"

namespace qv {

MenuHandle RecordingMenuBuilder::CreateMenu() {
  // Indexing the map creates the empty menu. Handles count up from 1, so 0 keeps its meaning of no
  // menu.
  menus[next_];
  return next_++;
}

bool RecordingMenuBuilder::InsertItem(MenuHandle menu, uint32_t position, const MenuEntry& entry,
                                      MenuHandle submenu) {
  // A countdown of 2 lets two inserts pass and fails the third; it then rests at -1 and later
  // inserts are unaffected.
  if (fail_insert_countdown >= 0 && fail_insert_countdown-- == 0) return false;
  auto found = menus.find(menu);
  if (found == menus.end() || position > found->second.size()) return false;
  if (submenu && !IsLive(submenu)) return false;
  RecordedMenuItem item;
  item.id = entry.id;
  item.grayed = entry.grayed;
  item.checked = entry.checked;
  item.separator = entry.separator;
  item.caption.assign(entry.caption);
  item.submenu = submenu;
  found->second.insert(found->second.begin() + position, item);
  return true;
}

void RecordingMenuBuilder::DestroyMenu(MenuHandle menu) {
  auto found = menus.find(menu);
  if (found == menus.end()) {
    ++bad_destroys;
    return;
  }
  // The items are taken out and the menu erased before the recursion, which changes the same map;
  // a menu met again on the way down counts as a bad destroy.
  const std::vector<RecordedMenuItem> items = std::move(found->second);
  menus.erase(found);
  for (const RecordedMenuItem& item : items)
    if (item.submenu) DestroyMenu(item.submenu);
}

void RecordingMenuBuilder::AttachMenuBar(int window, MenuHandle menu) {
  if (window >= 0 && window < kWindowCount) bars[window] = menu;
}

void RecordingMenuBuilder::CursorPosition(int32_t* x, int32_t* y) {
  *x = cursor_x;
  *y = cursor_y;
}

std::vector<MenuLine> RecordingMenuBuilder::Walk(MenuHandle top) const {
  std::vector<MenuLine> lines;
  Walk(top, 0, &lines);
  return lines;
}

void RecordingMenuBuilder::Walk(MenuHandle menu, int depth, std::vector<MenuLine>* lines) const {
  auto found = menus.find(menu);
  if (found == menus.end()) return;
  for (const RecordedMenuItem& item : found->second) {
    lines->push_back({depth, item});
    if (item.submenu) Walk(item.submenu, depth + 1, lines);
  }
}

const char* RecordingMenuBuilder::StateName(const RecordedMenuItem& item) {
  // Tested first because menu entries built as separators are greyed too.
  if (item.separator) return "sep";
  if (item.grayed) return item.checked ? "grey+check" : "grey";
  return item.checked ? "check" : "-";
}

void RecordingMenuBuilder::Reset() { *this = RecordingMenuBuilder(); }

void LogPopupMenu(uint8_t set, int32_t x, int32_t y, const std::vector<MenuLine>& lines) {
  if (!HeadlessLogEnabled()) return;
  std::string line = "popup\tset=" + std::to_string(set) + "\tx=" + std::to_string(x) +
                     "\ty=" + std::to_string(y) + "\tanswer=0";
  for (const MenuLine& entry : lines) {
    const RecordedMenuItem& item = entry.item;
    // Each item is one tab-separated field holding depth, id, state and escaped caption.
    line += "\titem=" + std::to_string(entry.depth) + "," + std::to_string(item.id) + "," +
            RecordingMenuBuilder::StateName(item) + "," + EscapeLogValue(item.caption);
  }
  HeadlessLogRawLine(line);
}

}  // namespace qv
