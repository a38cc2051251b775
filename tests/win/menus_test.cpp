// Menus built into real Win32 menus and read back with GetMenuItemInfoA: a window's menu bar
// (order, separators, grey and checked items, empty folders, sub-menus, a failed build), and the
// pop-up menu the frame shows, chosen with the keyboard or dismissed, reaching the script's menu
// command as WM_COMMAND's low word.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/engine_reset.h"
#include "app/menu_bar.h"
#include "app/window_win32.h"
#include "app/world.h"
#include "foundation/headless_log.h"
#include "foundation/main_loop.h"
#include "foundation/object_tree.h"
#include "foundation/system_objects.h"
#include "foundation/win32_state.h"
#include "shell/menu_build.h"
#include "shell/menu_item.h"
#include "tests/unit/headless_log_capture.h"
#include "tests/win/pump_until.h"

namespace qv {
namespace {

constexpr const char* kClassName = "qv_menus_test";

class MenusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineState();
    ASSERT_EQ(CreateWindowRecords(), 0);
    ASSERT_EQ(CreateSystemObjects(64, 32), 0);
    WindowRecord* record = gWindowRecords[0];
    record->width = 64;
    record->height = 32;
    SetupWindowRecord(record, "menus");
    ASSERT_EQ(
        CreateGameWindow(record, GetModuleHandleA(nullptr), SW_HIDE, kClassName, record->title), 1);
    window_ = WindowHandle(record);
    gWin32.main_window = window_;
    gWin32.instance = GetModuleHandleA(nullptr);
    CreateMenuBarWindow();
  }
  void TearDown() override {
    DestroyMenus();
    gWindowRecords[0]->close_mode = kCloseOnly;  // no quit message for the test thread
    DestroyWindow(window_);
    UnregisterClassA(kClassName, GetModuleHandleA(nullptr));
    UnregisterClassA("qvMncl", GetModuleHandleA(nullptr));
    gMenuBuilder = nullptr;
    ResetEngineState();
  }

  // An item (or a folder for a path ending in '/') under the menu tree's M0.
  void Add(const std::string& path, int64_t key, const char* caption, int64_t id = 0,
           int enabled = 256, int checked = 0, int shown = 1) {
    const bool folder = path.back() == '/';
    const std::string name = "M0/" + (folder ? path.substr(0, path.size() - 1) : path);
    ObjectNode* node = CreateObjectNode(&gObjects.menus.root, name, folder, key);
    ASSERT_NE(node, nullptr) << path;
    MenuItemPayload* item = CreateMenuItemPayload(node, caption);
    ASSERT_NE(item, nullptr);
    item->command_id = id;
    item->enabled = static_cast<int16_t>(enabled);
    item->checked = static_cast<uint8_t>(checked);
    item->shown = static_cast<uint8_t>(shown);
  }

  // "id state caption" of each item, sub-menus' items indented below theirs.
  static void Read(HMENU menu, const std::string& indent, std::vector<std::string>* lines) {
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      char text[300] = {};
      MENUITEMINFOA info = {};
      info.cbSize = sizeof info;
      info.fMask = MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_TYPE;
      info.dwTypeData = text;
      info.cch = sizeof text;
      ASSERT_TRUE(GetMenuItemInfoA(menu, i, TRUE, &info));
      std::string state = (info.fType & MFT_SEPARATOR) ? "sep" : "";
      if (info.fState & MFS_GRAYED) state += state.empty() ? "grey" : "+grey";
      if (info.fState & MFS_CHECKED) state += state.empty() ? "check" : "+check";
      if (state.empty()) state = "-";
      lines->push_back(indent + std::to_string(info.wID) + " " + state + " " + text);
      if (info.hSubMenu) Read(info.hSubMenu, indent + "  ", lines);
    }
  }
  static std::vector<std::string> Read(HMENU menu) {
    std::vector<std::string> lines;
    Read(menu, "", &lines);
    return lines;
  }

  HWND window_ = nullptr;
};

TEST_F(MenusTest, BarReadsBackInOrderAndIsReplacedOnlyByASuccessfulBuild) {
  Add("bar/", 1, "Bar");
  Add("bar/file/", 1, "File");
  Add("bar/file/open", 2, "Open", 0x12345);
  Add("bar/file/recent", 1, "Recent", 7, 0, 1);
  Add("bar/file/hidden", 1, "Hidden", 8, 256, 0, 0);
  Add("bar/line", 2, "");
  Add("bar/empty/", 3, "Empty", 30, 256, 1);
  Add("bar/quit", 4, "Quit", 40);
  ASSERT_EQ(BuildMenuBar("M0/bar", 0, "window"), 0);
  const HMENU first = GetMenu(window_);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Read(first),
            (std::vector<std::string>{"0 - File", "  7 grey+check Recent", "  74565 - Open",
                                      "0 sep+grey ", "30 check Empty", "40 - Quit"}));

  // One more level than a set holds: the build fails and the bar stays as it was.
  std::string path = "bar/quit2/";
  Add(path, 5, "Deep");
  for (int i = 0; i < 127; ++i) {
    path += "s/";
    Add(path, 1, "S");
  }
  Add(path + "x", 1, "X");
  ASSERT_EQ(BuildMenuBar("M0/bar", 0, "window"), 0);
  EXPECT_EQ(GetMenu(window_), first);
  EXPECT_TRUE(IsMenu(first));

  ASSERT_EQ(BuildMenuBar("M0/bar/file", 0, "window"), 0);
  const HMENU second = GetMenu(window_);
  EXPECT_NE(second, first);
  EXPECT_FALSE(IsMenu(first));  // destroyed once the new bar was shown
  EXPECT_EQ(Read(second), (std::vector<std::string>{"7 grey+check Recent", "74565 - Open"}));
  EXPECT_EQ(BuildMenuBar("", 0, "window"), 0);
  EXPECT_EQ(GetMenu(window_), nullptr);
  EXPECT_FALSE(IsMenu(second));
}

