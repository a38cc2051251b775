// Start-up's warm-up: system work whose result the system keeps for the whole process (the
// window's shared icon and cursor, a loaded library) done early on a thread of its own, so that
// the steps that ask for the same thing later find it ready. The warm-up shows nothing, reports
// nothing and decides nothing: every step still makes its own call in its own place, and answers
// as it always did.
#pragma once

namespace qv {

// Once the data folder is the current folder (libraries are looked for from it, as the steps look).
void StartWarmUp();
// Waits for the warm-up and lets go of its own references: after the steps took theirs.
void EndWarmUp();

}  // namespace qv
