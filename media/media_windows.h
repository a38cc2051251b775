// The movie's video window and the Flash host window sit on the shown picture, so a change of the
// main window's size moves them with the picture. The picture is drawn at the frame's size, centred
// in the client: in a maximised or full-screen window the client is larger than the frame and the
// difference is black border, which scales nothing.
#pragma once

#include "foundation/window.h"

namespace qv {

// Moves both child windows to the place the picture of `main` now gives them: scaled by frame size
// over image size (1.0 for an empty image side), offset by the border of the centred frame.
void RepositionMediaWindows(const WindowRecord& main);

}  // namespace qv
