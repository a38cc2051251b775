// The Windows side of the game windows: creation, the shared window procedure and the small
// window-handle verbs the other window modules use. Included only by *_win32.cpp files.
#pragma once

#include <windows.h>

#include "foundation/window.h"

namespace qv {

// Registers the record's class on first use (named class_name) and creates its window hidden.
// 1 created, 0 failed. The show command is not used: window 0 is shown after its first frame.
int CreateGameWindow(WindowRecord* record, HINSTANCE instance, int show_command,
                     const char* class_name, const char* title);
LRESULT CALLBACK GameWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

void SetWindowPosition(HWND window, int x, int y);
LONG GetWindowStyle(HWND window);
void SetWindowStyle(HWND window, LONG style);
void RefreshWindowFrame(HWND window);
void PlaceWindowBehind(HWND window, HWND other);
// 0, or -1 when the system has no FlashWindowEx.
int FlashGameWindow(HWND window, UINT count, DWORD timeout);

inline HWND WindowHandle(const WindowRecord* record) { return static_cast<HWND>(record->handle); }

}  // namespace qv
