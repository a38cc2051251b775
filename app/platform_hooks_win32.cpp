/*
 * Gives the base two shell functions to call back; neither is called here.
 */
#include "app/error_dialog_win32.h"
#include "app/main_loop_win32.h"
#include "app/platform_hooks.h"
#include "foundation/error_report.h"
#include "foundation/main_loop.h"

namespace qv {

void InstallPlatformHooks() {
  SetErrorDialogShower(ShowErrorDialog);
  SetMessagePump(DrainMessages);
}

}  // namespace qv
