// Sound: the cost of decoding Ogg Vorbis the way the sound thread does it (half a second at a time,
// the record's decoder kept from half to half) beside one plain decode of the same stream; the time one
// tick holds the EngineLock with 1, 8, 32 and 64 streams playing (a script's post may wait that
// long), as ratios to the 16.7 ms of a frame; the memory one playing sound takes.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/engine_config.h"
#include "foundation/file_cache.h"
#include "foundation/file_locator.h"
#include "foundation/memory.h"
#include "foundation/system_objects.h"
#include "media/sound_device_fake.h"
#include "media/sound_mixer.h"
#include "media/sound_stream.h"
#include "media/sound_system.h"
#include "tools/sound_samples.h"

namespace {

using namespace qv;

// <chrono> holds a literal without a code-page-932 form; the monotonic clock in milliseconds.
double NowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

constexpr uint32_t kSeconds = 10;

const std::vector<uint8_t>& MusicOgg() {
  static const std::vector<uint8_t> ogg = EncodeOgg(44100 * kSeconds, 2, 44100, 440.0);
  return ogg;
}

void BM_OggPlainDecode(benchmark::State& state) {
  // The stream is encoded before the clock starts: a short run times a single decode.
  const std::vector<uint8_t>& ogg = MusicOgg();
  const double started = NowMs();
  for (auto _ : state) benchmark::DoNotOptimize(DecodeOgg(ogg));
  state.counters["ms_per_audio_s"] = (NowMs() - started) / state.iterations() / kSeconds;
}
BENCHMARK(BM_OggPlainDecode)->Unit(benchmark::kMillisecond);

// A record opened over the image as the sound thread opens it, without a device.
SoundRecord* OpenRecord(const std::vector<uint8_t>& image, int8_t kind) {
  SoundRecord* record = AllocRecord<SoundRecord>();
  record->kind = kind;
  record->file_image = static_cast<uint8_t*>(AllocZeroed(image.size()));
  std::memcpy(record->file_image, image.data(), image.size());
  record->image_size = static_cast<uint32_t>(image.size());
  OpenSoundSource(record);
  return record;
}

void BM_OggPerHalfFill(benchmark::State& state) {
  gEngineConfig.sound_switch = 1;
  SoundRecord* record = OpenRecord(MusicOgg(), 1);
  record->repeat = 1;
  const double started = NowMs();
  for (auto _ : state) {
    record->carry_length = 0;
    SeekSoundStream(record, 0);
    for (uint32_t half = 0; half < kSeconds * 2; ++half) {
      record->half_offset = half % 2 ? record->buffer_size / 2 : 0;
      FillSoundHalf(record);
    }
  }
  UnloadSound(record);
  FreeMemory(record);
  state.counters["ms_per_audio_s"] = (NowMs() - started) / state.iterations() / kSeconds;
}
BENCHMARK(BM_OggPerHalfFill)->Unit(benchmark::kMillisecond);

// Ticks with N Ogg streams playing on the fake device; every buffer's cursor moves a quarter
// buffer a tick, so every stream fills one half every second tick, as at 20 ms ticks under load.
// The time a tick holds the EngineLock (a script's post may wait that long) is its first and last
// step; the decoding between them runs without the lock, and is shown beside them.
void BM_SoundTickUnderLock(benchmark::State& state) {
  ResetSoundSystem();
  ResetFakeSoundDevice();
  OpenFakeSoundDevice();
  gEngineConfig.sound_switch = 1;
  gFileCache.groups[0].push_back({"music.ogg", kTypeOgg, MusicOgg()});
  gObjects.sounds.free_payload = FreeMemory;
  CreateSoundRecord(&gObjects.sounds.root);
  ObjectNode* folder = CreateObjectNode(&gObjects.sounds.root, "S0", true, 1);
  CreateSoundRecord(folder);
  std::vector<ObjectNode*> nodes;
  for (int i = 0; i < state.range(0); ++i) {
    ObjectNode* node = CreateObjectNode(folder, "s" + std::to_string(i), false, 1);
    CreateSoundRecord(node)->kind = 1;
    PostSoundCommand(node, kSoundOpOpen, "music.ogg", 0);
    PostSoundCommand(node, kSoundOpPlay, "", 0);
    nodes.push_back(node);
  }
  RunSoundTick();
  double worst = 0, total = 0, decoding = 0;
  int64_t ticks = 0;
  for (auto _ : state) {
    for (ObjectNode* node : nodes) {
      SoundRecord* record = SoundRecordOf(node);
      AdvanceFakeBuffer(record->sound_buffer, record->buffer_size / 4);
    }
    const double start = NowMs();
    BeginSoundTick();
    const double chosen = NowMs();
    DecodeSoundTick();
    const double decoded = NowMs();
    FinishSoundTick();
    const double ms = (chosen - start) + (NowMs() - decoded);
    worst = std::max(worst, ms);
    total += ms;
    decoding += decoded - chosen;
    ++ticks;
  }
  constexpr double kFrameMs = 1000.0 / 60;
  state.counters["mean_ms"] = total / static_cast<double>(ticks);
  state.counters["worst_ms"] = worst;
  state.counters["mean_of_frame"] = total / static_cast<double>(ticks) / kFrameMs;
  state.counters["worst_of_frame"] = worst / kFrameMs;
  state.counters["unlocked_ms"] = decoding / static_cast<double>(ticks);
  const SoundRecord* record = SoundRecordOf(nodes.front());
  // What one playing sound holds: its record, staging and carry buffers, the device buffer
  // and the file image (an Ogg sound's kept decoder adds vorbisfile's own buffers).
  state.counters["bytes_per_sound"] =
      static_cast<double>(sizeof(SoundRecord) + record->buffer_size - record->buffer_size / 2 +
                          2 * kSoundCarryBytes + record->buffer_size + record->image_size);
  ResetSoundSystem();
  ReleaseSystemObjects();
  ResetFakeSoundDevice();
  ResetFileLocator();
}
BENCHMARK(BM_SoundTickUnderLock)->Arg(1)->Arg(8)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace
