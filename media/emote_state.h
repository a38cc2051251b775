// The E-mote state of a picture: the library's player that draws its character, the controls last
// sent to it, what a device reset keeps to replay (the variable list and the two timelines), and
// the look a script gives the picture (its origin, saturation and colour), which every copy of
// the picture takes along. A picture gets the state the first time any of it is set, so one that
// never shows a character carries only a null pointer; a picture without state reads the defaults.
#pragma once

#include <cstdint>

#include "graphics/image_payload.h"

namespace qv {

struct EmoteState {
  uint32_t player;  // the library's handle, 0 = none
  float param1;     // the three parameters and the option last set (1.0 and 1 by default)
  float param2;
  float param3;
  uint8_t option;
  char* saved_variables;  // the variable list kept over a device reset, or null
  char* main_timeline;    // the timelines playing, kept to replay after a reset (or null)
  char* blend_timeline;
  float blend_ratio;
  // The look, in the units the picture command gives: the origin in hundredths of a pixel, the
  // saturation 0..256 (128 neutral) applied to the character's pixels when it is loaded, and the
  // colour 0xRRGGBB (0x808080 neutral) the player draws with.
  int64_t origin_x;
  int64_t origin_y;
  uint32_t saturation;
  uint32_t colour;
};

// What a picture without state reads: no player, the neutral look and controls.
extern const EmoteState kDefaultEmoteState;

// The picture's state, or null when it has none (or no picture).
inline EmoteState* EmoteOf(const ImagePayload* picture) {
  return picture ? picture->emote : nullptr;
}

// The picture's state, or the defaults when it has none.
inline const EmoteState& EmoteStateOf(const ImagePayload* picture) {
  const EmoteState* state = EmoteOf(picture);
  return state ? *state : kDefaultEmoteState;
}

// The picture's player, 0 when it has none.
inline uint32_t EmotePlayerOf(const ImagePayload* picture) { return EmoteStateOf(picture).player; }

// The picture's state, made with the defaults on first need. Null after reporting 100010.
EmoteState* MakeEmoteState(ImagePayload* picture);

// The hooks through which pictures let go of their E-mote state and copies take its look.
void InstallMediaHooks();

}  // namespace qv
