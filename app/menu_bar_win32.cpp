// The Windows side of the menus: Win32 menus made by the builder, each window's menu bar, the
// menu-bar window that carries window 0's bar in full screen, and the pop-up menu the frame shows.
#include <windows.h>

#include <atomic>
#include <vector>

#include "app/display_modes_win32.h"
#include "app/menu_bar.h"
#include "app/window_win32.h"
#include "foundation/display_state.h"
#include "foundation/engine_config.h"
#include "foundation/headless_log.h"
#include "foundation/main_loop.h"
#include "foundation/platform.h"
#include "foundation/win32_state.h"
#include "foundation/window.h"
#include "graphics/compositor.h"
#include "graphics/image_payload.h"
#include "input/key_presses.h"
#include "shell/menu_build.h"
#include "shell/menu_item.h"
#include "shell/menu_recorder.h"

namespace qv {

namespace {

constexpr const char* kMenuBarClass = "qvMncl";
constexpr int kMenuBarIcon = 10001;

// Made on the window thread; the frame reads it on the engine thread.
std::atomic<HWND> MenuBarWindow{nullptr};
std::atomic<bool> gMenuBarWindowTried{false};  // set on the window thread
std::atomic<bool> gMenuBarWindowRequested{false};
int MenuBarHeight = 0;

HWND MenuBarWindowNow();

HMENU AsMenu(MenuHandle menu) { return reinterpret_cast<HMENU>(menu); }

HWND GameWindow(int window) {
  const WindowRecord* record = gWindowRecords[window];
  return record ? WindowHandle(record) : nullptr;
}

struct AttachWork {
  HWND window;
  HMENU menu;
};

void AttachOnWindowThread(void* context) {
  const auto* work = static_cast<const AttachWork*>(context);
  // The system takes a new bar's height from the client; the main window sized freely would then
  // be fitted to a smaller picture. It keeps its size and grows around the bar instead.
  const bool keep_client = work->window == gWin32.main_window && !gDisplay.full_screen_active &&
                           !gDisplay.window_maximized;
  const SavedSizes sizes = CurrentSizes();
  SetMenu(work->window, work->menu);
  DrawMenuBar(work->window);
  if (!keep_client) return;
  RestoreSizes(sizes);
  ApplyClientSize(work->window);
}

class Win32MenuBuilder final : public MenuBuilder {
 public:
  MenuHandle CreateMenu() override { return reinterpret_cast<MenuHandle>(::CreateMenu()); }

  bool InsertItem(MenuHandle menu, uint32_t position, const MenuEntry& entry,
                  MenuHandle submenu) override {
    std::string caption(entry.caption);
    MENUITEMINFOA info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STATE | MIIM_ID | MIIM_TYPE | (submenu ? MIIM_SUBMENU : 0);
    info.wID = entry.id;
    info.fState =
        (entry.grayed ? MFS_GRAYED | MFS_DISABLED : 0) | (entry.checked ? MFS_CHECKED : 0);
    info.fType = entry.separator ? MFT_SEPARATOR : MFT_STRING;
    if (!entry.separator) {
      info.dwTypeData = caption.data();
      info.cch = static_cast<UINT>(caption.size());
    }
    info.hSubMenu = AsMenu(submenu);
    return InsertMenuItemA(AsMenu(menu), position, TRUE, &info) != FALSE;
  }

  void DestroyMenu(MenuHandle menu) override {
    if (IsMenu(AsMenu(menu))) ::DestroyMenu(AsMenu(menu));
  }

  void AttachMenuBar(int window, MenuHandle menu) override {
    AttachWork work = {GameWindow(window), AsMenu(menu)};
    // In full screen window 0's bar is carried by the menu-bar window.
    if (window == 0 && gDisplay.full_screen_active) {
      if (HWND bar = MenuBarWindowNow()) work.window = bar;
    }
    if (!work.window) return;
    RunOnWindowThread(AttachOnWindowThread, &work);
  }

  void CursorPosition(int32_t* x, int32_t* y) override {
    POINT cursor = {};
    GetCursorPos(&cursor);
    *x = cursor.x;
    *y = cursor.y;
  }
};

Win32MenuBuilder gWin32Menus;

LRESULT CALLBACK MenuClientWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      gWindowEvents.menu_command_id = LOWORD(wparam);
      return 0;
    case WM_SYSCOMMAND:
      if ((wparam & 0xFFF0) == SC_CLOSE) return 0;
      break;
    case WM_ENTERMENULOOP:
    case WM_EXITMENULOOP:
      ModalLoopChanges(message == WM_ENTERMENULOOP);
      break;
    default:
      break;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

// The cursor's y in window 0's client area.
LONG CursorClientY(HWND main) {
  POINT cursor = {};
  GetCursorPos(&cursor);
  ScreenToClient(main, &cursor);
  return cursor.y;
}

struct PopupWork {
  HMENU menu;
  int x, y;
  UINT chosen;
};

void TrackOnWindowThread(void* context) {
  auto* work = static_cast<PopupWork*>(context);
  const ModalKeys keys;
  work->chosen =
      static_cast<UINT>(TrackPopupMenu(work->menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, work->x,
                                       work->y, 0, gWin32.main_window, nullptr));
}

void DestroyLiveSet(MenuSet* set) { DestroyMenuSet(&gWin32Menus, set); }

// The menu read back from the system, depth first, as the headless log lists it.
void ReadMenu(HMENU menu, int depth, std::vector<MenuLine>* lines) {
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    char caption[kMenuCaptionBytes + 1] = {};
    MENUITEMINFOA info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STATE | MIIM_ID | MIIM_FTYPE | MIIM_SUBMENU | MIIM_STRING;
    info.dwTypeData = caption;
    info.cch = sizeof caption - 1;
    if (!GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &info)) continue;
    MenuLine line;
    line.depth = depth;
    line.item.id = info.wID;
    line.item.grayed = (info.fState & MFS_GRAYED) != 0;
    line.item.checked = (info.fState & MFS_CHECKED) != 0;
    line.item.separator = (info.fType & MFT_SEPARATOR) != 0;
    line.item.caption = caption;
    lines->push_back(line);
    if (info.hSubMenu && depth < kMenuSetHandles) ReadMenu(info.hSubMenu, depth + 1, lines);
  }
}

