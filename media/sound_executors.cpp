/*
 * Carries out the queued sound commands. Each executor finds its node and parameter through the
 * ring index, changes the record or its device buffer, and returns 1 when done, 0 to be run again
 * or a negative error code. A play or a fade-out sets up a ramp's start, rate and target;
 * UpdateSoundFades in the mixer then moves the volume and changes the state on arrival.
 * FillSoundExecutorTable ties the executors to their command codes.
 */
#include "media/sound_executors.h"

#include <algorithm>
#include <cstring>

#include "media/sound_device.h"
#include "media/sound_mixer.h"
#include "media/sound_stream.h"
#include "media/sound_system.h"

namespace qv {

namespace {

constexpr int kFinished = 1;
constexpr int kNotFinished = 0;

ObjectNode* EntryNode(uint32_t index) { return gSoundSystem.ring->node[index]; }
int32_t EntryParameter(uint32_t index) { return gSoundSystem.ring->parameter[index]; }
SoundRecord* EntryRecord(uint32_t index) { return SoundRecordOf(EntryNode(index)); }

// A ramp's rate: the volume difference x 1024 per millisecond; a time of 0 reaches the target at
// the first tick.
int32_t RampRate(int64_t difference, int32_t time) {
  // From 0 to 256 in 500 ms the rate is 256 * 1024 / 500 = 524, cut from 524.288, so the ramp is
  // at 255 after 500 ms and reaches 256 a millisecond later.
  return static_cast<int32_t>(time == 0 ? difference * 1024 : difference * 1024 / time);
}

void BeginRamp(SoundRecord* record) {
  record->fade_start = SoundNow();
  record->fade_reached = 0;
}

// The common start of a play: the first half is decoded before the buffer runs, at volume 0 so
// the ramp brings it up. A sound whose chain is paused, or that starts during the focus pause,
// starts paused: it would otherwise sound until the next pause walk.
int PlayStart(ObjectNode* node, SoundRecord* record, int play_failure) {
  if (int code = PrimeSoundStream(record); code < 0) return code;
  SilenceSoundNode(node);
  SetBufferPan(record, record->pan);
  if (!record->sound_buffer) return -1;
  if (!DeviceBufferPlay(record->sound_buffer)) return play_failure;
  record->fade_from = 0;
  record->fade_rate = RampRate(record->fade_target, record->fade_time);
  record->state = 2;
  // The state is already 2 here because PauseSoundBuffer ignores a record outside states 2 to 4.
  if (gSoundSystem.paused_by_focus || IsPausedInChain(node)) {
    if (int code = PauseSoundBuffer(node); code < 0) return code;
  }
  return kFinished;
}

// The setters that act only on a loaded sound; an idle one finishes without effect.
template <typename Set>
int SetWhenLoaded(uint32_t index, Set set) {
  SoundRecord* record = EntryRecord(index);
  if (record->state != 0) set(record, EntryParameter(index));
  return kFinished;
}

void StopAndUnload(ObjectNode* node, SoundRecord* record) {
  SilenceSoundNode(node);
  UnloadSound(record);
  record->state = 0;
}

}  // namespace

int SoundOpOpen(uint32_t index) {
  ObjectNode* node = EntryNode(index);
  SoundRecord* record = SoundRecordOf(node);
  if (record->state != 0) {
    StopAndUnload(node, record);
    return kNotFinished;  // the next tick opens the new file
  }
  // The name is copied at full length and closed one byte further, so record->name needs
  // kSoundRingNameBytes + 1 bytes.
  std::memcpy(record->name, gSoundSystem.ring->name[index], kSoundRingNameBytes);
  record->name[kSoundRingNameBytes] = '\0';
  record->repeat = 0;
  record->half_flag = 1;
  record->pan = 256;
  record->speed = 256;
  record->start_ms = 0;
  record->loop_back_ms = 0;
  record->loop_end_ms = 0;
  record->bytes_played = 0;
  record->pending_loop_back_ms = 0;
  record->pending_loop_end_ms = 0;
  // The state moves to 1 only after the load succeeds; a failed one leaves the sound idle.
  if (int code = LoadSoundFile(record, node->order_key); code < 0) return code;
  record->state = 1;
  return kFinished;
}

int SoundOpPlay(uint32_t index) {
  ObjectNode* node = EntryNode(index);
  SoundRecord* record = SoundRecordOf(node);
  record->fade_time = EntryParameter(index);
  switch (record->state) {
    case 0:
      if (record->name[0] == '\0') return kFinished;
      record->half_flag = 1;
      record->start_ms = 0;
      record->bytes_played = 0;
      record->last_play_cursor = 0;
      record->carry_length = 0;
      record->pending_silence = 0;
      // A replay plays as many passes as the repeat count last given asked for.
      record->repeat = record->pass_limit;
      BeginRamp(record);
      if (int code = LoadSoundFile(record, node->order_key); code < 0) return code;
      return PlayStart(node, record, -110);
    // SoundOpOpen has loaded the file, and start_ms is left alone so that a start position set
    // since then counts.
    case 1:
      record->last_play_cursor = 0;
      record->carry_length = 0;
      record->pending_silence = 0;
      BeginRamp(record);
      return PlayStart(node, record, -120);
    case 2: {
      BeginRamp(record);
      // The ramp goes on from the volume reached so far, but at the rate of the whole way from
      // fade_base. With base 256, target 0 and 1000 ms the rate is -262, so a volume of 128
      // arrives after about 500 ms instead of 1000.
      record->fade_from = record->volume;
      // A rate from the old base that is 0 or points away from the target would never arrive.
      int32_t rate = RampRate(int64_t{record->fade_target} - record->fade_base, record->fade_time);
      const int64_t towards = int64_t{record->fade_target} - record->volume;
      if (rate == 0 || (towards > 0 && rate < 0) || (towards < 0 && rate > 0))
        rate = RampRate(towards, record->fade_time);
      record->fade_rate = rate;
      return kFinished;
    }
    case 3:
      BeginRamp(record);
      record->fade_from = record->volume;
      record->fade_rate =
          RampRate(int64_t{record->fade_target} - record->volume, record->fade_time);
      record->state = 2;
      return kFinished;
    default:  // fading out to stop: start again from the beginning at the next tick
      // A fade-out from 200 left fade_from at 200 and fade_target at 0; swapped, the new play
      // ramps up to 200 rather than to 0.
      std::swap(record->fade_from, record->fade_target);
      StopAndUnload(node, record);
      return kNotFinished;
  }
}

int SoundOpPause(uint32_t index) {
  ObjectNode* node = EntryNode(index);
  const int32_t flag = EntryParameter(index);
  // Stored before the walk because PauseSound reads it through IsPausedInChain: on a resume, the
  // old flag would keep the whole subtree paused.
  SoundRecordOf(node)->paused = static_cast<uint8_t>(flag);
  if (int code = PauseSoundSubtree(node, flag); code < 0) return code;
  return kFinished;
}

int SoundOpFadeOut(uint32_t index) {
  SoundRecord* record = EntryRecord(index);
  if (record->state <= 1) return kFinished;
  record->fade_time = EntryParameter(index);
  BeginRamp(record);
  record->fade_from = record->volume;
  record->fade_target = 0;
  // A ramp cut short fades at the rate of its base level: with base 256, volume 64 and 1000 ms the
  // rate is -262 and silence comes after about 250 ms.
  const int32_t from = record->state == 2 ? record->fade_base : record->volume;
  record->fade_rate = RampRate(-int64_t{from}, record->fade_time);
  record->state = 4;
  return kFinished;
}

int SoundOpSetVolume(uint32_t index) {
  ObjectNode* node = EntryNode(index);
  SoundRecord* record = SoundRecordOf(node);
  const int32_t volume = EntryParameter(index);
  record->volume = volume;
  // fade_target is also the level a resumed sound is given, so it follows the new volume.
  record->fade_base = volume;
  record->fade_target = volume;
  ApplySoundVolume(node, volume);
  return kFinished;
}

int SoundOpApplyVolume(uint32_t index) {
  ObjectNode* node = EntryNode(index);
  ApplySoundVolume(node, SoundRecordOf(node)->volume);
  return kFinished;
}

int SoundOpSetFadeTarget(uint32_t index) {
  SoundRecord* record = EntryRecord(index);
  // The old target becomes the base from which a play during a ramp takes its rate, so it has to
  // be saved before the new one overwrites it.
  record->fade_base = record->fade_target;
  record->fade_target = EntryParameter(index);
  return kFinished;
}

int SoundOpSetRepeat(uint32_t index) {
  return SetWhenLoaded(index, [](SoundRecord* record, int32_t value) { record->repeat = value; });
}

int SoundOpSetLoopEnd(uint32_t index) {
  return SetWhenLoaded(index, [](SoundRecord* record, int32_t value) {
    // A loop end past the sound is cut to its length: 7000 in a sound of 5000 ms becomes 5000.
    record->loop_end_ms =
        value > record->length_ms ? static_cast<int32_t>(record->length_ms) : value;
  });
}

int SoundOpSetStartPos(uint32_t index) {
  return SetWhenLoaded(index, [](SoundRecord* record, int32_t value) {
    // A start at or past the end goes back to 0 instead of being clamped.
    record->start_ms = value < record->length_ms ? value : 0;
  });
}

int SoundOpSetLoopStart(uint32_t index) {
  return SetWhenLoaded(index, [](SoundRecord* record, int32_t value) {
    record->loop_back_ms = value < record->length_ms ? value : 0;
  });
}

int SoundOpSetPan(uint32_t index) {
  return SetWhenLoaded(index, [](SoundRecord* record, int32_t value) {
    record->pan = value;
    SetBufferPan(record, value);
  });
}

int SoundOpSetSpeed(uint32_t index) {
  return SetWhenLoaded(index, [](SoundRecord* record, int32_t value) {
    record->speed = value;
    SetSoundSpeed(record, value);
  });
}

int SoundOpHasNode(uint32_t) { return kFinished; }

int SoundOpStop(uint32_t index) {
  ObjectNode* node = EntryNode(index);
  SoundRecord* record = SoundRecordOf(node);
  if (record->state == 0) return kFinished;
  // With the name gone, a later play finds nothing to load and finishes at once.
  record->name[0] = '\0';
  StopAndUnload(node, record);
  return kFinished;
}

void FillSoundExecutorTable() {
  SoundExecutor* table = gSoundSystem.executors;
  // Codes left without an executor stay null.
  std::fill(table, table + kSoundOpcodeCount, nullptr);
  table[kSoundOpOpen] = SoundOpOpen;
  table[kSoundOpPlay] = SoundOpPlay;
  table[kSoundOpPause] = SoundOpPause;
  table[kSoundOpFadeOut] = SoundOpFadeOut;
  table[kSoundOpSetVolume] = SoundOpSetVolume;
  table[kSoundOpSetFadeTarget] = SoundOpSetFadeTarget;
  table[kSoundOpSetRepeat] = SoundOpSetRepeat;
  table[kSoundOpSetLoopEnd] = SoundOpSetLoopEnd;
  table[kSoundOpSetStartPos] = SoundOpSetStartPos;
  table[kSoundOpSetLoopStart] = SoundOpSetLoopStart;
  table[kSoundOpSetPan] = SoundOpSetPan;
  table[kSoundOpSetSpeed] = SoundOpSetSpeed;
  table[kSoundOpHasNode] = SoundOpHasNode;
  table[kSoundOpStop] = SoundOpStop;
  table[kSoundOpApplyVolume] = SoundOpApplyVolume;
}

}  // namespace qv
