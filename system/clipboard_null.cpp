// Headless twin of the clipboard: a text held in the process.
#include <algorithm>
#include <cstring>

#include "system/clipboard.h"

namespace qv {

HeadlessClipboard gHeadlessClipboard;

void ResetClipboard() { gHeadlessClipboard = HeadlessClipboard(); }

namespace {

// Uses up one busy attempt per call: with busy_attempts at 2, two calls answer kBusy and the third
// goes through. Both verbs ask it first, so a busy answer leaves the text and *out untouched.
bool HeldElsewhere() {
  if (gHeadlessClipboard.busy_attempts <= 0) return false;
  --gHeadlessClipboard.busy_attempts;
  return true;
}

}  // namespace

ClipboardResult ClipboardPutText(const char* text, size_t length) {
  if (HeldElsewhere()) return ClipboardResult::kBusy;
  gHeadlessClipboard.has_text = true;
  gHeadlessClipboard.text.assign(text, length);
  return ClipboardResult::kDone;
}

ClipboardResult ClipboardGetText(std::string* out, size_t max_bytes) {
  if (HeldElsewhere()) return ClipboardResult::kBusy;
  if (!gHeadlessClipboard.has_text) return ClipboardResult::kEmpty;
  const std::string& text = gHeadlessClipboard.text;
  // strlen stops at the first NUL: "ab", NUL, "cd" reads as "ab", or "a" when max_bytes is 1.
  out->assign(text.data(), std::min({std::strlen(text.c_str()), text.size(), max_bytes}));
  return ClipboardResult::kDone;
}

}  // namespace qv
