// The window queries on Windows: the window's rectangle, its client area and whether it is
// minimised, asked of the system each time.
#include <windows.h>

#include "foundation/window.h"

namespace qv {

bool QueryWindowGeometry(const WindowRecord& record, WindowGeometry* geometry) {
  HWND window = static_cast<HWND>(record.handle);
  RECT rect{};
  RECT client{};
  if (!window || !GetWindowRect(window, &rect) || !GetClientRect(window, &client)) return false;
  geometry->left = rect.left;
  geometry->top = rect.top;
  geometry->right = rect.right;
  geometry->bottom = rect.bottom;
  geometry->client_width = client.right - client.left;
  geometry->client_height = client.bottom - client.top;
  geometry->minimised = IsIconic(window) != 0;
  return true;
}

}  // namespace qv
