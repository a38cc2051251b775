// The headless build has no codecs for compressed WAVE data.
#include "media/sound_wave.h"

namespace qv {

int ConvertWaveToPcm(const uint8_t*, uint32_t, const uint8_t*, uint32_t, std::vector<uint8_t>*,
                     SoundPcmFormat*) {
  return -10200;
}

}  // namespace qv
