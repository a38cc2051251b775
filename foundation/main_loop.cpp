#include "foundation/main_loop.h"

namespace qv {

LoopState gLoop;

}  // namespace qv
