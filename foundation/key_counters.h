// The key table: 1024 key codes (keyboard, mouse buttons, wheel, movement and joysticks), each with
// the frame's snapshot byte, its pressed state, a per-frame counter and a count of presses. The
// counter is positive while the key is held (1 on the frame it went down) and negative while it is
// up (-1 on the frame it was released); 0 until the key is first polled. The input poll steps every
// polled key once a frame through KeyCounterOps; scripts and the message text read the counters,
// and tests set them to play a player's keys.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qv {

inline constexpr int kKeyCodeCount = 1024;
// A snapshot byte with this bit set: the key is down in this frame.
inline constexpr uint8_t kKeyDownBit = 0x80;
inline constexpr uint8_t kKeyReleased = 0;
inline constexpr uint8_t kKeyPressed = 2;

struct KeyCounters {
  std::array<uint8_t, kKeyCodeCount> snapshot{};
  std::array<uint8_t, kKeyCodeCount> state{};  // kKeyReleased or kKeyPressed
  std::array<int64_t, kKeyCodeCount> counter{};
  std::array<uint64_t, kKeyCodeCount> press_count{};
};

extern KeyCounters gKeyCounters;
void ResetKeyCounters();

// The four steps of a key, chosen by its state plus its down bit: released and up, released and
// down, pressed and up, pressed and down.
using KeyCounterOp = void (*)(int key);
extern std::array<KeyCounterOp, 4> KeyCounterOps;
void RegisterKeyCounterOps();
void KeyCounterDecrement(int key);
void KeyPress(int key);
void KeyRelease(int key);
void KeyCounterIncrement(int key);
// Steps one key (0..1023) by its snapshot byte.
void StepKey(int key);

inline bool ValidKeyCode(int64_t code) { return code >= 0 && code < kKeyCodeCount; }

// The counter and the press count of a key code; 0 for a code outside 0..1023.
inline int64_t KeyCounter(int64_t code) {
  return ValidKeyCode(code) ? gKeyCounters.counter[static_cast<size_t>(code)] : 0;
}
inline uint64_t KeyPressCount(int64_t code) {
  return ValidKeyCode(code) ? gKeyCounters.press_count[static_cast<size_t>(code)] : 0;
}

// A script's write of a key's counter keeps its sign in step with the key: a released key takes
// only a negative value and a held one only a positive value; any other value stores 0. Codes
// outside 0..1023 are ignored.
void SetKeyStateCounter(int64_t code, int64_t value);
void SetKeyPressCount(int64_t code, int64_t value);

}  // namespace qv
