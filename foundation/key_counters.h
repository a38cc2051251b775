// The key counters: one per key code 0..1023 (keyboard, mouse buttons and joysticks), positive
// while the key is held (1 on the frame it went down) and negative or 0 while it is up. The input
// layer fills them once a frame; until it exists every counter stays 0, and tests set them to play
// a player's keys.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qv {

inline constexpr int kKeyCodeCount = 1024;

struct KeyCounters {
  std::array<int32_t, kKeyCodeCount> counter{};
};

extern KeyCounters gKeyCounters;
void ResetKeyCounters();

// The counter of a key code; 0 for a code outside 0..1023.
inline int32_t KeyCounter(int64_t code) {
  return code >= 0 && code < kKeyCodeCount ? gKeyCounters.counter[static_cast<size_t>(code)] : 0;
}

}  // namespace qv
