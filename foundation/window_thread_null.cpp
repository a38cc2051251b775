// Headless: there are no windows, so work meant for their thread runs where it is asked for.
#include "foundation/platform.h"

namespace qv {

void RunOnWindowThread(void (*work)(void*), void* context) { work(context); }

}  // namespace qv
