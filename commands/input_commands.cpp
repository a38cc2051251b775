#include "commands/input_commands.h"

#include "input/input.h"
#include "script/bind_args.h"
#include "script/command_codes.h"

namespace qv {

int8_t CmdMouse() {
  if (BindCommandArgs(kCmdCodeMouse) != 0) return -1;
  if (const BoundArg* arg = ArgById(kMouseKeyboard))
    gInputSwitches.keyboard_polling = static_cast<uint8_t>(arg->value);
  if (const BoundArg* arg = ArgById(kMouseJoystick))
    gInputSwitches.joystick_polling = static_cast<uint8_t>(arg->value);
  if (const BoundArg* arg = ArgById(kMouseCursor)) {
    // Switching the mouse off hides the cursor and on shows it; the frame's input poll makes the
    // call. A cursor the auto-hide already hid is not hidden twice.
    if (gInputSwitches.cursor_switch == 1 && arg->value == 0) {
      CursorRequestHide();
    } else if (gInputSwitches.cursor_switch == 0 && arg->value == 1) {
      CursorRequestShow();
    }
    gInputSwitches.cursor_switch = static_cast<uint8_t>(arg->value);
  }
  return 0;
}

}  // namespace qv
