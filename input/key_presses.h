// Two corrections that the window procedure makes to the keyboard and mouse snapshot.
//
// Short presses: the main loop samples the keyboard once a turn and then sleeps most of the frame,
// so a tap or a click whose down and up both fall between two samples would never be seen. The
// window procedure notes each button-down and each first key-down (never a repeat); the next poll
// makes a noted key that reads released count as down for that frame, so its counter reads 1 there
// and -1 in the frame after. A key pressed and held reads as before. A press noted while the last
// one still reads down is a new one: the key reads released for a frame, then pressed.
//
// Keys taken by a modal loop: a pop-up menu, the menu bar's loop, a message box or a dialog takes
// the keys pressed while it runs, and may end on a key-down (Return picks an item or answers a box)
// whose key-up comes after it has gone. Such a key reads released for the game until it has been
// let go: only its next press counts, so one keystroke never does two things.
#pragma once

#include <cstdint>

namespace qv {

// Window procedure of a game window (window thread): a button-down or a first key-down of virtual
// key 1..255; a key or button let go.
void NoteKeyPress(int key);
void NoteKeyRelease(int key);

// Window thread, around a modal loop (they may nest): the keys down at the end of the outermost
// loop that were up at its start were pressed for it.
void ModalLoopStarts();
void ModalLoopEnds();
inline void ModalLoopChanges(bool starts) { starts ? ModalLoopStarts() : ModalLoopEnds(); }
struct ModalKeys {
  ModalKeys() { ModalLoopStarts(); }
  ~ModalKeys() { ModalLoopEnds(); }
  ModalKeys(const ModalKeys&) = delete;
  ModalKeys& operator=(const ModalKeys&) = delete;
};

// Main thread, on each keyboard snapshot (256 bytes, bit 7 down): a key taken by a modal loop reads
// up while it is down, and is the game's again once it reads up.
void HoldTakenKeys(uint8_t* keys);
// Frame thread, on the frame's snapshot bytes of keys 0..255 and their counters: a key noted as
// pressed since the last call reads down when it was up in the last frame; when it was down, it
// reads up and keeps its note for the next call. With no
// snapshot (no input window) the noted presses are dropped.
void ApplyNotedPresses(uint8_t* snapshot, const int64_t* counters);
// Forgets the noted presses and the taken keys.
void ResetKeyPresses();

}  // namespace qv
