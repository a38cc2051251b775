// The process-wide random generator that scripts draw from: the 32-bit Mersenne Twister (MT19937)
// with the reference seeding and tempering, so a seed gives the reference output sequence.
// Start-up seeds it once from the millisecond clock; nothing else seeds it, and an unseeded
// generator is all zeros (it then draws only 0).
//
// Only the frame thread draws; the generator has no lock.
#pragma once

#include <array>
#include <cstdint>

namespace qv {

inline constexpr int kMersenneTwisterWords = 624;

struct MersenneTwisterState {
  std::array<uint32_t, kMersenneTwisterWords> words{};
  // Above 623: the next draw regenerates all the words first.
  uint32_t index = kMersenneTwisterWords + 1;
};

extern MersenneTwisterState gMersenneTwister;

// word 0 = seed, word i = 1812433253 x (word i-1 ^ (word i-1 >> 30)) + i; the index becomes 624.
void SeedMersenneTwister(uint32_t seed);
// The next tempered output; the whole state is regenerated each time the index reaches 624.
uint32_t NextMersenneTwister();

}  // namespace qv
