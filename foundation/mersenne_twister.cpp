/*
 * Produces random words from one shared 624-word state: seeding fills it and marks it used up, a
 * draw regenerates it when the index runs out, then scrambles one word for output.
 */
#include "foundation/mersenne_twister.h"

namespace qv {

MersenneTwisterState gMersenneTwister;

namespace {

constexpr int kN = kMersenneTwisterWords;
constexpr int kM = 397;
constexpr uint32_t kMatrixA = 0x9908B0DFu;
constexpr uint32_t kUpperBit = 0x80000000u;
constexpr uint32_t kLowerBits = 0x7FFFFFFFu;

inline uint32_t Twisted(uint32_t upper_from, uint32_t lower_from, uint32_t far) {
  const uint32_t y = (upper_from & kUpperBit) | (lower_from & kLowerBits);
  return far ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
}

// The standard twist over all 624 words, in three runs so that no index needs a modulo.
void Regenerate(std::array<uint32_t, kN>& w) {
  int i = 0;
  for (; i < kN - kM; ++i) w[i] = Twisted(w[i], w[i + 1], w[i + kM]);
  // From i = 227 the word 397 ahead wraps round to index 0, which the first run has already
  // regenerated, so the words must be rewritten in ascending order.
  for (; i < kN - 1; ++i) w[i] = Twisted(w[i], w[i + 1], w[i + kM - kN]);
  w[kN - 1] = Twisted(w[kN - 1], w[0], w[kM - 1]);
}

}  // namespace

void SeedMersenneTwister(uint32_t seed) {
  std::array<uint32_t, kN>& w = gMersenneTwister.words;
  w[0] = seed;
  for (uint32_t i = 1; i < kN; ++i) w[i] = 1812433253u * (w[i - 1] ^ (w[i - 1] >> 30)) + i;
  // Makes the next draw regenerate first, so the raw seed words are never output.
  gMersenneTwister.index = kN;
}

uint32_t NextMersenneTwister() {
  MersenneTwisterState& s = gMersenneTwister;
  if (s.index >= kN) {
    Regenerate(s.words);
    s.index = 0;
  }
  uint32_t y = s.words[s.index++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}

}  // namespace qv
