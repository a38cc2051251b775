// The placeholders of the headless twin (see missing_steps.h). The devices answer as on a machine
// without them unless a test sets another answer in gNullShell, which is how the fall-backs of
// start-up are walked natively.
#include "app/missing_steps.h"
#include "app/shell.h"

namespace qv {

int InitDirect3D() { return NullVerb("InitDirect3D", 1); }

}  // namespace qv
