// The sound record: payload of every node of the sound tree, folders too (a folder's volume,
// pan and pause apply to everything below it).
#pragma once

#include <cstdint>

#include "foundation/object_tree.h"
#include "media/sound_device.h"

namespace qv {

struct OggStream;

inline constexpr int kSoundNameBytes = 261;

struct SoundRecord {
  char name[kSoundNameBytes];
  int8_t kind;  // 1 Ogg Vorbis, 2 WAVE, 0 none
  uint8_t enabled;
  uint8_t form;  // 1 Ogg on the fly, 0 PCM WAVE in place, 2 WAVE converted to PCM
  int8_t state;  // 0 idle, 1 loaded, 2 ramping, 3 playing, 4 fading out to stop
  uint8_t paused;
  int32_t pass_limit;
  int32_t passes;
  int32_t repeat;
  int64_t bytes_played;
  int64_t length_ms;
  int32_t start_ms;
  int32_t loop_back_ms;
  uint32_t pause_time;
  int32_t loop_end_ms;
  int32_t pending_loop_back_ms;
  int32_t pending_loop_end_ms;
  int32_t pan;
  int32_t speed;
  int32_t volume;
  int32_t fade_from;
  int32_t fade_target;
  int32_t fade_base;
  int32_t fade_time;
  int32_t fade_rate;
  uint32_t fade_start;
  uint32_t fade_reached;
  uint8_t* file_image;
  uint8_t* staging;
  uint8_t* carry;
  uint32_t half_offset;
  uint32_t last_play_cursor;
  int32_t decode_position;
  uint8_t half_flag;
  uint32_t read_position;
  int32_t carry_length;
  int64_t pending_silence;
  int64_t bytes_per_second;
  SoundDeviceBuffer* sound_buffer;
  OggStream* ogg;  // an Ogg sound's decoder, kept with the file image
  uint32_t image_size;
  const uint8_t* data;  // a WAVE's PCM, inside the file image
  uint32_t data_size;
  uint32_t buffer_size;  // one second of PCM
  SoundPcmFormat format;
};

// The node's new record (full volume, centred, enabled), or null (null node, or 100010 reported).
SoundRecord* CreateSoundRecord(ObjectNode* node);

}  // namespace qv
