// WAVE files: the RIFF walk that finds the format and the PCM data inside a file image, and the
// one-pass conversion of compressed WAVE data (ADPCM, mu-law, ...) to PCM, which only the Windows
// layer can do (through the Audio Compression Manager); the headless build refuses such files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/sound_device.h"

namespace qv {

// Where a WAVE file image keeps its format and data chunks (both inside the image).
struct RiffWave {
  const uint8_t* format = nullptr;
  uint32_t format_size = 0;
  const uint8_t* data = nullptr;
  uint32_t data_size = 0;
};

// The format chunk's fields the engine uses.
struct WaveFormat {
  uint16_t tag = 0;
  uint16_t channels = 0;
  uint32_t rate = 0;
  uint32_t bytes_per_second = 0;
  uint16_t block_align = 0;
  uint16_t bits = 0;
};

// Finds the first chunk with `id` among the chunks of a RIFF WAVE image; a chunk whose size runs
// past the image or past the RIFF size is damaged and ends the walk. True when found.
bool FindRiffChunk(const uint8_t* image, size_t size, const char id[4], const uint8_t** data,
                   uint32_t* chunk_size);

// Locates the format and data chunks of a WAVE image: 1 when both are found and the format has
// channels, a block align and a rate (a zero would divide by zero later), else 0.
int ParseRiffWave(const uint8_t* image, size_t size, RiffWave* out);

// The format chunk's fields (the chunk is at least 14 bytes; bits read as 0 when absent).
WaveFormat ReadWaveFormat(const uint8_t* format, uint32_t format_size);

// An Audio Compression Manager or multimedia result as a sound error code: 0 only for success.
int MapAcmError(uint32_t result);

// Converts compressed WAVE data to PCM once: the format chunk (copied into a zeroed block of at
// least 18 bytes), the data chunk; PCM and its format out. 0 or a sound error code; the headless
// build answers -10200 (no converter).
int ConvertWaveToPcm(const uint8_t* format, uint32_t format_size, const uint8_t* data,
                     uint32_t data_size, std::vector<uint8_t>* pcm, SoundPcmFormat* pcm_format);

}  // namespace qv
