// Binding of the outside E-mote player library.
//
// "QVEmote.dll" (which needs "emotedriver.dll") animates E-mote characters. Its entries are taken
// by ordinal; texts go to it in UTF-8 and times in frames of 1/60 second. Without either library
// the engine runs without E-mote.
#pragma once

#include <cstdint>

#include "media/emote_abi.h"

namespace qv {

struct ImagePayload;

inline constexpr int kEmoteSlots = 128;
inline constexpr int kEmoteOrdinals = 257;  // entries 1, 2, 3, 101..121, 201..256

struct EmoteBinding {
  void* module = nullptr;
  void* entries[kEmoteOrdinals] = {};
  void* driver = nullptr;
  void* device = nullptr;  // the Direct3D device the driver was made from
  bool available = false;
  ImagePayload* slots[kEmoteSlots] = {};   // payloads that own a player
  float pending_ms[kEmoteSlots] = {};      // elapsed time waiting per slot
  uint32_t sent_colour[kEmoteSlots] = {};  // the colour the slot's player has (0xRRGGBB)
};

extern EmoteBinding gEmote;
// Forgets the binding; a loaded library is let go by FreeEmoteLibrary first.
void ResetEmoteBinding();

// The library's entry of that ordinal as a function of type Fn (null when it is not bound).
template <typename Fn>
Fn EmoteEntry(int ordinal) {
  return reinterpret_cast<Fn>(gEmote.entries[ordinal]);
}

// True for an ordinal the binding takes from the library.
inline bool IsEmoteOrdinal(int ordinal) {
  return ordinal == 1 || ordinal == 2 || ordinal == 3 || (ordinal >= 101 && ordinal <= 121) ||
         (ordinal >= 201 && ordinal <= 256);
}

// Loads the library when both DLLs are there; otherwise leaves E-mote unavailable. Returns 0.
int LoadEmoteDriver();
// 1 when any player still animates.
int IsEmoteAnimating();
// Shutdown: deletes every player and the driver object, then frees the library.
void ReleaseEmotePlayers();
void FreeEmoteLibrary();

}  // namespace qv
