#include "media/emote_controls.h"

#include <algorithm>
#include <cstring>

#include "foundation/memory.h"
#include "foundation/utf8_text.h"
#include "graphics/image_payload.h"
#include "media/emote_binding.h"
#include "media/emote_variable_list.h"

namespace qv {

namespace {

// The payload's player when it has one and the library has the entry: both are needed to send.
template <typename Fn>
Fn Entry(const ImagePayload* payload, int ordinal) {
  if (!payload || !payload->emote_player) return nullptr;
  return EmoteEntry<Fn>(ordinal);
}

float Clamp01(float value) {
  if (!(value >= 0.0f)) return 0.0f;  // NaN too
  return value > 1.0f ? 1.0f : value;
}

// A kept text of the payload (a timeline name or the saved variable list): replaced whole, so
// its length has no limit.
void KeepText(char** field, const std::string& text) {
  FreeMemory(*field);
  *field = static_cast<char*>(AllocZeroed(text.size() + 1));
  if (*field) std::memcpy(*field, text.data(), text.size());
}

void EmptyText(char* field) {
  if (field) field[0] = '\0';
}

bool HasText(const char* field) { return field && field[0]; }

struct ParamChannel {
  float ImagePayload::*field;
  int ordinal;
};
constexpr ParamChannel kParam1{&ImagePayload::emote_param1, kEmoteDrvSetParam1};
constexpr ParamChannel kParam2{&ImagePayload::emote_param2, kEmoteDrvSetParam2};
constexpr ParamChannel kParam3{&ImagePayload::emote_param3, kEmoteDrvSetParam3};

void ApplyParam(const ParamChannel& channel, ImagePayload* payload, float value) {
  if (!payload || !payload->emote_player) return;
  payload->*channel.field = value;
  if (auto send = EmoteEntry<EmotePlayerFloatFn>(channel.ordinal))
    send(payload->emote_player, value);
}

// Calls apply for every slot that holds the payload (none for an unregistered one).
template <typename Apply>
void ForSlotsOf(const ImagePayload* payload, Apply apply) {
  for (ImagePayload* slot : gEmote.slots)
    if (slot && slot == payload) apply(slot);
}

template <typename Apply>
void ForEverySlot(Apply apply) {
  for (ImagePayload* slot : gEmote.slots)
    if (slot) apply(slot);
}

void SetParam(const ParamChannel& channel, ImagePayload* payload, float value) {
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
  if (!payload || !payload->emote_player) return;
  payload->emote_option = option;
  if (auto send = EmoteEntry<EmotePlayerByteFn>(kEmoteDrvSetOption))
    send(payload->emote_player, option);
}

void SetEmoteOption(ImagePayload* payload, uint8_t option) {
  ForSlotsOf(payload, [&](ImagePayload* p) { ApplyEmoteOption(p, option); });
}

void SetEmoteOptionAll(uint8_t option) {
  ForEverySlot([&](ImagePayload* p) { ApplyEmoteOption(p, option); });
}

void PlayEmoteTimeline(ImagePayload* payload, const std::string& name) {
  if (!payload) return;
  // The name may be the kept one itself: copied before the field changes.
  const std::string wanted = name;
  if (HasText(payload->main_timeline)) StopEmoteTimeline(payload, payload->main_timeline);
  KeepText(&payload->main_timeline, wanted);
  if (auto play = Entry<EmotePlayTimelineFn>(payload, kEmoteDrvPlayTimeline))
    play(payload->emote_player, SjisToUtf8(wanted).c_str(), kEmoteTimelineMain);
}

void StopEmoteTimeline(ImagePayload* payload, const std::string& name) {
  if (!payload) return;
  if (auto stop = Entry<EmoteNameFn>(payload, kEmoteDrvStopTimeline))
    stop(payload->emote_player, SjisToUtf8(name).c_str());
  EmptyText(payload->main_timeline);
}

void PlayEmoteBlendTimeline(ImagePayload* payload, const std::string& name, int64_t milliseconds,
                            float ratio) {
  if (!payload) return;
  const std::string wanted = name;
  if (HasText(payload->blend_timeline)) StopEmoteBlendTimeline(payload, payload->blend_timeline, 0);
  KeepText(&payload->blend_timeline, wanted);
  payload->blend_ratio = ratio;
  const std::string utf8 = SjisToUtf8(wanted);
  const float frames = EmoteFrames(milliseconds);
  if (auto play = Entry<EmotePlayTimelineFn>(payload, kEmoteDrvPlayTimeline))
    play(payload->emote_player, utf8.c_str(), kEmoteTimelineBlend);
  if (auto blend = Entry<EmoteBlendRatioFn>(payload, kEmoteDrvSetBlendRatio)) {
    blend(payload->emote_player, utf8.c_str(), 0.0f, frames, 0, 0);
    blend(payload->emote_player, utf8.c_str(), ratio, frames, 0, 0);
  }
}

void StopEmoteBlendTimeline(ImagePayload* payload, const std::string& name, int64_t milliseconds) {
  if (!payload) return;
  if (auto stop = Entry<EmoteStopTimedFn>(payload, kEmoteDrvStopTimelineTimed))
    stop(payload->emote_player, SjisToUtf8(name).c_str(), EmoteFrames(milliseconds), 0);
  EmptyText(payload->blend_timeline);
}

int IsEmoteTimelinePlaying(const ImagePayload* payload, const char* name) {
  auto playing = Entry<EmoteNameQueryFn>(payload, kEmoteDrvIsTimelinePlaying);
  if (!playing) return 0;
  return playing(payload->emote_player, name ? SjisToUtf8(name).c_str() : "") == 1 ? 1 : 0;
}

int QueryEmoteOrdinal244(const ImagePayload* payload, const std::string& name) {
  auto has = Entry<EmoteNameQueryFn>(payload, kEmoteDrvOrdinal244);
  return has && has(payload->emote_player, SjisToUtf8(name).c_str()) == 1 ? 1 : 0;
}

int QueryEmoteOrdinal252(const ImagePayload* payload) {
  auto on = Entry<EmotePlayerQueryFn>(payload, kEmoteDrvOrdinal252);
  return on && on(payload->emote_player) == 1 ? 1 : 0;
}

void SetEmoteVariable(const ImagePayload* payload, const char* name, float value, float frames) {
  if (auto set = Entry<EmoteSetVariableFn>(payload, kEmoteDrvSetVariable))
    set(payload->emote_player, name, value, frames, 0);
}

void ApplyEmoteVariableList(ImagePayload* payload, const char* text) {
  if (!text || !payload || !payload->emote_player) return;
  for (const EmoteVariableValue& v : ParseEmoteVariableList(text))
    SetEmoteVariable(payload, v.name.c_str(), static_cast<float>(v.thousandths / 1000.0), 0.0f);
}

std::string BuildEmoteVariableList(const ImagePayload* payload) {
  std::string list;
  auto count = Entry<EmoteCountVariablesFn>(payload, kEmoteDrvCountVariables);
  auto label = Entry<EmoteVariableLabelFn>(payload, kEmoteDrvGetVariableLabel);
  auto get = Entry<EmoteGetVariableFn>(payload, kEmoteDrvGetVariable);
  if (!count || !label || !get) return list;
  const uint32_t total = count(payload->emote_player);
  for (uint32_t i = 0; i < total; ++i) {
    const char* name = label(payload->emote_player, i);
    if (!name) continue;
    AppendEmoteVariable(&list, name, EmoteThousandths(get(payload->emote_player, name)));
  }
  return list;
}

void SetEmoteSwitch(const ImagePayload* payload, uint8_t on) {
  if (auto send = Entry<EmotePlayerByteFn>(payload, kEmoteDrvSetSwitch))
    send(payload->emote_player, on ? 1 : 0);
}

void CallEmoteOrdinal235(const ImagePayload* payload, const float values[5]) {
  if (auto call = Entry<EmoteFiveFloatsFn>(payload, kEmoteDrvOrdinal235))
    call(payload->emote_player, values[0], values[1], values[2], values[3], values[4]);
}

void CallEmoteOrdinal236(const ImagePayload* payload) {
  if (auto call = Entry<EmotePlayerFn>(payload, kEmoteDrvOrdinal236)) call(payload->emote_player);
}

void CallEmoteOrdinal253(const ImagePayload* payload) {
  if (auto call = Entry<EmotePlayerFn>(payload, kEmoteDrvOrdinal253)) call(payload->emote_player);
}

void SaveEmoteStates() {
  ForEverySlot([](ImagePayload* p) {
    if (!p->emote_player) return;
    KeepText(&p->saved_variables, BuildEmoteVariableList(p));
    if (HasText(p->main_timeline) && !IsEmoteTimelinePlaying(p, p->main_timeline))
      EmptyText(p->main_timeline);
    if (HasText(p->blend_timeline) && !IsEmoteTimelinePlaying(p, p->blend_timeline))
      EmptyText(p->blend_timeline);
  });
}

void RestoreEmoteStates() {
  ForEverySlot([](ImagePayload* p) {
    // The kept list marks a payload not yet restored; it goes with the first replay.
    if (!p->emote_player || !p->saved_variables) return;
    ApplyEmoteVariableList(p, p->saved_variables);
    FreeMemory(p->saved_variables);
    p->saved_variables = nullptr;
    if (HasText(p->main_timeline)) PlayEmoteTimeline(p, p->main_timeline);
    if (HasText(p->blend_timeline)) PlayEmoteBlendTimeline(p, p->blend_timeline, 0, p->blend_ratio);
  });
}

}  // namespace qv
