#include "foundation/main_loop.h"

namespace qv {

LoopState gLoop;

void ResetLoopState() { gLoop = LoopState(); }

}  // namespace qv
