/*
 * Answers a script's text prompt, either at once from the request itself when the headless log is
 * on, or through the platform's dialog.
 */
#include "shell/input_dialog.h"

#include "foundation/headless_log.h"
#include "foundation/sjis_text.h"

namespace qv {

uint32_t InputDialogEditLimit(int64_t limit) {
  // Compared in 64 bits before the cast, so a limit of 4294967297 gives 4095 instead of wrapping
  // to 1; 20 stays 20.
  if (limit <= 0 || limit > kInputDialogTextBytes) return kInputDialogTextBytes;
  return static_cast<uint32_t>(limit);
}

std::string InputDialogUntouchedText(const InputDialogRequest& request) {
  std::string text = request.initial_text;
  TruncateSjis(&text, kInputDialogTextBytes);
  return text;
}

int ShowInputDialog(const InputDialogRequest& request, std::string* text) {
  if (HeadlessLogEnabled()) {
    *text = InputDialogUntouchedText(request);
    HeadlessLogRecord("dialog", {{"caption", request.caption},
                                 {"label", request.label},
                                 {"text", *text},
                                 {"limit", request.limit},
                                 {"answer", 1}});
    return 1;
  }
  return PlatformInputDialog(request, text);
}

}  // namespace qv
