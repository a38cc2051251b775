// Start-up pieces the shell's Windows files share.
#pragma once

namespace qv {

// The screen-saver command line (only in screen-saver mode): non-zero when it ends the program
// (the preview ran, the settings were asked for, or the run was refused).
int HandleScreenSaverArgs();

}  // namespace qv
