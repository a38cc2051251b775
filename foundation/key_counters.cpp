/*
 * Steps a shared key table: a key's stored state and its down bit in the snapshot pick one of four
 * handlers, which move its counter and, on a change, its state.
 */
#include "foundation/key_counters.h"

namespace qv {

KeyCounters gKeyCounters;
std::array<KeyCounterOp, 4> KeyCounterOps{};

void ResetKeyCounters() { gKeyCounters = KeyCounters(); }

void KeyCounterDecrement(int key) { --gKeyCounters.counter[key]; }

void KeyPress(int key) {
  gKeyCounters.counter[key] = 1;
  gKeyCounters.state[key] = kKeyPressed;
  ++gKeyCounters.press_count[key];
}

void KeyRelease(int key) {
  gKeyCounters.counter[key] = -1;
  gKeyCounters.state[key] = kKeyReleased;
}

void KeyCounterIncrement(int key) { ++gKeyCounters.counter[key]; }

void RegisterKeyCounterOps() {
  KeyCounterOps = {KeyCounterDecrement, KeyPress, KeyRelease, KeyCounterIncrement};
}

void StepKey(int key) {
  const int down = gKeyCounters.snapshot[key] & kKeyDownBit ? 1 : 0;
  // A held key still down gives 2 + 1 = 3, KeyCounterIncrement; a released one still up gives 0,
  // KeyCounterDecrement. The order in RegisterKeyCounterOps must match this sum.
  const int index = (gKeyCounters.state[key] == kKeyPressed ? 2 : 0) + down;
  // Before the engine registers the steps (tests of other parts) the counters stand still.
  if (KeyCounterOps[index]) KeyCounterOps[index](key);
}

void SetKeyStateCounter(int64_t code, int64_t value) {
  if (!ValidKeyCode(code)) return;
  const bool held = gKeyCounters.state[code] == kKeyPressed;
  // A held key given -5 stores 0, while a released key keeps the -5.
  gKeyCounters.counter[code] = (held ? value > 0 : value < 0) ? value : 0;
}

void SetKeyPressCount(int64_t code, int64_t value) {
  if (ValidKeyCode(code)) gKeyCounters.press_count[code] = static_cast<uint64_t>(value);
}

}  // namespace qv
