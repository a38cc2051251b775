// A MenuBuilder that keeps its menus in memory: the headless engine's menus, and the fake that
// tests and the fuzzer build against. It refuses what Win32 refuses (an insert into a menu that
// does not exist, or past its end) and counts the faults Win32 would hide: destroying a menu twice
// and menus left alive.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "shell/menu_build.h"

namespace qv {

struct RecordedMenuItem {
  uint32_t id = 0;
  bool grayed = false;
  bool checked = false;
  bool separator = false;
  std::string caption;
  MenuHandle submenu = 0;
};

// One line of a menu read back depth first: sub-menu items follow their item one level deeper.
struct MenuLine {
  int depth = 0;
  RecordedMenuItem item;
};

class RecordingMenuBuilder final : public MenuBuilder {
 public:
  MenuHandle CreateMenu() override;
  bool InsertItem(MenuHandle menu, uint32_t position, const MenuEntry& entry,
                  MenuHandle submenu) override;
  void DestroyMenu(MenuHandle menu) override;
  void AttachMenuBar(int window, MenuHandle menu) override;
  void CursorPosition(int32_t* x, int32_t* y) override;

  bool IsLive(MenuHandle menu) const { return menus.count(menu) != 0; }
  std::vector<MenuLine> Walk(MenuHandle top) const;
  // "sep", "grey", "check", "grey+check" or "-".
  static const char* StateName(const RecordedMenuItem& item);
  // Forgets everything (tests).
  void Reset();

  std::map<MenuHandle, std::vector<RecordedMenuItem>> menus;  // the live menus
  MenuHandle bars[kWindowCount] = {};
  int32_t cursor_x = 0, cursor_y = 0;
  int fail_insert_countdown = -1;  // the insert that makes it 0 fails (tests)
  int bad_destroys = 0;            // destroys of a menu that was not live

 private:
  void Walk(MenuHandle menu, int depth, std::vector<MenuLine>* lines) const;
  MenuHandle next_ = 1;
};

// Writes the pop-up menu of the set, read back into lines, as a `popup` record of the headless log
// (answered with nothing chosen): both the headless engine and the program under test do.
void LogPopupMenu(uint8_t set, int32_t x, int32_t y, const std::vector<MenuLine>& lines);

}  // namespace qv
