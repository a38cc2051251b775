#include "input/key_presses.h"

#include <array>
#include <atomic>

#include "foundation/key_counters.h"
#include "input/input.h"

namespace qv {

namespace {

struct KeyPressState {
  // Written by the window procedure, taken by the frame thread.
  std::array<std::atomic<uint8_t>, kKeyboardKeys> noted{};
  // Window thread only: the keys a modal loop took, the depth of the loops running, and the
  // keyboard at the start of the outermost one.
  std::array<uint8_t, kKeyboardKeys> taken{};
  int modal_depth = 0;
  std::array<uint8_t, kKeyboardKeys> before_modal{};
};

KeyPressState gKeyPresses;

bool InRange(int key) { return key > 0 && key < kKeyboardKeys; }

}  // namespace

void NoteKeyPress(int key) {
  if (!InRange(key)) return;
  // A press that reaches the game's window is a new one: the key is the game's again.
  gKeyPresses.taken[key] = 0;
  gKeyPresses.noted[key].store(1, std::memory_order_relaxed);
}

void NoteKeyRelease(int key) {
  if (InRange(key)) gKeyPresses.taken[key] = 0;
}

void ModalLoopStarts() {
  if (gKeyPresses.modal_depth++ == 0) ReadKeyboardState(gKeyPresses.before_modal.data());
}

void ModalLoopEnds() {
  if (gKeyPresses.modal_depth <= 0 || --gKeyPresses.modal_depth > 0) return;
  std::array<uint8_t, kKeyboardKeys> now{};
  ReadKeyboardState(now.data());
  for (int key = 1; key < kKeyboardKeys; ++key)
    if ((now[key] & kKeyDownBit) && !(gKeyPresses.before_modal[key] & kKeyDownBit))
      gKeyPresses.taken[key] = 1;
}

void HoldTakenKeys(uint8_t* keys) {
  for (int key = 1; key < kKeyboardKeys; ++key) {
    if (!gKeyPresses.taken[key]) continue;
    if (keys[key] & kKeyDownBit) {
      keys[key] = static_cast<uint8_t>(keys[key] & ~kKeyDownBit);
    } else {
      gKeyPresses.taken[key] = 0;
    }
  }
}

void ApplyNotedPresses(uint8_t* snapshot, const int64_t* counters) {
  for (int key = 1; key < kKeyboardKeys; ++key) {
    if (!gKeyPresses.noted[key].exchange(0, std::memory_order_relaxed) || !snapshot) continue;
    if (counters[key] <= 0) {
      snapshot[key] |= kKeyDownBit;
    } else {
      // The last frame already had the key down, and its press was taken then: this is a new
      // one. The key reads released in this frame and pressed in the next, so two quick taps
      // count twice, and a key let go and pressed again between two samples too.
      snapshot[key] = static_cast<uint8_t>(snapshot[key] & ~kKeyDownBit);
      gKeyPresses.noted[key].store(1, std::memory_order_relaxed);
    }
  }
}

void ResetKeyPresses() {
  for (auto& noted : gKeyPresses.noted) noted.store(0);
  gKeyPresses.taken = {};
  gKeyPresses.modal_depth = 0;
  gKeyPresses.before_modal = {};
}

}  // namespace qv
