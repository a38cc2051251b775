// Ogg Vorbis files: the open through our memory callbacks and the fills, with loops chosen by the
// input.
#include "fuzz/sound_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return qv::fuzz::FuzzSoundImage(1, data, size);
}
