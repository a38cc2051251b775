// Start-up verbs the shell's own Windows files share.
#pragma once

namespace qv {

// Raises the window of the program that already runs under this class name.
void ActivateRunningInstance(const char* class_name);
void ReleaseInstanceMutexes();
// Builds the engine's tables once (blend kernels, decoders, handlers); the compiler link calls it
// early so the tables are built while the compiler works.
void InitEngine();

}  // namespace qv
