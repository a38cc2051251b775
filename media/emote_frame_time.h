// The time that passes between frames, for the E-mote players. The frame's pacing measures it; a
// character's drawing passes what has gathered in its slot to its player, so that its timelines
// and variables move with the clock.
#pragma once

#include <cstdint>

namespace qv {

// A stall longer than this (10 s) counts as one frame of 1/60 s.
inline constexpr float kEmoteLongestFrameMs = 10000.0f;
inline constexpr float kEmoteStalledFrameMs = 16.666f;

// Once a frame, while it is paced, with the milliseconds since the frame's reference time: every
// player is first advanced by the time no drawing took yet, then the new time waits in each slot
// for the character's next drawing. Nothing without the E-mote library.
void PassEmoteFrameTime(uint32_t elapsed_ms);

}  // namespace qv