// The pop-up runs its own modal loop; a timer inside it plays the user's part.
void CALLBACK PressDownEnter(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  INPUT keys[4] = {};
  const WORD codes[2] = {VK_DOWN, VK_RETURN};
  for (int i = 0; i < 4; ++i) {
    keys[i].type = INPUT_KEYBOARD;
    keys[i].ki.wVk = codes[i / 2];
    keys[i].ki.dwFlags = (i % 2) ? KEYEVENTF_KEYUP : 0;
  }
  SendInput(4, keys, sizeof(INPUT));
}
void CALLBACK Dismiss(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  EndMenu();
}

// Shows the pending pop-up with the timer's help and delivers the posted WM_COMMAND. Should the
// keys never reach the menu, a second timer dismisses it at the deadline: the test then fails on
// the command instead of waiting in the menu's loop for ever.
void ShowPopupAndDeliver(TIMERPROC timer) {
  SetTimer(nullptr, 0, 100, timer);
  const UINT_PTR deadline = SetTimer(nullptr, 0, test::kStateDeadlineMs, Dismiss);
  ShowPendingPopupMenu();
  KillTimer(nullptr, deadline);
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}

TEST_F(MenusTest, PopUpChoiceOrDismissalReachesTheMenuCommand) {
  // With the headless log on a pop-up is written there and dismissed: this one is really shown.
  const char* log = std::getenv(kHeadlessLogVariable);
  SetHeadlessLogPathForTest("");
  Add("pop/", 1, "P");
  Add("pop/speed", 1, "Speed", 0x10000 + 21);
  Add("pop/end", 2, "End", 22);
  ObjectNode* pop = FindObjectByPath(&gObjects.menus.root, "M0/pop", FindMode::kFolder);
  ASSERT_NE(pop, nullptr);
  ASSERT_EQ(BuildMenuSet(gMenuBuilder, &gMenuSets[kPopupMenuSet], pop, kPopupWrapperCaption), 0);
  const HMENU top = reinterpret_cast<HMENU>(gMenuSets[kPopupMenuSet].handles[0]);
  EXPECT_EQ(Read(top), (std::vector<std::string>{"1 - MENUSET", "  65557 - Speed", "  22 - End"}));

  ShowWindow(window_, SW_SHOW);
  SetForegroundWindow(window_);
  gLoop.popup_x = 10;
  gLoop.popup_y = 10;
  gLoop.pending_popup_menu = kPopupMenuSet;
  gWindowEvents.menu_command_id = 99;
  ShowPopupAndDeliver(PressDownEnter);
  EXPECT_EQ(gLoop.pending_popup_menu, 0);
  EXPECT_EQ(gWindowEvents.menu_command_id, 21);  // the first item, its identifier's low word

  gLoop.pending_popup_menu = kPopupMenuSet;
  ShowPopupAndDeliver(Dismiss);
  EXPECT_EQ(gWindowEvents.menu_command_id, 0);
  SetHeadlessLogPathForTest(log ? log : "");
}

TEST_F(MenusTest, WithTheHeadlessLogAPopUpIsWrittenThereAndDismissed) {
  Add("tray/", 1, "T");
  Add("tray/open", 1, "Open", 7);
  Add("tray/sub/", 2, "Sub");
  Add("tray/sub/x", 1, "X", 8);
  Add("tray/line", 3, "");
  ObjectNode* tray = FindObjectByPath(&gObjects.menus.root, "M0/tray", FindMode::kFolder);
  ASSERT_NE(tray, nullptr);
  ASSERT_EQ(BuildMenuSet(gMenuBuilder, &gMenuSets[kTrayMenuSet], tray, kPopupWrapperCaption), 0);
  HeadlessLogCapture log;
  gLoop.popup_x = 12;
  gLoop.popup_y = 34;
  gLoop.pending_popup_menu = kTrayMenuSet;
  gWindowEvents.menu_command_id = 99;
  ShowPendingPopupMenu();
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  EXPECT_EQ(gWindowEvents.menu_command_id, 0);
  EXPECT_EQ(log.Read(),
            "popup\tset=2\tx=12\ty=34\tanswer=0\titem=0,7,-,Open\titem=0,0,-,Sub"
            "\titem=1,8,-,X\titem=0,0,sep,\n");
}

}  // namespace
}  // namespace qv
