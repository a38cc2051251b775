// The ties that run from a lower floor to a higher one go through hooks: the lower floor keeps a
// function pointer (or a table of them) and calls through it; the higher floor's function is put
// there here, once, at program start, so that no library calls a floor above it. Both program
// entries call InstallHooks first; tests and fuzz programs that run scripts or the start-up order
// call it once as well.
#pragma once

namespace qv {

void InstallHooks();

}  // namespace qv
