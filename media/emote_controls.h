// What the engine tells an E-mote player and asks of it once it exists: the three parameters and
// the option byte, main and blend timelines, player variables, the state that outlives a Direct3D
// device reset, and the per-draw placement.
//
// The payload keeps every value the engine sends that the library would lose with the player at
// a reset (parameters, option, timeline names, blend ratio, variables), so the player made again
// from the same file gets them back. Every sending routine does nothing for a payload without a
// player or for an entry the library lacks; timeline names go out in UTF-8, variable names as
// they are.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

struct ImagePayload;

// Parameters clamped to 0..1, applied to every slot that holds the payload (ordinals 214, 218,
// 216); the Apply forms store and send without clamping or slot lookup.
void SetEmoteParam1(ImagePayload* payload, float value);
void SetEmoteParam2(ImagePayload* payload, float value);
void SetEmoteParam3(ImagePayload* payload, float value);
void ApplyEmoteParam1(ImagePayload* payload, float value);
void ApplyEmoteParam2(ImagePayload* payload, float value);
void ApplyEmoteParam3(ImagePayload* payload, float value);
// The same for every registered player.
void SetEmoteParam1All(float value);
void SetEmoteParam2All(float value);
void SetEmoteParam3All(float value);
// The option byte (208): to the slots of this payload, or to every registered player.
void SetEmoteOption(ImagePayload* payload, uint8_t option);
void ApplyEmoteOption(ImagePayload* payload, uint8_t option);
void SetEmoteOptionAll(uint8_t option);

// Timelines; names are Shift-JIS as scripts give them.
void PlayEmoteTimeline(ImagePayload* payload, const std::string& name);
void StopEmoteTimeline(ImagePayload* payload, const std::string& name);
void PlayEmoteBlendTimeline(ImagePayload* payload, const std::string& name, int64_t milliseconds,
                            float ratio);
void StopEmoteBlendTimeline(ImagePayload* payload, const std::string& name, int64_t milliseconds);
// 1 when the named timeline (any, for null) plays, else 0.
int IsEmoteTimelinePlaying(const ImagePayload* payload, const char* name);
// 1 when the player has the named timeline, else 0.
int QueryEmoteOrdinal244(const ImagePayload* payload, const std::string& name);
// 1 when the player's switch is on, else 0.
int QueryEmoteOrdinal252(const ImagePayload* payload);

// Player variables: the list text of emote_variable_list.h. A variable is set over `frames`.
void SetEmoteVariable(const ImagePayload* payload, const char* name, float value, float frames);
void ApplyEmoteVariableList(ImagePayload* payload, const char* text);
std::string BuildEmoteVariableList(const ImagePayload* payload);

// The further player calls scripts reach.
void SetEmoteSwitch(const ImagePayload* payload, uint8_t on);
void CallEmoteOrdinal235(const ImagePayload* payload, const float values[5]);
void CallEmoteOrdinal236(const ImagePayload* payload);
void CallEmoteOrdinal253(const ImagePayload* payload);

// Around a device reset: before it every registered player's variables and playing timelines are
// kept in its payload; after the players were made again from their files, each payload that has
// kept state gets it back once (a second call finds nothing left to replay).
void SaveEmoteStates();
void RestoreEmoteStates();

// Milliseconds as the library's frames of 1/60 second.
inline float EmoteFrames(int64_t milliseconds) {
  return static_cast<float>(static_cast<double>(milliseconds) * 0.06);
}

}  // namespace qv
