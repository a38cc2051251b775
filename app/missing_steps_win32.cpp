// The placeholders that differ on Windows (see missing_steps.h): the devices answer as a machine
// without them.
#include <windows.h>

#include "app/missing_steps.h"
#include "app/window_win32.h"

namespace qv {

int InitDirect3D() { return 1; }

}  // namespace qv
