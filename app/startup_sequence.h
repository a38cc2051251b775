// The start-up and shutdown orders: every subsystem brought up in one fixed order, with the
// policy for each step that may fail, and released again in reverse.
//
// Any failure before the main loop ends the program after its message. Three devices may fail
// without ending it: sound (unless the configuration requires it, the game runs silent), Direct3D
// (when its set-up answers 1, the game draws on the processor after a message box) and the
// compiled scripts, whose failure requests the quit so that the run closes through the main
// window. Shutdown checks every resource before releasing it, so it is safe after a start-up that
// stopped at any step.
#pragma once

#include <cstdint>

namespace qv {

// 0 success; -1 failure; 1 when the script data could not be loaded (after RequestQuit). Any
// non-zero result skips the main loop.
int InitApplication();

// Builds the engine's tables once (blend kernels, decoders, handlers); the compiler link calls it
// early so the tables are built while the compiler works. A second call does nothing.
void InitEngine();

// The seed of the scripts' random generator: the millisecond clock. Each engine program builds it
// on its own, so that a test variant of the engine can start from a known seed.
uint32_t StartupRandomSeed();

// Stops the threads, writes the variable dump to the headless log and releases what start-up made.
void ShutdownEngine();

}  // namespace qv
