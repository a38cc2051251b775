// The system clipboard's text (CF_TEXT, Shift-JIS bytes), behind two verbs. The clipboard is
// shared with every other program: one of them may hold it open for a moment, and what it leaves
// there is untrusted bytes that need not end where a terminator says. The verbs therefore answer
// "busy" apart from other failures, so that a command can choose to try again in the next frame,
// and read the text only within the size of the block that holds it.
//
// The Windows verbs are in clipboard_win32.cpp; the headless engine and the native tests have an
// in-process clipboard (clipboard_null.cpp) whose state tests set and read.
#pragma once

#include <cstddef>
#include <string>

namespace qv {

enum class ClipboardResult {
  kDone,      // put, or read into the buffer
  kEmpty,     // no text on the clipboard (reading only)
  kBusy,      // another program holds the clipboard open
  kNoMemory,  // no block for the text (putting only)
};

// Replaces the clipboard's contents by the text (length bytes and a terminator).
ClipboardResult ClipboardPutText(const char* text, size_t length);

// Copies the clipboard's text, up to its first NUL and at most max_bytes, into *out.
ClipboardResult ClipboardGetText(std::string* out, size_t max_bytes);

// Headless twin only: the in-process clipboard. busy_attempts makes that many coming calls answer
// kBusy, as if another program held the clipboard open.
struct HeadlessClipboard {
  bool has_text = false;
  std::string text;  // may hold NULs: a reader stops at the first
  int busy_attempts = 0;
};
extern HeadlessClipboard gHeadlessClipboard;

// Empties the headless twin's clipboard; the system clipboard is not ours to clear.
void ResetClipboard();

}  // namespace qv
