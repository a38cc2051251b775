// The shell's user interface behind the base's verbs. The base asks (a message box from a script,
// the sound thread or an error) without knowing who shows it; the program installs the shell's
// answers once at start, before any thread but the main one runs and before anything can ask. On
// Windows that is the modal message box; the headless twin installs nothing, and the base writes
// its boxes to stderr with their default answer.
#pragma once

namespace qv {

void InstallShellHooks();

}  // namespace qv
