// The calls between the engine and the E-mote player library, one function type per ordinal. The
// engine takes the entries by ordinal and calls them through these types; our stand-in library
// defines its entries with the same types, so both sides of the boundary agree on every argument.
//
// A player is a 32-bit handle (0: none). Texts are UTF-8 (timeline names) or passed through as
// given (variable names); times are frames of 1/60 second. A byte result counts as true only when
// it is 1.
#pragma once

#include <cstdint>

namespace qv {

// The pixel routine the library runs over a model's pixels while it prepares the data: a span of
// B, G, R, A pixels and its length in bytes.
using EmotePixelRoutine = void (*)(uint8_t* pixels, uint32_t length);

using EmoteCreateDriverFn = void* (*)(void* const* words);  // 2: device, 0, 0
using EmotePrepareDataFn = intptr_t (*)(const void* data, uint32_t size, EmotePixelRoutine routine);
using EmoteDriverFn = intptr_t (*)(void* driver);  // 102
using EmoteCreatePlayerFn = intptr_t (*)(void* driver, const void* data, uint32_t size,
                                         uint32_t* player);              // 119
using EmoteSetTargetFn = intptr_t (*)(void* driver, void* texture);      // 121
using EmotePlayerFn = intptr_t (*)(uint32_t player);                     // 202 205 236 253 256
using EmotePlayerByteFn = intptr_t (*)(uint32_t player, uint8_t value);  // 208 212
using EmotePlayerFloatFn = intptr_t (*)(uint32_t player, float value);   // 214 216 218 254
using EmoteSetCoordFn = intptr_t (*)(uint32_t player, float x, float y, uint32_t, uint32_t);  // 220
using EmoteSetFloatZeroFn = intptr_t (*)(uint32_t player, float value, uint32_t,
                                         uint32_t);  // 222 224
using EmoteSetColorFn = intptr_t (*)(uint32_t player, uint32_t rgba, uint32_t, uint32_t);  // 226
using EmoteCountVariablesFn = uint32_t (*)(uint32_t player);                               // 228
using EmoteVariableLabelFn = const char* (*)(uint32_t player, uint32_t index);             // 229
using EmoteSetVariableFn = intptr_t (*)(uint32_t player, const char* name, float value,
                                        float frames, uint32_t);                             // 233
using EmoteGetVariableFn = float (*)(uint32_t player, const char* name);                     // 234
using EmoteFiveFloatsFn = intptr_t (*)(uint32_t player, float, float, float, float, float);  // 235
using EmoteNameQueryFn = uint8_t (*)(uint32_t player, const char* name);       // 244 246
using EmotePlayerQueryFn = uint8_t (*)(uint32_t player);                       // 252
using EmoteTwoWordQueryFn = uint8_t (*)(uint32_t player, uint32_t, uint32_t);  // 255
using EmotePlayTimelineFn = intptr_t (*)(uint32_t player, const char* name, uint32_t flags);  // 245
using EmoteNameFn = intptr_t (*)(uint32_t player, const char* name);                          // 247
using EmoteBlendRatioFn = intptr_t (*)(uint32_t player, const char* name, float ratio, float frames,
                                       uint32_t, uint8_t);  // 248
using EmoteStopTimedFn = intptr_t (*)(uint32_t player, const char* name, float frames,
                                      uint32_t);  // 251

// The ordinals the engine calls.
enum EmoteOrdinal : int {
  kEmoteDrvCreate = 2,
  kEmoteDrvPrepareData = 3,
  kEmoteDrvDestroy = 102,
  kEmoteDrvCreatePlayer = 119,
  kEmoteDrvSetTargetTexture = 121,
  kEmoteDrvDeletePlayer = 202,
  kEmoteDrvOrdinal205 = 205,
  kEmoteDrvSetOption = 208,
  kEmoteDrvSetSwitch = 212,
  kEmoteDrvSetParam1 = 214,
  kEmoteDrvSetParam3 = 216,
  kEmoteDrvSetParam2 = 218,
  kEmoteDrvSetCoord = 220,
  kEmoteDrvSetScale = 222,
  kEmoteDrvSetRotation = 224,
  kEmoteDrvSetColor = 226,
  kEmoteDrvCountVariables = 228,
  kEmoteDrvGetVariableLabel = 229,
  kEmoteDrvSetVariable = 233,
  kEmoteDrvGetVariable = 234,
  kEmoteDrvOrdinal235 = 235,
  kEmoteDrvOrdinal236 = 236,
  kEmoteDrvOrdinal244 = 244,
  kEmoteDrvPlayTimeline = 245,
  kEmoteDrvIsTimelinePlaying = 246,
  kEmoteDrvStopTimeline = 247,
  kEmoteDrvSetBlendRatio = 248,
  kEmoteDrvStopTimelineTimed = 251,
  kEmoteDrvOrdinal252 = 252,
  kEmoteDrvOrdinal253 = 253,
  kEmoteDrvProgress = 254,
  kEmoteDrvIsAnimating = 255,
  kEmoteDrvDrawPlayer = 256,
};

// The timeline flags of 245.
inline constexpr uint32_t kEmoteTimelineMain = 1;
inline constexpr uint32_t kEmoteTimelineBlend = 3;

}  // namespace qv
