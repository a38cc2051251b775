/*
 * Makes PlatformMessageBox the function behind the base's message boxes on Windows.
 */
#include "foundation/message_box.h"
#include "shell/message_box_win32.h"
#include "shell/shell_hooks.h"

namespace qv {

void InstallShellHooks() { SetMessageBoxShower(PlatformMessageBox); }

}  // namespace qv
