// The program shell's menu steps: the menu-bar window that carries window 0's menu bar in full
// screen, the pop-up menu the frame shows, and the release of the menus. Windows does them in
// menu_bar_win32.cpp; the headless twin (menu_bar_null.cpp) keeps its menus in memory and answers
// a pop-up with "nothing chosen".
#pragma once

namespace qv {

class RecordingMenuBuilder;

// Start-up: makes the platform's menu builder current. The hidden menu-bar window is needed only
// in full screen: it is made after the first frame, or at once when full screen needs it first.
void PrepareMenuBar();
// Makes the menu-bar window unless it exists (or its making failed) since PrepareMenuBar.
void MakeMenuBarWindow();
// The first frame is done: the main loop makes the menu-bar window on the window thread at its
// next turn (MakeRequestedMenuBarWindow), so that no frame waits for it.
void RequestMenuBarWindow();
void MakeRequestedMenuBarWindow();
// Both at once.
void CreateMenuBarWindow();
// The frame: in full screen, shows the menu-bar window while the cursor is in the top band.
void UpdateFullscreenMenuWindow();
// The frame's end: shows the pending pop-up menu and posts the chosen identifier (0 for none).
void ShowPendingPopupMenu();
// Destroys and forgets the menu bars' menu handles.
void DestroyMenuBarHandles();
// Leaving full screen: the menu-bar window lets go of window 0's bar, which the window takes back.
void DetachMenuBarWindowMenu();
// Shutdown: every menu set and the menu-bar window.
void DestroyMenus();

// Headless twin only: its builder, for tests to read back.
RecordingMenuBuilder& HeadlessMenus();

}  // namespace qv
