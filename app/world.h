// The engine's starting world: the four object trees with their built-in nodes.
#pragma once

#include <cstdint>

namespace qv {

// Builds the four trees with their built-in nodes; the layer root and "W0" take the client size.
// Each tree is given its payload kind's free function. Returns 0, or -1 after reporting (100010 or
// a picture too large).
int CreateSystemObjects(int32_t client_width, int32_t client_height);

// Window 0 takes the layer tree's "W0" folder as its layer root, whose picture is marked as a
// window's root. 0, or -1 when the window record or the folder does not exist.
int AttachMainWindowLayerRoot();

}  // namespace qv
