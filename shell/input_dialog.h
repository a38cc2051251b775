// The one-line text input a script asks the player for: the dialog "IDD_QVI" of the program's
// resources, a label, an edit box and OK. It has no close box and ignores Escape, so OK is the only
// way out and the dialog always answers 1.
//
// The entered text is kept in a 4096-byte buffer, so it is cut at kInputDialogTextBytes on a
// character boundary; the edit box itself refuses typing past that many characters even when the
// script sets no limit, so the player does not type what would be lost. With the headless log on,
// the dialog is a `dialog` record answered with its initial text.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

// The entered text's room, without its NUL.
inline constexpr uint32_t kInputDialogTextBytes = 4095;

struct InputDialogRequest {
  std::string caption;
  std::string label;
  std::string initial_text;
  int64_t limit = 0;  // the script's length limit; 0 or less: none
};

// The edit box's length limit for the script's limit: that limit, at most kInputDialogTextBytes;
// kInputDialogTextBytes when the script sets none.
uint32_t InputDialogEditLimit(int64_t limit);
// What OK hands back when nothing was typed: the initial text as the buffer holds it.
std::string InputDialogUntouchedText(const InputDialogRequest& request);

// Shows the dialog, owned by the main window and made on the window thread, and waits for OK: 1
// with the entered text in *text, or -1 when the dialog could not be shown.
int ShowInputDialog(const InputDialogRequest& request, std::string* text);

// Platform verb behind ShowInputDialog: the real dialog (Windows), or the initial text at once.
int PlatformInputDialog(const InputDialogRequest& request, std::string* text);

}  // namespace qv
