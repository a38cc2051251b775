// The Windows layer's answers to the base's verbs that reach up into the program shell: the error
// dialog and the message pump. Installed first by InstallHooks, since start-up may report an error
// or pump messages before the engine is set up. The headless twin installs nothing: the base then
// writes the error dialog to stderr and has no messages to pump.
#pragma once

namespace qv {

void InstallPlatformHooks();

}  // namespace qv
