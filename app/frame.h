// The frame tick and the end of the run.
//
// One frame runs the script scheduler over the task tree (again while a re-run is requested),
// commits the layers' pending changes, recomposes each window's dirty area, shows the main window
// after its first composition, paces the frame and presents each window. A frame that the pacing
// found late skips the next frame's redraw and presentation; the scripts, the layer commit and the
// input run in every frame. A failed step ends the frame with 1, and the caller requests the end
// of the run (the failing step has reported already).
#pragma once

#include <cstdint>

namespace qv {

// One frame: 0 go on, non-zero stop.
uint8_t RunFrame();
// Sets the stop flag and asks the main window to close.
void RequestQuit();
// Runs the Windows message loop until WM_QUIT; returns the exit code it carried.
int RunMainLoop();

}  // namespace qv
