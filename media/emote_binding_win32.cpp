/*
 * Brings the wrapper library up and takes it down again. LoadEmoteDriver fills gEmote.entries, and
 * the calls made later through EmoteEntry read that table. At shutdown ReleaseEmotePlayers must
 * run before FreeEmoteLibrary, because deleting players and the driver goes through pointers into
 * the loaded module.
 */
#include <windows.h>

#include "foundation/memory.h"
#include "graphics/image_payload.h"
#include "media/emote_binding.h"
#include "media/emote_player.h"
#include "media/emote_state.h"

namespace qv {

int LoadEmoteDriver() {
  // The driver library is only tested for presence; the wrapper loads it itself.
  HMODULE driver = LoadLibraryA("emotedriver.dll");
  if (!driver) return 0;
  FreeLibrary(driver);
  HMODULE wrapper = LoadLibraryA("QVEmote.dll");
  if (!wrapper) return 0;
  gEmote.module = wrapper;
  // The ordinal is also the table index, so 0 and the gaps (4 to 100, 122 to 200) stay null. An
  // export that is not found leaves null as well, which callers test for.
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
    const uint32_t player = EmotePlayerOf(payload);
    if (!player) continue;
    if (animating && animating(player, 0, 0) == 1) return 1;
    if (timeline && timeline(player, "") == 1) return 1;
  }
  return 0;
}

void ReleaseEmotePlayers() {
  if (!gEmote.available) return;
  auto delete_player = EmoteEntry<EmotePlayerFn>(kEmoteDrvDeletePlayer);
  for (ImagePayload*& payload : gEmote.slots) {
    // A payload found in a second slot does no harm: its texts are null and its player 0 by then.
    EmoteState* state = EmoteOf(payload);
    payload = nullptr;
    if (!state) continue;
    FreeMemory(state->saved_variables);
    FreeMemory(state->main_timeline);
    FreeMemory(state->blend_timeline);
    state->saved_variables = state->main_timeline = state->blend_timeline = nullptr;
    if (state->player && delete_player) delete_player(state->player);
    state->player = 0;
  }
  DestroyEmoteDriver();
  gEmote.device = nullptr;
}

void FreeEmoteLibrary() {
  if (gEmote.module) FreeLibrary(static_cast<HMODULE>(gEmote.module));
  // Drops the entry pointers, which dangle once the module is unloaded.
  gEmote = EmoteBinding();
}

}  // namespace qv
