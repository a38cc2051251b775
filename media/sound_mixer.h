// The mixer side of the sound thread: how a record's volume, pan and speed reach its buffer, how
// folder volumes multiply down the sound tree, how the volume ramps move at every tick, and how
// sounds pause and resume (the script's pause and the focus pause). Everything runs on the sound
// thread under the EngineLock; buffer calls are skipped without a device.
//
// Scales: volume 0..256 (256 full), pan 0..512 (256 centre), speed 0..512 (256 the file's rate).
// A ramp moves volume from `fade_from` toward `fade_target` at `fade_rate` (volume x 1024 per ms).
#pragma once

#include <cstdint>

#include "foundation/object_tree.h"
#include "media/sound_record.h"

namespace qv {

// The device's volume (hundredths of a decibel) for a volume 0..256: 4000 x log10(v / 256).
int32_t VolumeToHundredths(int32_t volume);
// The device's pan for 0..512: 0 full left (-10000), 256 centre, 512 full right.
int32_t PanToHundredths(int32_t pan);
// The playback rate for a speed 0..512: half the rate at 0, one and a half times at 512.
uint32_t SpeedToFrequency(uint32_t rate, int32_t speed);

// The volume heard: own volume (0 when disabled) times each named ancestor's, / 256 per level.
int32_t GetEffectiveVolume(const ObjectNode* node);
// A sound's buffer to volume x its parent's effective volume / 256 (0 while the sound itself is
// disabled); a folder: its subtree.
int ApplySoundVolume(ObjectNode* node, int32_t volume);
// Every node of the list and its subtrees to its own effective volume.
void ApplyVolumeTree(ObjectNode* first);
void SetBufferVolume(ObjectNode* node, int32_t volume);
void SetBufferPan(SoundRecord* record, int32_t pan);
void SetSoundSpeed(SoundRecord* record, int32_t speed);
// The level of a sound that is stopping or whose ramp has not begun: volume 2 under its parent.
void SetQuietLevel(ObjectNode* node);
// A sound's buffer to volume 0; a folder's subtree to its effective volumes.
void SilenceSoundNode(ObjectNode* node);

// The ramp walk of one tick. Returns 0.
int UpdateSoundFades(ObjectNode* first);

// Flag 1 pauses, 0 resumes. 0 or a sound error code.
int PauseSoundTree(ObjectNode* first, int flag);
int PauseSoundSubtree(ObjectNode* node, int flag);
int PauseSound(ObjectNode* node, int flag);
int PauseSoundBuffer(ObjectNode* node);
int ResumeSound(ObjectNode* node);
bool IsSoundEnabledInChain(const ObjectNode* node);
bool IsPausedInChain(const ObjectNode* node);

// A level meter at the play cursor: the magnitude of the frame's left (first) or right (second,
// or the only one of mono) sample; -1 without a buffer, for formats other than 8 or 16-bit mono or
// stereo, or when the buffer cannot be read. Called by the info command under the EngineLock.
int32_t SoundLevelLeft(SoundRecord* record);
int32_t SoundLevelRight(SoundRecord* record);

// The record of a node (null when none).
inline SoundRecord* SoundRecordOf(const ObjectNode* node) {
  return node ? static_cast<SoundRecord*>(node->payload) : nullptr;
}
// The parent that counts for volumes and pauses: none for the tree's root (it has no name).
inline const ObjectNode* NamedParent(const ObjectNode* node) {
  const ObjectNode* parent = node ? node->parent : nullptr;
  return parent && parent->name && parent->name_length > 0 ? parent : nullptr;
}

}  // namespace qv
