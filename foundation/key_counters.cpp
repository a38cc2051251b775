#include "foundation/key_counters.h"

namespace qv {

KeyCounters gKeyCounters;

void ResetKeyCounters() { gKeyCounters = KeyCounters(); }

}  // namespace qv
