// The window verbs of the program shell: each is one change of a real window, done on the window
// thread (app/window_verbs_win32.cpp); the headless twin (app/window_verbs_null.cpp) has no windows
// and records each verb with its arguments in the shell's verb list, so tests read the order of
// the steps back. The window commands reach them through the table of commands/window_verbs.h,
// which start-up fills with these.
//
// `window` is a window number 0..3 whose record exists; a verb on a window that does not exist
// (never made, or closed) does nothing.
#pragma once

#include <cstdint>

namespace qv {

struct ImagePayload;
struct WindowRecord;

// Creates the record's window (hidden) under the class name and shows it when it is a sub-window.
// 1 when the window exists, 0 when it could not be made.
int CreateScriptWindow(WindowRecord* record, const char* class_name);
// Gives the window the size of a client of width x height under its current styles, keeping its
// top-left corner where it is.
void ResizeWindowClient(int window, int32_t width, int32_t height);
void SetWindowTitleText(int window, const char* title);
void ShowScriptWindow(int window, bool show);
void MoveScriptWindow(int window, int32_t x, int32_t y);
// 1 topmost; any other value first takes topmost away, then 0 top, 2 bottom, 3 behind window 0.
void SetWindowZOrder(int window, int64_t z_order);
void FlashScriptWindow(int window, uint32_t count, uint32_t timeout);
// Cuts window 0 to the image's non-black pixels. 0, or -1 when no shape could be made.
int ShapeMainWindow(const ImagePayload* image);
void SetMaximizeBox(int window, bool on);
void BringWindowToForeground(int window);
// 1 enters full screen with the main window, 0 leaves it. 1 when the mode changed.
int ChangeFullScreen(int mode);
// Minimises the window and then hides it, so that it leaves the taskbar too.
void MinimizeAndHideWindow(int window);
// Restores a minimised window, forgets a pending maximise restore and repaints the window.
void RestoreMinimizedWindow(int window);
// Asks the system to maximise the window, or to restore it when it is maximised.
void ToggleWindowMaximize(int window, bool maximized);
// Adds or removes the sizing frame, keeping the client where it is.
void SetSizingFrame(int window, bool on);
// Paints the main window's client area black once (the frame is about to change size).
void WindowClearBlack(WindowRecord* record);

}  // namespace qv
