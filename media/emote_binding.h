// Binding of the outside E-mote player library.
//
// "QVEmote.dll" (which needs "emotedriver.dll") animates E-mote characters. Its entries are taken
// by ordinal; texts go to it in UTF-8 and times in frames of 1/60 second. Without either library
// the engine runs without E-mote.
#pragma once

#include <cstdint>

namespace qv {

struct ImagePayload;

inline constexpr int kEmoteSlots = 128;
inline constexpr int kEmoteOrdinals = 257;  // entries 1, 2, 3, 101..121, 201..256

// The ordinals the engine calls.
enum EmoteOrdinal : int {
  kEmoteDrvCreate = 2,
  kEmoteDrvPrepareData = 3,
  kEmoteDrvDestroy = 102,
  kEmoteDrvCreatePlayer = 119,
  kEmoteDrvSetTargetTexture = 121,
  kEmoteDrvDeletePlayer = 202,
  kEmoteDrvOrdinal205 = 205,
  kEmoteDrvIsTimelinePlaying = 246,
  kEmoteDrvIsAnimating = 255,
  kEmoteDrvDrawPlayer = 256,
};

struct EmoteBinding {
  void* module = nullptr;
  void* entries[kEmoteOrdinals] = {};
  void* driver = nullptr;
  bool available = false;
  ImagePayload* slots[kEmoteSlots] = {};  // payloads that own a player
  float pending_ms[kEmoteSlots] = {};     // elapsed time waiting per slot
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
// Makes the driver object for the Direct3D device (passed as the first of three words). 0, or 1
// without a device or when the library gives none.
int CreateEmoteDriver(void* device);
// Lets the driver object go (before its device does).
void DestroyEmoteDriver();
// 1 when any player still animates.
int IsEmoteAnimating();
// Shutdown: deletes every player and the driver object, then frees the library.
void ReleaseEmotePlayers();
void FreeEmoteLibrary();

}  // namespace qv
