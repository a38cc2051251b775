#include <windows.h>

#include "foundation/memory.h"
#include "graphics/image_payload.h"
#include "media/emote_binding.h"

namespace qv {

namespace {

using PlayerFn = int(__cdecl*)(uint32_t player);
using IsAnimatingFn = uint8_t(__cdecl*)(uint32_t player, uint32_t a, uint32_t b);
using IsTimelinePlayingFn = uint8_t(__cdecl*)(uint32_t player, const char* name);
using DestroyFn = int(__cdecl*)(void* driver);

}  // namespace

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
  auto animating = EmoteEntry<IsAnimatingFn>(kEmoteDrvIsAnimating);
  auto timeline = EmoteEntry<IsTimelinePlayingFn>(kEmoteDrvIsTimelinePlaying);
  for (ImagePayload* payload : gEmote.slots) {
    if (!payload || !payload->emote_player) continue;
    if (animating && animating(payload->emote_player, 0, 0) == 1) return 1;
    if (timeline && timeline(payload->emote_player, "") == 1) return 1;
  }
  return 0;
}

void ReleaseEmotePlayers() {
  if (!gEmote.available) return;
  auto delete_player = EmoteEntry<PlayerFn>(kEmoteDrvDeletePlayer);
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
  if (gEmote.driver) {
    if (auto destroy = EmoteEntry<DestroyFn>(kEmoteDrvDestroy)) destroy(gEmote.driver);
    gEmote.driver = nullptr;
  }
}

void FreeEmoteLibrary() {
  if (gEmote.module) FreeLibrary(static_cast<HMODULE>(gEmote.module));
  gEmote = EmoteBinding();
}

}  // namespace qv
