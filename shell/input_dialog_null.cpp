// Headless twin of the input dialog: nobody types, so OK is pressed at once on the initial text.
#include <cstdio>

#include "shell/input_dialog.h"

namespace qv {

int PlatformInputDialog(const InputDialogRequest& request, std::string* text) {
  std::fprintf(stderr, "[dialog] %s: %s\n", request.caption.c_str(), request.label.c_str());
  *text = InputDialogUntouchedText(request);
  return 1;
}

}  // namespace qv
