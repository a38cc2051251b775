// The placeholders that differ on Windows (see missing_steps.h): the devices answer as a machine
// without them, and the windows keep the system's own size handling.
#include <windows.h>

#include "app/missing_steps.h"
#include "app/window_win32.h"

namespace qv {

int InitDirect3D() { return 1; }

void OnMonitorChanged(WindowRecord*) {}
void OnSizing(WindowRecord*, WPARAM, RECT*) {}
void OnGetMinMaxInfo(WindowRecord*, MINMAXINFO*) {}
void OnSize(WindowRecord*) {}
void OnWindowPosChanged(WindowRecord*) {}

}  // namespace qv
