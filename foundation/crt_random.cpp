#include "foundation/crt_random.h"

#include <atomic>

namespace qv {

namespace {
// The runtime starts from seed 1 when nothing seeded it.
std::atomic<uint32_t> gCrtRandomState{1};
}  // namespace

void SeedCrtRandom(uint32_t seed) { gCrtRandomState.store(seed, std::memory_order_relaxed); }

int CrtRandom() {
  uint32_t state = gCrtRandomState.load(std::memory_order_relaxed);
  state = state * 214013u + 2531011u;
  gCrtRandomState.store(state, std::memory_order_relaxed);
  return static_cast<int>((state >> 16) & 0x7FFF);
}

}  // namespace qv
