// Handles the Windows layer keeps for the whole run. Included only by *_win32.cpp files.
#pragma once

#include <windows.h>

#include "foundation/window.h"

namespace qv {

struct Win32State {
  HINSTANCE instance = nullptr;
  int show_command = SW_SHOWNORMAL;
  HANDLE mutexes[3] = {};  // "derezu1", the program's path, the data folder's path
  HWND main_window = nullptr;
};

extern Win32State gWin32;
// Forgets the handles; their owners close them first.
void ResetWin32State();

// The thread that calls this becomes the one RunOnWindowThread hands work to (the main thread,
// before the engine thread starts). False when its message window cannot be made.
bool StartWindowThreadRunner();
void StopWindowThreadRunner();

inline HWND WindowHandle(const WindowRecord* record) { return static_cast<HWND>(record->handle); }

}  // namespace qv
