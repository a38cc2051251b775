// Sound files as the sound thread meets them: the first eight bytes of an input choose the loop
// (start, loop-back, loop end, repeat), the rest is the file image. The image is opened as the
// given kind, sought to the start and decoded half by half through the engine's own memory
// callbacks, wrapping at the loop as playback would. Without a device nothing is written anywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/byte_reader.h"
#include "foundation/engine_config.h"
#include "foundation/memory.h"
#include "fuzz/fuzz_support.h"
#include "media/sound_record.h"
#include "media/sound_stream.h"

namespace qv::fuzz {

inline int FuzzSoundImage(int8_t kind, const uint8_t* data, size_t size) {
  QuietReports();
  if (size < 8) return 0;
  gEngineConfig.sound_switch = 1;
  SoundRecord* record = AllocRecord<SoundRecord>();
  record->kind = kind;
  record->image_size = static_cast<uint32_t>(size - 8);
  record->file_image = static_cast<uint8_t*>(AllocZeroed(record->image_size + 1));
  std::memcpy(record->file_image, data + 8, record->image_size);
  if (OpenSoundSource(record) >= 0 && record->staging) {
    // Loop points in tenths of the length, so most of them land inside the sound.
    const int64_t length = record->length_ms;
    record->start_ms = static_cast<int32_t>(length * static_cast<int8_t>(data[0]) / 10);
    record->loop_back_ms = static_cast<int32_t>(length * data[1] / 10);
    record->loop_end_ms = static_cast<int32_t>(length * data[2] / 10);
    record->repeat = data[3] % 4;
    record->half_flag = 1;
    if (SeekSoundStream(record, record->start_ms) >= 0) {
      for (int half = 0; half < 2 + data[4] % 6; ++half) {
        record->half_offset = half % 2 ? record->buffer_size / 2 : 0;
        if (FillSoundHalf(record) < 0) break;
      }
    }
  }
  UnloadSound(record);
  FreeMemory(record);
  return 0;
}

}  // namespace qv::fuzz
