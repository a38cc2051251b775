#include <windows.h>

#include "foundation/platform.h"
#include "foundation/win32_state.h"

namespace qv {

bool MainWindowActive() {
  return gWin32.main_window != nullptr && GetForegroundWindow() == gWin32.main_window;
}

void CursorScreenPosition(int32_t* x, int32_t* y) {
  POINT point = {};
  GetCursorPos(&point);
  *x = point.x;
  *y = point.y;
}

}  // namespace qv
