// The window drag's hit test.
#pragma once

#include "foundation/window.h"

namespace qv {

// The hit test of a left press at the record's cursor position: true when the hit test is on and
// the position falls on a pixel of the hit-test layer that is not black (alpha ignored), the
// layer placed by its own and its named ancestors' positions.
bool HitTestAtCursor(const WindowRecord* record);

}  // namespace qv
