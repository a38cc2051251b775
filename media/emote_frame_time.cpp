/*
 * Works in two passes over the slots, since writing the new time first would overwrite what
 * PrepareEmoteDraw left untaken.
 */
#include "media/emote_frame_time.h"

#include "media/emote_binding.h"
#include "media/emote_player.h"

namespace qv {

void PassEmoteFrameTime(uint32_t elapsed_ms) {
  if (!gEmote.available) return;
  for (int slot = 0; slot < kEmoteSlots; ++slot) {
    if (!gEmote.slots[slot] || gEmote.pending_ms[slot] == 0.0f) continue;
    AdvanceEmotePlayer(gEmote.slots[slot], gEmote.pending_ms[slot]);
    gEmote.pending_ms[slot] = 0.0f;
  }
  const auto elapsed = static_cast<float>(elapsed_ms);
  // 10000 ms still waits in full, while 10001 ms waits as 16.666.
  const float pending = elapsed <= kEmoteLongestFrameMs ? elapsed : kEmoteStalledFrameMs;
  for (int slot = 0; slot < kEmoteSlots; ++slot)
    if (gEmote.slots[slot]) gEmote.pending_ms[slot] = pending;
}

}  // namespace qv
