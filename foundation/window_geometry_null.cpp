// Headless twin of the window queries: there is no system window, so the record is the window.
#include "foundation/platform.h"
#include "foundation/window.h"

namespace qv {

bool QueryWindowGeometry(const WindowRecord& record, WindowGeometry* geometry) {
  geometry->left = record.x;
  geometry->top = record.y;
  geometry->right = record.x + record.width;
  geometry->bottom = record.y + record.height;
  geometry->client_width = record.client_rect[2] - record.client_rect[0];
  geometry->client_height = record.client_rect[3] - record.client_rect[1];
  geometry->minimised = gHeadlessPlatform.window_minimised;
  return true;
}

}  // namespace qv
