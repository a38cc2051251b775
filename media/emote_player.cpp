/*
 * Owns the driver object and the life of player handles, and sends what a draw needs. A handle
 * lives in the payload's EmoteState while the slot table in gEmote points back at the payload, so
 * making, moving and deleting must change both together. The driver has to exist before
 * CreateEmotePlayer. For a draw, PrepareEmoteDraw comes first, then SetEmoteDriverTarget and
 * DrawEmotePlayer.
 */
#include "media/emote_player.h"

#include <cstring>

#include "foundation/error_report.h"
#include "graphics/compositor.h"
#include "graphics/image_payload.h"
#include "media/emote_binding.h"
#include "media/emote_state.h"
#include "media/emote_view.h"

namespace qv {

namespace {

// A new player shows its model's own colours: the neutral colour.
constexpr uint32_t kNeutralEmoteColour = 0x808080;

template <typename Fn>
Fn PlayerEntry(const ImagePayload* payload, int ordinal) {
  if (!EmotePlayerOf(payload)) return nullptr;
  return EmoteEntry<Fn>(ordinal);
}

void DeletePlayerHandle(uint32_t player) {
  if (!player) return;
  if (auto delete_player = EmoteEntry<EmotePlayerFn>(kEmoteDrvDeletePlayer)) delete_player(player);
}

}  // namespace

int CreateEmoteDriver(void* device) {
  if (!gEmote.available || !device) return 1;
  // Recorded before the driver is made, so the device stays known even when that fails.
  gEmote.device = device;
  auto create = EmoteEntry<EmoteCreateDriverFn>(kEmoteDrvCreate);
  if (!create) return 1;
  void* const words[3] = {device, nullptr, nullptr};
  gEmote.driver = create(words);
  return gEmote.driver ? 0 : 1;
}

void DestroyEmoteDriver() {
  if (!gEmote.driver) return;
  if (auto destroy = EmoteEntry<EmoteDriverFn>(kEmoteDrvDestroy)) destroy(gEmote.driver);
  // Cleared even if the destroy entry is missing, so a second call does nothing and no player is
  // made from the old driver.
  gEmote.driver = nullptr;
}

void PrepareEmoteData(const uint8_t* data, uint32_t size, EmotePixelRoutine routine) {
  if (auto prepare = EmoteEntry<EmotePrepareDataFn>(kEmoteDrvPrepareData))
    prepare(data, size, routine);
}

int CreateEmotePlayer(ImagePayload* payload, const uint8_t* data, uint32_t size) {
  if (EmotePlayerOf(payload)) {
    ErrorBox("", "EmotePlayerがすでに読み込まれています.");
    return 1;
  }
  EmoteState* state = MakeEmoteState(payload);
  if (!state) return 1;
  auto create = EmoteEntry<EmoteCreatePlayerFn>(kEmoteDrvCreatePlayer);
  // The library writes the handle straight into the state. A handle still 0 afterwards is the one
  // sign of failure, and it also covers a missing entry or driver.
  if (create && gEmote.driver) create(gEmote.driver, data, size, &state->player);
  if (!state->player) {
    ErrorBox("", "EmotePlayer読み込みに失敗しました.");
    return 1;
  }
  for (int slot = 0; slot < kEmoteSlots; ++slot) {
    if (gEmote.slots[slot]) continue;
    gEmote.slots[slot] = payload;
    // A reused slot may hold the time and colour of an earlier player; both are reset so the new
    // one starts without them.
    gEmote.pending_ms[slot] = 0.0f;
    gEmote.sent_colour[slot] = kNeutralEmoteColour;
    return 0;
  }
  // A player outside the slot table would never be drawn, saved or deleted at a reset.
  ErrorBox("", "EmotePlayer最大読込数をオーバーしました.");
  DeletePlayerHandle(state->player);
  state->player = 0;
  return 1;
}

void NotifyPsbPlayer(uint32_t player) {
  if (!player) return;
  if (auto notify = EmoteEntry<EmotePlayerFn>(kEmoteDrvOrdinal205)) notify(player);
}

void DeleteEmotePlayer(ImagePayload* payload) {
  EmoteState* state = EmoteOf(payload);
  if (!state || !state->player) return;
  // The slots are cleared before the handle dies, so no walk over the table reaches a deleted
  // player. The EmoteState itself stays, with its parameters and kept texts.
  for (ImagePayload*& slot : gEmote.slots)
    if (slot == payload) slot = nullptr;
  DeletePlayerHandle(state->player);
  state->player = 0;
  payload->kind = 1;
}

void MoveEmotePlayer(ImagePayload* from, ImagePayload* to) {
  if (!from || !to || from == to || from->kind != 2 || !EmotePlayerOf(from)) return;
  // Must come before the handle is overwritten below, or the player that the target had could no
  // longer be deleted.
  if (to->kind == 2) DeleteEmotePlayer(to);
  EmoteState* state = MakeEmoteState(to);
  if (!state) return;
  to->kind = 2;
  state->player = from->emote->player;
  std::memcpy(to->file_name, from->file_name, kImageTextBytes);
  // Only the payload pointer changes. The slot's waiting time and last sent colour stay at the
  // same index and so go along with the player.
  for (ImagePayload*& slot : gEmote.slots)
    if (slot == from) slot = to;
  from->kind = 1;
  // Leaves a single owner of the handle; otherwise deleting the source later would delete the
  // moved player.
  from->emote->player = 0;
  from->file_name[0] = '\0';
}

void HandOverEmote(ImagePayload* from, ImagePayload* to, bool reset_controls) {
  MoveEmotePlayer(from, to);
  EmoteState* state = EmoteOf(to);
  // The reset does not depend on a move having happened, only on the target having a state. It
  // changes the stored values and sends nothing.
  if (!reset_controls || !state) return;
  state->param1 = state->param2 = state->param3 = kDefaultEmoteState.param1;
  state->option = kDefaultEmoteState.option;
}

void ReleaseEmoteOfPayload(ImagePayload* payload) {
  if (!gEmote.available) return;
  DeleteEmotePlayer(payload);
  // Set even when the payload had no player to delete.
  D3DRedrawRequest = 1;
}

void RequestEmoteRedraw() { D3DRedrawRequest = 1; }

void SetEmotePosition(const ImagePayload* payload, float x, float y) {
  if (auto send = PlayerEntry<EmoteSetCoordFn>(payload, kEmoteDrvSetCoord))
    send(EmotePlayerOf(payload), x, y, 0, 0);
}

void SetEmoteScale(const ImagePayload* payload, float scale) {
  if (auto send = PlayerEntry<EmoteSetFloatZeroFn>(payload, kEmoteDrvSetScale))
    send(EmotePlayerOf(payload), scale, 0, 0);
}

void SetEmoteRotation(const ImagePayload* payload, float radians) {
  if (auto send = PlayerEntry<EmoteSetFloatZeroFn>(payload, kEmoteDrvSetRotation))
    send(EmotePlayerOf(payload), radians, 0, 0);
}

void AdvanceEmotePlayer(const ImagePayload* payload, float milliseconds) {
  // Converts to frames of 1/60 second: 50 ms become 3 frames.
  if (auto send = PlayerEntry<EmotePlayerFloatFn>(payload, kEmoteDrvProgress))
    send(EmotePlayerOf(payload), static_cast<float>(milliseconds * 0.06));
}

void SetEmoteDriverTarget(void* texture) {
  if (!gEmote.driver) return;
  if (auto send = EmoteEntry<EmoteSetTargetFn>(kEmoteDrvSetTargetTexture))
    send(gEmote.driver, texture);
}

void DrawEmotePlayer(const ImagePayload* payload) {
  if (auto draw = PlayerEntry<EmotePlayerFn>(payload, kEmoteDrvDrawPlayer))
    draw(EmotePlayerOf(payload));
}

void PrepareEmoteDraw(ImagePayload* payload, int32_t width, int32_t height) {
  if (!EmotePlayerOf(payload)) return;
  const EmoteState& state = *payload->emote;
  // Finds the slot that holds this payload's records; kEmoteSlots afterwards means it is not
  // registered.
  int slot = 0;
  while (slot < kEmoteSlots && gEmote.slots[slot] != payload) ++slot;
  // Any change goes out, also back to neutral; an unregistered payload has no record of it.
  const uint32_t colour = state.colour & 0xFFFFFF;
  if (slot == kEmoteSlots || gEmote.sent_colour[slot] != colour) {
    // The colour moves up one byte and the lowest byte is filled: 0x804020 goes out as 0x804020FF.
    if (auto send = EmoteEntry<EmoteSetColorFn>(kEmoteDrvSetColor))
      send(EmotePlayerOf(payload), colour << 8 | 0xFF, 0, 0);
    if (slot < kEmoteSlots) gEmote.sent_colour[slot] = colour;
  }
  // The origin is in hundredths and is halved: 200 gives 1.0.
  const double a = static_cast<double>(state.origin_x) / 100.0 * 0.5;
  const double b = static_cast<double>(state.origin_y) / 100.0 * 0.5;
  SetEmotePosition(payload, static_cast<float>(-a), static_cast<float>(b));
  // A zoom of 10000 is scale 1. The rotation is in hundredths of a degree with its sign turned:
  // 9000 becomes minus half pi.
  SetEmoteScale(payload, static_cast<float>(static_cast<double>(payload->zoom_x) / 10000.0));
  SetEmoteRotation(payload,
                   static_cast<float>(-payload->rotation_z * 3.14159265358979 / 180.0 / 100.0));
  // Moves the layer's place from a top-left corner to the middle of the buffer: with width 640 and
  // origin 0, a subpixel_x of 32000 gives 320 - 320 = 0.
  SetEmoteTransforms(
      static_cast<float>(width), static_cast<float>(height),
      static_cast<float>(static_cast<double>(payload->subpixel_x) / 100.0 - a - width * 0.5),
      static_cast<float>(static_cast<double>(payload->subpixel_y) / 100.0 - b - height * 0.5),
      0.0f);
  if (slot < kEmoteSlots && gEmote.pending_ms[slot] != 0.0f) {
    AdvanceEmotePlayer(payload, gEmote.pending_ms[slot]);
    // Marks the time as taken; otherwise PassEmoteFrameTime would advance the player by it a
    // second time.
    gEmote.pending_ms[slot] = 0.0f;
  }
}

}  // namespace qv
