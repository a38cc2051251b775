// Sound files found through the locator, as a play command loads them: the input after its first
// byte is written as a file of the data folder, under a name and with a kind the first byte picks
// (Ogg Vorbis, WAVE, or neither), then found, read whole into the record and opened. A record
// that holds an image holds exactly the file's bytes; unloading it frees everything.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "foundation/engine_config.h"
#include "foundation/memory.h"
#include "fuzz/fuzz_support.h"
#include "media/sound_record.h"
#include "media/sound_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qv::fuzz::QuietReports();
  if (size == 0) return 0;
  qv::gEngineConfig.sound_switch = 1;
  const auto kind = static_cast<int8_t>(data[0] % 3);
  const char* name = kind == 1 ? "music.ogg" : kind == 2 ? "voice.wav" : "noise.bin";
  const size_t file_size = size - 1;
  qv::fuzz::WriteScratchFile(name,
                             std::string_view(reinterpret_cast<const char*>(data + 1), file_size));
  auto* record = qv::AllocRecord<qv::SoundRecord>();
  record->kind = kind;
  std::snprintf(record->name, sizeof record->name, "%s", name);
  qv::LoadSoundFile(record, 1);
  if (record->file_image &&
      (record->image_size != file_size ||
       std::memcmp(record->file_image, data + 1, file_size) != 0))
    std::abort();
  qv::UnloadSound(record);
  qv::FreeMemory(record);
  qv::fuzz::ScratchFolder::Clear();
  return 0;
}
