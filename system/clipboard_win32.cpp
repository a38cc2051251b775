// The clipboard through the Windows clipboard functions. OpenClipboard fails while another
// program holds the clipboard open for a window (one opened for no window, as ours is, does not
// keep other windowless openers out): both verbs then answer kBusy and keep nothing half done.
#include <windows.h>

#include <cstring>

#include "system/clipboard.h"

namespace qv {

void ResetClipboard() {}

ClipboardResult ClipboardPutText(const char* text, size_t length) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, length + 1);
  if (!block) return ClipboardResult::kNoMemory;
  void* bytes = GlobalLock(block);
  if (!bytes) {
    GlobalFree(block);
    return ClipboardResult::kNoMemory;
  }
  std::memcpy(bytes, text, length);
  GlobalUnlock(block);
  if (!OpenClipboard(nullptr)) {
    GlobalFree(block);
    return ClipboardResult::kBusy;
  }
  EmptyClipboard();
  // Once placed, the block belongs to the clipboard; a block it refused is still ours. A refusal
  // after the clipboard opened is not retried: trying each frame would hold the script forever.
  if (!SetClipboardData(CF_TEXT, block)) GlobalFree(block);
  CloseClipboard();
  return ClipboardResult::kDone;
}

ClipboardResult ClipboardGetText(std::string* out, size_t max_bytes) {
  if (!OpenClipboard(nullptr)) return ClipboardResult::kBusy;
  ClipboardResult result = ClipboardResult::kEmpty;
  if (HANDLE block = GetClipboardData(CF_TEXT)) {
    // The size of the block bounds the text: another program's text need not end in a NUL.
    const SIZE_T size = GlobalSize(block);
    if (const char* text = static_cast<const char*>(GlobalLock(block))) {
      size_t length = 0;
      while (length < size && length < max_bytes && text[length] != '\0') ++length;
      out->assign(text, length);
      GlobalUnlock(block);
      result = ClipboardResult::kDone;
    }
  }
  CloseClipboard();
  return result;
}

}  // namespace qv
