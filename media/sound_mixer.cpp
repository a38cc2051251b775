/*
 * Converts the engine's volume, pan and speed into device units and moves ramps and pauses along
 * the sound tree. A sound's volume is scaled by its named parents before it reaches the buffer, so
 * a change to a folder is applied by walking the sounds below it. UpdateSoundFades advances the
 * ramps and ends them in state 3 or 0. A pause releases the device buffer and keeps the byte
 * position in the record, from which a resume reopens the source.
 */
#include "media/sound_mixer.h"

#include <cmath>

#include "foundation/engine_state.h"
#include "media/sound_device.h"
#include "media/sound_stream.h"
#include "media/sound_system.h"

namespace qv {

namespace {

// 4000 x log10(part / 256) truncated toward zero, limited to the device's -10000..0.
int32_t LogLevel(int32_t part) {
  if (part <= 0) return -10000;
  // 256 gives 0, 128 gives -1204 and 1 gives -9632.
  const int32_t level = static_cast<int32_t>(4000.0 * std::log10(part / 256.0));
  return level < -10000 ? -10000 : level > 0 ? 0 : level;
}

int32_t ParentVolume(const ObjectNode* node) {
  const ObjectNode* parent = NamedParent(node);
  return parent ? GetEffectiveVolume(parent) : 256;
}

// Restarts a record's buffer at its kept play position after a pause released it.
int RestartPausedBuffer(ObjectNode* node, SoundRecord* record) {
  record->half_flag = 1;
  // The kept byte count becomes the new start: 441000 bytes at 176400 a second are 2500 ms.
  record->start_ms =
      record->bytes_per_second
          ? static_cast<int32_t>(record->bytes_played * 1000 / record->bytes_per_second)
          : 0;
  record->bytes_played = 0;
  record->last_play_cursor = 0;
  record->carry_length = 0;
  record->pending_silence = 0;
  // Put back after OpenSoundSource so that reopening cannot change it.
  const int32_t loop_end = record->loop_end_ms;
  if (int code = OpenSoundSource(record); code < 0) return code;
  record->loop_end_ms = loop_end;
  if (int code = PrimeSoundStream(record); code < 0) return code;
  ApplySoundVolume(node, record->fade_target);
  SetBufferPan(record, record->pan);
  SetSoundSpeed(record, record->speed);
  if (!record->sound_buffer) return -430;
  if (!DeviceBufferPlay(record->sound_buffer)) return -440;
  // Cleared last: after a failure above, the record still counts as paused and ResumeSound can be
  // tried again.
  record->pause_time = 0;
  return 0;
}

}  // namespace

namespace {

int32_t SoundLevel(SoundRecord* record, bool right) {
  const SoundPcmFormat& f = record->format;
  if (!record->sound_buffer || (f.channels != 1 && f.channels != 2) ||
      (f.bits != 8 && f.bits != 16))
    return -1;
  uint32_t play = 0, write = 0;
  uint8_t frame[4] = {};
  const uint32_t frame_bytes = f.bits / 8u * f.channels;
  if (!DeviceBufferPosition(record->sound_buffer, &play, &write) ||
      !DeviceBufferRead(record->sound_buffer, play, frame, frame_bytes))
    return -1;
  const uint32_t sample = right && f.channels == 2 ? 1 : 0;
  int32_t value = 0;
  if (f.bits == 16) {
    value = static_cast<int16_t>(frame[sample * 2] | (frame[sample * 2 + 1] << 8));
  } else {
    // 8-bit samples are unsigned around 128, so 28 becomes -100 and the level 100.
    value = frame[sample] - 128;
  }
  return static_cast<int16_t>(value < 0 ? -value : value);
}

}  // namespace

int32_t SoundLevelLeft(SoundRecord* record) { return SoundLevel(record, false); }
int32_t SoundLevelRight(SoundRecord* record) { return SoundLevel(record, true); }

int32_t VolumeToHundredths(int32_t volume) { return LogLevel(volume); }

// Below 256 the result is negative, towards the left; above it the mirrored level is positive. 128
// gives -1204 and 384 gives 1204, while a value out of range counts as the centre.
int32_t PanToHundredths(int32_t pan) {
  if (pan < 0 || pan > 512) pan = 256;
  if (pan >= 257) return -LogLevel(512 - pan);
  return LogLevel(pan);
}

uint32_t SpeedToFrequency(uint32_t rate, int32_t speed) {
  if (speed < 0 || speed > 512) speed = 256;
  // Signed 64 bits, because speed - 256 may be negative. A rate of 44100 becomes 22050 at speed 0
  // and 66150 at 512.
  const int64_t r = rate;
  return static_cast<uint32_t>(r + (speed - 256) * (r / 2) / 256);
}

// Volumes multiply up the chain: 128 under a folder at 128 gives 64. A disabled node counts as 0
// and silences what is below it.
int32_t GetEffectiveVolume(const ObjectNode* node) {
  const SoundRecord* record = SoundRecordOf(node);
  if (!record) return 0;
  const int32_t own = record->enabled == 1 ? record->volume : 0;
  const ObjectNode* parent = NamedParent(node);
  return parent ? own * GetEffectiveVolume(parent) / 256 : own;
}

void SetBufferVolume(ObjectNode* node, int32_t volume) {
  SoundRecord* record = SoundRecordOf(node);
  if (record && record->sound_buffer) DeviceBufferSetVolume(record->sound_buffer, LogLevel(volume));
}

void SetBufferPan(SoundRecord* record, int32_t pan) {
  if (record->sound_buffer) DeviceBufferSetPan(record->sound_buffer, PanToHundredths(pan));
}

void SetSoundSpeed(SoundRecord* record, int32_t speed) {
  if (record->sound_buffer)
    DeviceBufferSetFrequency(record->sound_buffer, SpeedToFrequency(record->format.rate, speed));
}

// For a folder the given volume is not used; the sounds below are worked out anew from their
// records.
int ApplySoundVolume(ObjectNode* node, int32_t volume) {
  if (!SoundDeviceOpen()) return 0;
  if (node->kind == kNodeFolder) {
    ApplyVolumeTree(node->first_child);
  } else {
    // A sound disabled on its own falls silent too, not only one below a disabled folder.
    const SoundRecord* record = SoundRecordOf(node);
    const int32_t own = record && record->enabled == 1 ? volume : 0;
    SetBufferVolume(node, own * ParentVolume(node) / 256);
  }
  return 1;
}

void ApplyVolumeTree(ObjectNode* first) {
  for (ObjectNode* node = first; node; node = node->next_sibling) {
    if (node->kind == kNodeFolder) {
      ApplyVolumeTree(node->first_child);
    } else {
      SetBufferVolume(node, GetEffectiveVolume(node));
    }
  }
}

// Under full parents 2 gives a level of -8428, nearly silent but above the -10000 that
// SilenceSoundNode sets on a sound.
void SetQuietLevel(ObjectNode* node) {
  if (node->kind == kNodeFolder) {
    ApplyVolumeTree(node->first_child);
  } else {
    SetBufferVolume(node, 2 * ParentVolume(node) / 256);
  }
}

void SilenceSoundNode(ObjectNode* node) {
  if (!SoundDeviceOpen()) return;
  if (node->kind == kNodeFolder) {
    ApplyVolumeTree(node->first_child);
  } else {
    SetBufferVolume(node, 0);
  }
}

int UpdateSoundFades(ObjectNode* first) {
  return WalkSoundNodes(first, [](ObjectNode* node) {
    SoundRecord* record = SoundRecordOf(node);
    if (!record || (record->state != 2 && record->state != 4)) return 0;
    const uint32_t now = SoundNow();
    if (record->paused || gSoundSystem.paused_by_focus) {
      // The ramp stands still while paused. A sound paused before its buffer ever played has no
      // pause time; its ramp simply waits.
      if (record->pause_time != 0) {
        // A ramp begun at 1000 and paused at 1300 has its start moved to 1200 by a tick at 1500,
        // so the elapsed time stays 300. pause_time moves along so that the next tick adds only
        // what came since.
        record->fade_start += now - record->pause_time;
        record->pause_time = now;
      }
      return 0;
    }
    const int32_t elapsed = static_cast<int32_t>(now - record->fade_start);
    if (record->state == 2 && elapsed < 0) {
      SetQuietLevel(node);
    } else {
      // 64 bits: a long ramp's elapsed time times its rate overflows 32.
      int64_t v = record->fade_from + int64_t{elapsed} * record->fade_rate / 1024;
      // The test follows the ramp's direction, and an overshoot is cut to the target: from 0
      // towards 256, rate 524 gives 307 after 600 ms, which becomes 256.
      if ((record->fade_rate < 0 && v <= record->fade_target) ||
          (record->fade_rate >= 0 && v >= record->fade_target)) {
        v = record->fade_target;
        record->fade_reached = now ? now : 1;
      }
      ApplySoundVolume(node, static_cast<int32_t>(v));
      record->volume = static_cast<int32_t>(v);
    }
    if (record->fade_reached != 0) {
      record->fade_reached = 0;
      if (record->state == 2) {
        record->state = 3;
      } else {
        // A finished fade-out leaves full volume behind, so a replay ramps up to 256 and not to
        // the 0 just reached.
        record->volume = 256;
        record->fade_from = 0;
        record->fade_target = 256;
        record->fade_base = 256;
        record->state = 0;
        UnloadSound(record);
      }
    }
    return 0;
  });
}

bool IsSoundEnabledInChain(const ObjectNode* node) {
  for (; node; node = NamedParent(node)) {
    const SoundRecord* record = SoundRecordOf(node);
    if (record && record->enabled != 1) return false;
  }
  return true;
}

bool IsPausedInChain(const ObjectNode* node) {
  for (; node; node = NamedParent(node)) {
    const SoundRecord* record = SoundRecordOf(node);
    if (record && record->paused) return true;
  }
  return false;
}

int PauseSoundTree(ObjectNode* first, int flag) {
  for (ObjectNode* node = first; node; node = node->next_sibling) {
    if (int code = PauseSoundSubtree(node, flag); code < 0) return code;
  }
  return 0;
}

int PauseSoundSubtree(ObjectNode* node, int flag) {
  if (int code = PauseSound(node, flag); code < 0) return code;
  return node->kind == kNodeFolder ? PauseSoundTree(node->first_child, flag) : 0;
}

int PauseSound(ObjectNode* node, int flag) {
  // Any flag other than 1 asks for a resume, which a disabled or paused node higher up holds back.
  // A child with its own pause flag stays paused when its folder resumes.
  if (flag == 1) return PauseSoundBuffer(node);
  if (IsSoundEnabledInChain(node) && !IsPausedInChain(node)) return ResumeSound(node);
  return 0;
}

int PauseSoundBuffer(ObjectNode* node) {
  SoundRecord* record = SoundRecordOf(node);
  // A pause_time already set means the buffer has been released, so a second pause does nothing.
  if (!record || record->state < 2 || record->state > 4 || record->pause_time != 0) return 0;
  if (StopRequested()) {
    SetQuietLevel(node);
    record->state = 0;
    return 0;
  }
  if (!record->sound_buffer) return -410;
  uint32_t play = 0, write = 0;
  if (!DeviceBufferPosition(record->sound_buffer, &play, &write)) return -420;
  int64_t moved = int64_t{play} - record->last_play_cursor;
  // The cursor wrapped: from 7000 to 1000 in a buffer of 8000 is 2000 bytes. This holds for moves
  // shorter than one buffer.
  if (moved < 0) moved += record->buffer_size;
  record->bytes_played += moved;
  record->last_play_cursor = play;
  ReleaseSoundBuffers(record);
  const uint32_t now = SoundNow();
  record->pause_time = now ? now : 1;  // 0 means not paused
  return 0;
}

int ResumeSound(ObjectNode* node) {
  SoundRecord* record = SoundRecordOf(node);
  if (!record || record->state < 2 || record->state > 4 || record->pause_time == 0) return 0;
  return RestartPausedBuffer(node, record);
}

}  // namespace qv
