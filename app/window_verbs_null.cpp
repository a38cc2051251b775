// Headless twin of the window verbs: no window exists, so each verb is only recorded, with its
// arguments ("ResizeWindowClient 1 320 240"), and the record stands for the window. Full screen
// goes through the headless display modes.
#include <string>

#include "app/display_modes.h"
#include "app/shell.h"
#include "app/window_verbs.h"
#include "foundation/display_state.h"
#include "foundation/window.h"

namespace qv {

namespace {

// Joins the name and its values with single spaces, so Verb("MoveScriptWindow", {1, 320, 240})
// hands NullVerb the text "MoveScriptWindow 1 320 240". A bool widens to 0 or 1, and an empty list
// leaves the bare name.
int Verb(const char* name, std::initializer_list<int64_t> values, int answer = 0) {
  std::string call = name;
  for (int64_t value : values) call += " " + std::to_string(value);
  return NullVerb(call.c_str(), answer);
}

}  // namespace

// The size recorded is the record's own, without a frame. The class name is left out, and the
// answer passed on is 1, the value for a window that exists.
int CreateScriptWindow(WindowRecord* record, const char*) {
  return Verb("CreateScriptWindow", {record->index, record->width, record->height}, 1);
}
void ResizeWindowClient(int window, int32_t width, int32_t height) {
  Verb("ResizeWindowClient", {window, width, height});
}
// Only the window number is recorded: the value list holds integers and cannot carry the title.
void SetWindowTitleText(int window, const char*) { Verb("SetWindowTitleText", {window}); }
void ShowScriptWindow(int window, bool show) { Verb("ShowScriptWindow", {window, show}); }
void MoveScriptWindow(int window, int32_t x, int32_t y) {
  Verb("MoveScriptWindow", {window, x, y});
}
void SetWindowZOrder(int window, int64_t z_order) { Verb("SetWindowZOrder", {window, z_order}); }
void FlashScriptWindow(int window, uint32_t count, uint32_t timeout) {
  Verb("FlashScriptWindow", {window, count, timeout});
}
int ShapeMainWindow(const ImagePayload*) { return Verb("ShapeMainWindow", {}); }
void SetMaximizeBox(int window, bool on) { Verb("SetMaximizeBox", {window, on}); }
void BringWindowToForeground(int window) { Verb("BringWindowToForeground", {window}); }
// The verb is recorded before the mode changes, so it comes ahead of anything the change itself
// records. The caller gets the answer of SetFullscreenMode, not the recorder's.
int ChangeFullScreen(int mode) {
  Verb("ChangeFullScreen", {mode});
  return SetFullscreenMode(mode);
}
void MinimizeAndHideWindow(int window) { Verb("MinimizeAndHideWindow", {window}); }
// Clears the same two flags as the real verb, so code reading gDisplay afterwards finds the same
// state without a window.
void RestoreMinimizedWindow(int window) {
  Verb("RestoreMinimizedWindow", {window});
  gDisplay.restore_pending = 0;
  gDisplay.window_maximized = 0;
}
void ToggleWindowMaximize(int window, bool maximized) {
  Verb("ToggleWindowMaximize", {window, maximized});
}
void SetSizingFrame(int window, bool on) { Verb("SetSizingFrame", {window, on}); }
void WindowClearBlack(WindowRecord* record) { Verb("WindowClearBlack", {record->index}); }

}  // namespace qv
