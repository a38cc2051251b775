// The runtime library's pseudo-random generator, kept by the engine itself so that a game shuffles
// the same way on every build: the linear congruential rule of the Windows C runtime
// (seed x 214013 + 2531011, the high 15 bits). Start-up seeds it from the clock; tests seed it
// to replay a sequence.
#pragma once

#include <cstdint>

namespace qv {

void SeedCrtRandom(uint32_t seed);
int CrtRandom();  // 0..32767

}  // namespace qv