void MakeMenuBarWindowHere(void*) {
  if (gMenuBarWindowTried) return;
  gMenuBarWindowTried = true;
  WNDCLASSA window_class = {};
  window_class.style = CS_HREDRAW | CS_VREDRAW | CS_BYTEALIGNCLIENT;
  window_class.lpfnWndProc = MenuClientWndProc;
  window_class.hInstance = gWin32.instance;
  window_class.hIcon = LoadIconA(gWin32.instance, MAKEINTRESOURCEA(kMenuBarIcon));
  window_class.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // the arrow
  window_class.lpszClassName = kMenuBarClass;
  if (!RegisterClassA(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return;
  const WindowRecord* main = gWindowRecords[0];
  const int width = main ? main->width : 0;
  HWND window = CreateWindowExA(0, kMenuBarClass, kMenuBarClass, WS_POPUP, 0, 0, width,
                                MenuBarHeight, gWin32.main_window, nullptr, gWin32.instance, nullptr);
  if (window)
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOZORDER | SWP_FRAMECHANGED |
                     SWP_NOOWNERZORDER);
  MenuBarWindow = window;
}

// Full screen needs the menu-bar window: made here when the first frame has not made it yet.
HWND MenuBarWindowNow() {
  if (!MenuBarWindow.load() && !gMenuBarWindowTried.load())
    RunOnWindowThread(MakeMenuBarWindowHere, nullptr);
  return MenuBarWindow.load();
}

}  // namespace

void PrepareMenuBar() {
  gMenuBuilder = &gWin32Menus;
  MenuBarHeight = GetSystemMetrics(SM_CYMENU);
  gMenuBarWindowTried = false;
}

void MakeMenuBarWindow() { RunOnWindowThread(MakeMenuBarWindowHere, nullptr); }

void RequestMenuBarWindow() { gMenuBarWindowRequested = true; }

void MakeRequestedMenuBarWindow() {
  if (gMenuBarWindowRequested.exchange(false)) MakeMenuBarWindow();
}

void CreateMenuBarWindow() {
  PrepareMenuBar();
  MakeMenuBarWindow();
}

void UpdateFullscreenMenuWindow() {
  HWND bar = gDisplay.full_screen_active ? MenuBarWindowNow() : MenuBarWindow.load();
  if (!bar) return;
  if (!gDisplay.full_screen_active) {
    if (gLoop.menu_bar_shown) {
      ShowWindow(bar, SW_HIDE);
      gLoop.menu_bar_shown = 0;
    }
    return;
  }
  HWND main = gWin32.main_window;
  if (!main) return;
  LONG y = CursorClientY(main);
  if (y < MenuBarHeight) {
    if (!gLoop.menu_bar_shown && gMenuBarSets[0].handles[0]) {
      ShowWindow(bar, SW_SHOW);
      gLoop.menu_bar_shown = 1;
    }
    y = CursorClientY(main);
  }
  if (y >= MenuBarHeight && gLoop.menu_bar_shown) {
    ShowWindow(bar, SW_HIDE);
    gLoop.menu_bar_shown = 0;
    const WindowRecord* record = gWindowRecords[0];
    if (ImagePayload* root = record ? PayloadOf(record->layer_root) : nullptr)
      MarkWholePictureDirty(root);
  }
}

void ShowPendingPopupMenu() {
  const uint8_t set = gLoop.pending_popup_menu;
  if (set == 0) return;
  gLoop.pending_popup_menu = 0;
  HWND main = gWin32.main_window;
  if (set >= kMenuSetCount || !main) return;
  PopupWork work = {GetSubMenu(AsMenu(gMenuSets[set].handles[0]), 0), gLoop.popup_x, gLoop.popup_y,
                    0};
  // With the headless log on, the menu is written there and dismissed, as boxes are answered.
  if (work.menu && HeadlessLogEnabled()) {
    std::vector<MenuLine> lines;
    ReadMenu(work.menu, 0, &lines);
    LogPopupMenu(set, work.x, work.y, lines);
  } else if (work.menu) {
    RunOnWindowThread(TrackOnWindowThread, &work);
  }
  PostMessageA(main, WM_COMMAND, work.chosen, 0);
}

void DetachMenuBarWindowMenu() {
  if (HWND bar = MenuBarWindow.load()) SetMenu(bar, nullptr);
}

void DestroyMenuBarHandles() {
  // A destroyed window has destroyed its menu with it; the builder skips what is gone.
  for (MenuSet& set : gMenuBarSets) DestroyLiveSet(&set);
}

void DestroyMenus() {
  DestroyMenuBarHandles();
  for (MenuSet& set : gMenuSets) DestroyLiveSet(&set);
  if (HWND bar = MenuBarWindow.exchange(nullptr)) DestroyWindow(bar);
  gMenuBarWindowTried = false;
  gLoop.menu_bar_shown = 0;
}

}  // namespace qv
