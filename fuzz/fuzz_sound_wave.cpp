// WAVE files: the RIFF walk, the format checks and the PCM copy of every half.
#include "fuzz/sound_fuzz.h"
#include "media/sound_wave.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qv::RiffWave wave;
  qv::ParseRiffWave(data, size, &wave);
  return qv::fuzz::FuzzSoundImage(2, data, size);
}
