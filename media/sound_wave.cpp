#include "media/sound_wave.h"

#include <cstring>

#include "foundation/byte_reader.h"

namespace qv {

bool FindRiffChunk(const uint8_t* image, size_t size, const char id[4], const uint8_t** data,
                   uint32_t* chunk_size) {
  if (size < 12 || std::memcmp(image, "RIFF", 4) != 0 || std::memcmp(image + 8, "WAVE", 4) != 0)
    return false;
  // The RIFF size may claim more than the image holds (a cut file); the image bounds the walk.
  const uint64_t riff_end = uint64_t{LoadU32(image + 4)} + 8;
  const size_t end = riff_end < size ? static_cast<size_t>(riff_end) : size;
  size_t at = 12;
  while (end - at >= 8 && at < end) {
    const uint32_t length = LoadU32(image + at + 4);
    const size_t body = at + 8;
    if (length > end - body) return false;
    if (std::memcmp(image + at, id, 4) == 0) {
      *data = image + body;
      *chunk_size = length;
      return true;
    }
    at = body + length + (length & 1);
    if (at > end) return false;
  }
  return false;
}

WaveFormat ReadWaveFormat(const uint8_t* format, uint32_t format_size) {
  WaveFormat out;
  if (format_size < 14) return out;
  out.tag = LoadU16(format);
  out.channels = LoadU16(format + 2);
  out.rate = LoadU32(format + 4);
  out.bytes_per_second = LoadU32(format + 8);
  out.block_align = LoadU16(format + 12);
  out.bits = format_size >= 16 ? LoadU16(format + 14) : 0;
  return out;
}

int ParseRiffWave(const uint8_t* image, size_t size, RiffWave* out) {
  *out = RiffWave();
  if (!FindRiffChunk(image, size, "fmt ", &out->format, &out->format_size) || out->format_size < 14)
    return 0;
  if (!FindRiffChunk(image, size, "data", &out->data, &out->data_size)) return 0;
  const WaveFormat format = ReadWaveFormat(out->format, out->format_size);
  return format.channels != 0 && format.block_align != 0 && format.rate != 0 ? 1 : 0;
}

int MapAcmError(uint32_t result) {
  switch (result) {
    case 512:  // ACMERR_NOTPOSSIBLE
      return -10310;
    case 10:  // MMSYSERR_INVALFLAG
      return -10320;
    case 5:  // MMSYSERR_INVALHANDLE
      return -10330;
    case 11:  // MMSYSERR_INVALPARAM
      return -10340;
    case 7:  // MMSYSERR_NOMEM
      return -10350;
    case 0:
      return 0;
    default:
      // Any other failure still stops the conversion: passing it as success would convert
      // nothing and play garbage.
      return -10300;
  }
}

}  // namespace qv
