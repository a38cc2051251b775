// The executors of the sound commands: each turns one ring entry into changes of a SoundRecord
// and its buffer. They run on the sound thread inside the tick, under the EngineLock, read node,
// name and parameter from the ring at their index, and answer as SoundExecutor says.
//
// States: 0 idle, 1 loaded, 2 ramping, 3 playing, 4 fading out to stop. An open or a play that
// first has to stop what is playing answers "not finished" once, so the next tick does the rest.
#pragma once

#include <cstdint>

namespace qv {

int SoundOpOpen(uint32_t index);
int SoundOpPlay(uint32_t index);
int SoundOpPause(uint32_t index);
int SoundOpFadeOut(uint32_t index);
int SoundOpSetVolume(uint32_t index);
int SoundOpSetFadeTarget(uint32_t index);
int SoundOpSetRepeat(uint32_t index);
int SoundOpSetLoopEnd(uint32_t index);
int SoundOpSetStartPos(uint32_t index);
int SoundOpSetLoopStart(uint32_t index);
int SoundOpSetPan(uint32_t index);
int SoundOpSetSpeed(uint32_t index);
int SoundOpHasNode(uint32_t index);
int SoundOpStop(uint32_t index);
int SoundOpApplyVolume(uint32_t index);

// Fills gSoundSystem.executors: every code its executor, code 0 none.
void FillSoundExecutorTable();

}  // namespace qv
