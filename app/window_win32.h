// The Windows side of the game windows: creation, the shared window procedure and the small
// window-handle verbs the other window modules use. Included only by *_win32.cpp files.
#pragma once

#include <windows.h>

#include "foundation/win32_state.h"
#include "foundation/window.h"

namespace qv {

struct ImagePayload;

// Window 0's shape is cut from this 32-bit DIB section; it is replaced by each new shape and
// deleted when window 0 is destroyed.
extern HBITMAP WindowShapeBitmap;
// The shape holds at most this many rectangles (one per run of non-black pixels in a row): the
// region buffer has room for 2000, and adding the 2000th refuses the shape.
inline constexpr uint32_t kMaxShapeRectangles = 1999;

// Registers the record's class on first use (named class_name) and creates its window hidden.
// 1 created, 0 failed. The show command is not used: window 0 is shown after its first frame.
int CreateGameWindow(WindowRecord* record, HINSTANCE instance, int show_command,
                     const char* class_name, const char* title);
// The windows' small icon (caption and task bar): the icon resource at the system's small size,
// loaded once for the process.
HICON LoadSmallWindowIcon(HINSTANCE instance);
LRESULT CALLBACK GameWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

void SetWindowPosition(HWND window, int x, int y);
LONG GetWindowStyle(HWND window);
void SetWindowStyle(HWND window, LONG style);
void RefreshWindowFrame(HWND window);
void PlaceWindowBehind(HWND window, HWND other);
// 0, or -1 when the system has no FlashWindowEx.
int FlashGameWindow(HWND window, UINT count, DWORD timeout);

// Cuts the black pixels of the image out of the window. 0, or -1 when no bitmap or region could
// be made (the window keeps its previous shape).
int SetWindowShapeFromImage(HWND window, const ImagePayload* image);
// The region of the non-black pixels of a 32-bit bitmap whose fourth bytes are 255, one rectangle
// per run in each row; null when the runs exceed kMaxShapeRectangles.
HRGN RegionFromBitmap(HBITMAP bitmap);
void DeleteWindowShapeBitmap();

// Shows the whole of the last composed picture again, and has the next frame recompose it.
void OnPaint(WindowRecord* record);

// The size and position handlers of the main window's sizing; the window procedure calls them and
// always goes on to the default processing.
void OnMonitorChanged(WindowRecord* record);
void OnSizing(WindowRecord* record, WPARAM edge, RECT* rectangle);
void OnGetMinMaxInfo(WindowRecord* record, MINMAXINFO* info);
void OnSize(WindowRecord* record);
void OnWindowPosChanged(WindowRecord* record);

}  // namespace qv
