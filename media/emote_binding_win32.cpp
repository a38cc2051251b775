#include <windows.h>

#include "foundation/memory.h"
#include "graphics/image_payload.h"
#include "media/emote_binding.h"
#include "media/emote_player.h"

namespace qv {

int LoadEmoteDriver() {
  // The driver library is only tested for presence; the wrapper loads it itself.
  HMODULE driver = LoadLibraryA("emotedriver.dll");
  if (!driver) return 0;
  FreeLibrary(driver);
  HMODULE wrapper = LoadLibraryA("QVEmote.dll");
  if (!wrapper) return 0;
  gEmote.module = wrapper;
  for (int ordinal = 1; ordinal < kEmoteOrdinals; ++ordinal) {
    if (!IsEmoteOrdinal(ordinal)) continue;
    gEmote.entries[ordinal] = reinterpret_cast<void*>(
        GetProcAddress(wrapper, MAKEINTRESOURCEA(static_cast<WORD>(ordinal))));
  }
  gEmote.available = true;
  return 0;
}

int IsEmoteAnimating() {
  auto animating = EmoteEntry<EmoteTwoWordQueryFn>(kEmoteDrvIsAnimating);
  auto timeline = EmoteEntry<EmoteNameQueryFn>(kEmoteDrvIsTimelinePlaying);
  for (ImagePayload* payload : gEmote.slots) {
    if (!payload || !payload->emote_player) continue;
    if (animating && animating(payload->emote_player, 0, 0) == 1) return 1;
    if (timeline && timeline(payload->emote_player, "") == 1) return 1;
  }
  return 0;
}

void ReleaseEmotePlayers() {
  if (!gEmote.available) return;
  auto delete_player = EmoteEntry<EmotePlayerFn>(kEmoteDrvDeletePlayer);
  for (ImagePayload*& payload : gEmote.slots) {
    if (!payload) continue;
    FreeMemory(payload->saved_variables);
    FreeMemory(payload->main_timeline);
    FreeMemory(payload->blend_timeline);
    payload->saved_variables = payload->main_timeline = payload->blend_timeline = nullptr;
    if (payload->emote_player && delete_player) delete_player(payload->emote_player);
    payload->emote_player = 0;
    payload = nullptr;
  }
  DestroyEmoteDriver();
  gEmote.device = nullptr;
}

void FreeEmoteLibrary() {
  if (gEmote.module) FreeLibrary(static_cast<HMODULE>(gEmote.module));
  gEmote = EmoteBinding();
}

}  // namespace qv
