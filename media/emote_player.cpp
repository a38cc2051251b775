#include "media/emote_player.h"

#include <cstring>

#include "foundation/error_report.h"
#include "graphics/compositor.h"
#include "graphics/image_payload.h"
#include "media/emote_binding.h"

namespace qv {

namespace {

using PrepareDataFn = intptr_t (*)(const void* data, uint32_t size, EmotePixelRoutine routine);
using CreatePlayerFn = intptr_t (*)(void* driver, const void* data, uint32_t size,
                                    uint32_t* player);
using PlayerFn = intptr_t (*)(uint32_t player);

}  // namespace

void PrepareEmoteData(const uint8_t* data, uint32_t size, EmotePixelRoutine routine) {
  if (auto prepare = EmoteEntry<PrepareDataFn>(kEmoteDrvPrepareData)) prepare(data, size, routine);
}

int CreateEmotePlayer(ImagePayload* payload, const uint8_t* data, uint32_t size) {
  if (payload->emote_player) {
    ErrorBox("", "EmotePlayerがすでに読み込まれています.");
    return 1;
  }
  if (auto create = EmoteEntry<CreatePlayerFn>(kEmoteDrvCreatePlayer))
    create(gEmote.driver, data, size, &payload->emote_player);
  if (!payload->emote_player) {
    ErrorBox("", "EmotePlayer読み込みに失敗しました.");
    return 1;
  }
  for (ImagePayload*& slot : gEmote.slots) {
    if (slot) continue;
    slot = payload;
    return 0;
  }
  ErrorBox("", "EmotePlayer最大読込数をオーバーしました.");
  return 1;
}

void NotifyPsbPlayer(uint32_t player) {
  if (auto notify = EmoteEntry<PlayerFn>(kEmoteDrvOrdinal205)) notify(player);
}

void DeleteEmotePlayer(ImagePayload* payload) {
  if (!payload->emote_player) return;
  for (ImagePayload*& slot : gEmote.slots)
    if (slot == payload) slot = nullptr;
  if (auto delete_player = EmoteEntry<PlayerFn>(kEmoteDrvDeletePlayer))
    delete_player(payload->emote_player);
  payload->emote_player = 0;
  payload->kind = 1;
}

void MoveEmotePlayer(ImagePayload* from, ImagePayload* to) {
  if (!from || !to || from == to || from->kind != 2 || !from->emote_player) return;
  if (to->kind == 2) DeleteEmotePlayer(to);
  to->kind = 2;
  to->emote_player = from->emote_player;
  std::memcpy(to->file_name, from->file_name, kImageTextBytes);
  for (ImagePayload*& slot : gEmote.slots)
    if (slot == from) slot = to;
  from->kind = 1;
  from->emote_player = 0;
  from->file_name[0] = '\0';
}

void ReleaseEmoteOfPayload(ImagePayload* payload) {
  if (!gEmote.available) return;
  DeleteEmotePlayer(payload);
  D3DRedrawRequest = 1;
}

}  // namespace qv
