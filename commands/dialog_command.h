// The dialog command: a message box whose answer the script stores as 1, 2 or 3, or the one-line
// text input (shell/input_dialog.h). Either shows the cursor first when the engine has it
// hidden, and runs on the thread that owns the windows.
#pragma once

#include <cstdint>

namespace qv {

// What the script asked of a message box.
struct DialogBoxChoice {
  bool ok_cancel = false;
  bool yes_no = false;
  bool yes_no_cancel = false;
  int64_t default_button = 0;  // 2 or 3 choose that button, anything else the first
  int64_t icon = 0;            // 1 information, 2 question, 3 exclamation, 4 error, else none
};

// The box's style: the button set (of those asked for, Yes/No/Cancel over Yes/No over OK/Cancel;
// OK alone when none), the default button and the icon.
uint32_t DialogBoxStyle(const DialogBoxChoice& choice);

// The number the script gets for the box's answer: OK and Yes 1, Cancel of OK/Cancel and No 2,
// Cancel of Yes/No/Cancel 3; 0 for an answer it does not store.
int DialogAnswerNumber(uint32_t style, int answer);

int8_t CmdDialog();

}  // namespace qv
