/*
 * Sends script-level settings to players and keeps a copy in the payload's EmoteState. A setter
 * first stores the value and then sends it through the bound entry, so the copy is there even when
 * the library lacks that entry. Around a device reset SaveEmoteStates reads variables and running
 * timelines out of the live players, and RestoreEmoteStates replays them through the same play and
 * set routines. Saving therefore has to happen while the old players exist, and restoring after
 * new handles are in the states.
 */
#include "media/emote_controls.h"

#include <algorithm>
#include <cstring>

#include "foundation/memory.h"
#include "foundation/utf8_text.h"
#include "graphics/image_payload.h"
#include "media/emote_binding.h"
#include "media/emote_state.h"
#include "media/emote_variable_list.h"

namespace qv {

namespace {

// The payload's player when it has one and the library has the entry: both are needed to send.
template <typename Fn>
Fn Entry(const ImagePayload* payload, int ordinal) {
  if (!EmotePlayerOf(payload)) return nullptr;
  return EmoteEntry<Fn>(ordinal);
}

float Clamp01(float value) {
  // The negated test is true for NaN, which a plain value < 0 would let through. So -0.2 gives 0,
  // 0.4 stays and 1.5 gives 1.
  if (!(value >= 0.0f)) return 0.0f;  // NaN too
  return value > 1.0f ? 1.0f : value;
}

// A kept text of the payload (a timeline name or the saved variable list): replaced whole, so
// its length has no limit.
void KeepText(char** field, const std::string& text) {
  // The old text is freed before the new one is copied, so text must not share its memory; a
  // std::string built from the field is already a separate copy. If the allocation fails the field
  // is left null, which HasText reads as no text.
  FreeMemory(*field);
  *field = static_cast<char*>(AllocZeroed(text.size() + 1));
  if (*field) std::memcpy(*field, text.data(), text.size());
}

// Keeps the allocation and only shortens the text to nothing, so the pointer stays valid for
// KeepText to free.
void EmptyText(char* field) {
  if (field) field[0] = '\0';
}

bool HasText(const char* field) { return field && field[0]; }

// Ties a stored field to the ordinal that sends it, so ApplyParam, SetParam and SetParamAll serve
// all three parameters. The two members must belong together, or a value would be kept under one
// parameter and sent as another.
struct ParamChannel {
  float EmoteState::*field;
  int ordinal;
};
constexpr ParamChannel kParam1{&EmoteState::param1, kEmoteDrvSetParam1};
constexpr ParamChannel kParam2{&EmoteState::param2, kEmoteDrvSetParam2};
constexpr ParamChannel kParam3{&EmoteState::param3, kEmoteDrvSetParam3};

// Without a player nothing is stored either. With one, the field is written before the entry is
// looked up, so a missing entry loses only the sending.
void ApplyParam(const ParamChannel& channel, ImagePayload* payload, float value) {
  if (!EmotePlayerOf(payload)) return;
  payload->emote->*channel.field = value;
  if (auto send = EmoteEntry<EmotePlayerFloatFn>(channel.ordinal))
    send(payload->emote->player, value);
}

// Calls apply for every slot that holds the payload (none for an unregistered one).
template <typename Apply>
void ForSlotsOf(const ImagePayload* payload, Apply apply) {
  // The null test keeps a null payload from matching the empty slots.
  for (ImagePayload* slot : gEmote.slots)
    if (slot && slot == payload) apply(slot);
}

template <typename Apply>
void ForEverySlot(Apply apply) {
  for (ImagePayload* slot : gEmote.slots)
    if (slot) apply(slot);
}

void SetParam(const ParamChannel& channel, ImagePayload* payload, float value) {
  // Clamped once before the slots are walked, so the stored and the sent value are the same.
  value = Clamp01(value);
  ForSlotsOf(payload, [&](ImagePayload* p) { ApplyParam(channel, p, value); });
}

void SetParamAll(const ParamChannel& channel, float value) {
  value = Clamp01(value);
  ForEverySlot([&](ImagePayload* p) { ApplyParam(channel, p, value); });
}

}  // namespace

void ApplyEmoteParam1(ImagePayload* payload, float value) { ApplyParam(kParam1, payload, value); }
void ApplyEmoteParam2(ImagePayload* payload, float value) { ApplyParam(kParam2, payload, value); }
void ApplyEmoteParam3(ImagePayload* payload, float value) { ApplyParam(kParam3, payload, value); }
void SetEmoteParam1(ImagePayload* payload, float value) { SetParam(kParam1, payload, value); }
void SetEmoteParam2(ImagePayload* payload, float value) { SetParam(kParam2, payload, value); }
void SetEmoteParam3(ImagePayload* payload, float value) { SetParam(kParam3, payload, value); }
void SetEmoteParam1All(float value) { SetParamAll(kParam1, value); }
void SetEmoteParam2All(float value) { SetParamAll(kParam2, value); }
void SetEmoteParam3All(float value) { SetParamAll(kParam3, value); }

void ApplyEmoteOption(ImagePayload* payload, uint8_t option) {
  if (!EmotePlayerOf(payload)) return;
  // The byte is kept and sent as given, with no range check.
  payload->emote->option = option;
  if (auto send = EmoteEntry<EmotePlayerByteFn>(kEmoteDrvSetOption))
    send(payload->emote->player, option);
}

void SetEmoteOption(ImagePayload* payload, uint8_t option) {
  ForSlotsOf(payload, [&](ImagePayload* p) { ApplyEmoteOption(p, option); });
}

void SetEmoteOptionAll(uint8_t option) {
  ForEverySlot([&](ImagePayload* p) { ApplyEmoteOption(p, option); });
}

void PlayEmoteTimeline(ImagePayload* payload, const std::string& name) {
  // The state is made when missing, so a name can be kept for a payload that has no player yet;
  // only the sending below needs the player.
  EmoteState* state = payload ? MakeEmoteState(payload) : nullptr;
  if (!state) return;
  // The name may be the kept one itself: copied before the field changes.
  const std::string wanted = name;
  // The stop has to come before KeepText: it empties the kept name, and run afterwards it would
  // wipe the new one.
  if (HasText(state->main_timeline)) StopEmoteTimeline(payload, state->main_timeline);
  KeepText(&state->main_timeline, wanted);
  if (auto play = Entry<EmotePlayTimelineFn>(payload, kEmoteDrvPlayTimeline))
    play(state->player, SjisToUtf8(wanted).c_str(), kEmoteTimelineMain);
}

void StopEmoteTimeline(ImagePayload* payload, const std::string& name) {
  EmoteState* state = EmoteOf(payload);
  if (!state) return;
  if (auto stop = Entry<EmoteNameFn>(payload, kEmoteDrvStopTimeline))
    stop(state->player, SjisToUtf8(name).c_str());
  // Emptied even when no stop could be sent, so RestoreEmoteStates does not start the timeline
  // again.
  EmptyText(state->main_timeline);
}

void PlayEmoteBlendTimeline(ImagePayload* payload, const std::string& name, int64_t milliseconds,
                            float ratio) {
  EmoteState* state = payload ? MakeEmoteState(payload) : nullptr;
  if (!state) return;
  const std::string wanted = name;
  // The previous blend timeline is stopped over 0 frames, and before KeepText, since the stop
  // empties the kept name.
  if (HasText(state->blend_timeline)) StopEmoteBlendTimeline(payload, state->blend_timeline, 0);
  KeepText(&state->blend_timeline, wanted);
  // Kept beside the name because RestoreEmoteStates needs both to replay the blend.
  state->blend_ratio = ratio;
  const std::string utf8 = SjisToUtf8(wanted);
  const float frames = EmoteFrames(milliseconds);
  if (auto play = Entry<EmotePlayTimelineFn>(payload, kEmoteDrvPlayTimeline))
    play(EmotePlayerOf(payload), utf8.c_str(), kEmoteTimelineBlend);
  if (auto blend = Entry<EmoteBlendRatioFn>(payload, kEmoteDrvSetBlendRatio)) {
    // The timeline is started first, then gets ratio 0 and after it the wanted ratio, both with
    // the same frame count. For 500 ms that count is 500 * 0.06 = 30.
    blend(EmotePlayerOf(payload), utf8.c_str(), 0.0f, frames, 0, 0);
    blend(EmotePlayerOf(payload), utf8.c_str(), ratio, frames, 0, 0);
  }
}

void StopEmoteBlendTimeline(ImagePayload* payload, const std::string& name, int64_t milliseconds) {
  EmoteState* state = EmoteOf(payload);
  if (!state) return;
  if (auto stop = Entry<EmoteStopTimedFn>(payload, kEmoteDrvStopTimelineTimed))
    stop(state->player, SjisToUtf8(name).c_str(), EmoteFrames(milliseconds), 0);
  EmptyText(state->blend_timeline);
}

int IsEmoteTimelinePlaying(const ImagePayload* payload, const char* name) {
  auto playing = Entry<EmoteNameQueryFn>(payload, kEmoteDrvIsTimelinePlaying);
  if (!playing) return 0;
  // The converted text is a temporary that lives until the call returns, so its c_str() is good
  // for the library to read. Only a result of exactly 1 counts as playing.
  return playing(EmotePlayerOf(payload), name ? SjisToUtf8(name).c_str() : "") == 1 ? 1 : 0;
}

int QueryEmoteOrdinal244(const ImagePayload* payload, const std::string& name) {
  auto has = Entry<EmoteNameQueryFn>(payload, kEmoteDrvOrdinal244);
  return has && has(EmotePlayerOf(payload), SjisToUtf8(name).c_str()) == 1 ? 1 : 0;
}

int QueryEmoteOrdinal252(const ImagePayload* payload) {
  auto on = Entry<EmotePlayerQueryFn>(payload, kEmoteDrvOrdinal252);
  return on && on(EmotePlayerOf(payload)) == 1 ? 1 : 0;
}

void SetEmoteVariable(const ImagePayload* payload, const char* name, float value, float frames) {
  if (auto set = Entry<EmoteSetVariableFn>(payload, kEmoteDrvSetVariable))
    set(EmotePlayerOf(payload), name, value, frames, 0);
}

void ApplyEmoteVariableList(ImagePayload* payload, const char* text) {
  if (!text || !EmotePlayerOf(payload)) return;
  // Values are held as whole thousandths: 1500 is sent as 1.5. The 0 frames ask for no transition
  // time.
  for (const EmoteVariableValue& v : ParseEmoteVariableList(text))
    SetEmoteVariable(payload, v.name.c_str(), static_cast<float>(v.thousandths / 1000.0), 0.0f);
}

std::string BuildEmoteVariableList(const ImagePayload* payload) {
  std::string list;
  auto count = Entry<EmoteCountVariablesFn>(payload, kEmoteDrvCountVariables);
  auto label = Entry<EmoteVariableLabelFn>(payload, kEmoteDrvGetVariableLabel);
  auto get = Entry<EmoteGetVariableFn>(payload, kEmoteDrvGetVariable);
  // All three entries are needed to read a variable; if one is missing or there is no player, the
  // list comes back empty.
  if (!count || !label || !get) return list;
  const uint32_t total = count(EmotePlayerOf(payload));
  for (uint32_t i = 0; i < total; ++i) {
    const char* name = label(EmotePlayerOf(payload), i);
    if (!name) continue;
    // The label names the variable to read, and its value is rounded into the thousandths that
    // ApplyEmoteVariableList divides again.
    AppendEmoteVariable(&list, name, EmoteThousandths(get(EmotePlayerOf(payload), name)));
  }
  return list;
}

void SetEmoteSwitch(const ImagePayload* payload, uint8_t on) {
  // Any nonzero byte goes out as 1, so 2 and 255 mean the same.
  if (auto send = Entry<EmotePlayerByteFn>(payload, kEmoteDrvSetSwitch))
    send(EmotePlayerOf(payload), on ? 1 : 0);
}

void CallEmoteOrdinal235(const ImagePayload* payload, const float values[5]) {
  if (auto call = Entry<EmoteFiveFloatsFn>(payload, kEmoteDrvOrdinal235))
    call(EmotePlayerOf(payload), values[0], values[1], values[2], values[3], values[4]);
}

void CallEmoteOrdinal236(const ImagePayload* payload) {
  if (auto call = Entry<EmotePlayerFn>(payload, kEmoteDrvOrdinal236)) call(EmotePlayerOf(payload));
}

void CallEmoteOrdinal253(const ImagePayload* payload) {
  if (auto call = Entry<EmotePlayerFn>(payload, kEmoteDrvOrdinal253)) call(EmotePlayerOf(payload));
}

void SaveEmoteStates() {
  ForEverySlot([](ImagePayload* p) {
    if (!EmotePlayerOf(p)) return;
    EmoteState* state = p->emote;
    // Even an empty list is stored as an allocated empty text. That matters, because
    // RestoreEmoteStates takes a non-null pointer, not its content, as the sign that something is
    // to be replayed.
    KeepText(&state->saved_variables, BuildEmoteVariableList(p));
    // A timeline that has ended by itself still has its name here; emptying it keeps the restore
    // from playing it again. If the library cannot be asked, the answer is 0 and the name goes
    // too.
    if (HasText(state->main_timeline) && !IsEmoteTimelinePlaying(p, state->main_timeline))
      EmptyText(state->main_timeline);
    if (HasText(state->blend_timeline) && !IsEmoteTimelinePlaying(p, state->blend_timeline))
      EmptyText(state->blend_timeline);
  });
}

void RestoreEmoteStates() {
  ForEverySlot([](ImagePayload* p) {
    // The kept list marks a payload not yet restored; it goes with the first replay.
    EmoteState* state = EmoteOf(p);
    // A payload whose player is not made yet keeps its list, so a later call can still restore it.
    if (!state || !state->player || !state->saved_variables) return;
    // Variables go first, then the main timeline, then the blend timeline on top.
    ApplyEmoteVariableList(p, state->saved_variables);
    FreeMemory(state->saved_variables);
    state->saved_variables = nullptr;
    if (HasText(state->main_timeline)) PlayEmoteTimeline(p, state->main_timeline);
    // With 0 ms the blend gets its kept ratio over 0 frames instead of fading in again.
    if (HasText(state->blend_timeline))
      PlayEmoteBlendTimeline(p, state->blend_timeline, 0, state->blend_ratio);
  });
}

}  // namespace qv
