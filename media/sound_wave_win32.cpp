// Compressed WAVE data converted to PCM in one pass through the Audio Compression Manager.
#include <windows.h>
#include <mmreg.h>
#include <mmsystem.h>
#include <msacm.h>

#include <algorithm>
#include <cstring>

#include "media/sound_wave.h"

namespace qv {

namespace {

// The format chunk in a block of its own, zero-padded to the 18 bytes of WAVEFORMATEX; a zero
// extra size is set to 18 as the file functions leave it. Bounded, so a huge chunk size cannot
// make the copy read past the image.
constexpr uint32_t kMaxFormatBytes = 1024;

struct AcmStream {
  HACMSTREAM handle = nullptr;
  ACMSTREAMHEADER header = {};
  HGLOBAL source = nullptr;
  HGLOBAL target = nullptr;
  bool prepared = false;

  ~AcmStream() {
    if (prepared) acmStreamUnprepareHeader(handle, &header, 0);
    if (source) GlobalFree(source);
    if (target) GlobalFree(target);
    if (handle) acmStreamClose(handle, 0);
  }
};

}  // namespace

int ConvertWaveToPcm(const uint8_t* format, uint32_t format_size, const uint8_t* data,
                     uint32_t data_size, std::vector<uint8_t>* pcm, SoundPcmFormat* pcm_format) {
  const uint32_t copy_size = std::min(kMaxFormatBytes, format_size);
  std::vector<uint8_t> source_format(std::max<uint32_t>(copy_size, 18), 0);
  std::memcpy(source_format.data(), format, copy_size);
  auto* wave = reinterpret_cast<WAVEFORMATEX*>(source_format.data());
  if (wave->cbSize == 0) wave->cbSize = 18;
  if (wave->cbSize > source_format.size() - 18)
    wave->cbSize = static_cast<WORD>(source_format.size() - 18);

  WAVEFORMATEX target = {};
  target.wFormatTag = WAVE_FORMAT_PCM;
  if (acmFormatSuggest(nullptr, wave, &target, sizeof target, ACM_FORMATSUGGESTF_WFORMATTAG) != 0)
    return -10200;
  AcmStream stream;
  if (int code = MapAcmError(acmStreamOpen(&stream.handle, nullptr, wave, &target, nullptr, 0, 0,
                                           ACM_STREAMOPENF_NONREALTIME)))
    return code;
  DWORD target_size = 0;
  if (int code = MapAcmError(
          acmStreamSize(stream.handle, data_size, &target_size, ACM_STREAMSIZEF_SOURCE)))
    return code;
  // Converted in pieces of one block's worth of source at most.
  const uint32_t piece = std::max<uint32_t>(wave->nBlockAlign, 1) * 256;
  DWORD piece_target = 0;
  if (int code =
          MapAcmError(acmStreamSize(stream.handle, piece, &piece_target, ACM_STREAMSIZEF_SOURCE)))
    return code;
  stream.source = GlobalAlloc(GMEM_FIXED, piece + 1024);
  stream.target = GlobalAlloc(GMEM_FIXED, piece_target + 1024);
  if (!stream.source || !stream.target) return -10210;
  auto* source_bytes = static_cast<uint8_t*>(stream.source);
  stream.header.cbStruct = sizeof stream.header;
  stream.header.pbSrc = source_bytes;
  stream.header.cbSrcLength = piece;
  stream.header.pbDst = static_cast<BYTE*>(stream.target);
  stream.header.cbDstLength = piece_target + 1024;
  if (int code = MapAcmError(acmStreamPrepareHeader(stream.handle, &stream.header, 0))) return code;
  stream.prepared = true;

  pcm->clear();
  try {
    pcm->reserve(static_cast<size_t>(target_size) + 1024);
  } catch (...) {
    return -10220;
  }
  uint32_t done = 0;
  while (done < data_size) {
    const uint32_t length = std::min(piece, data_size - done);
    std::memcpy(source_bytes, data + done, length);
    stream.header.cbSrcLength = length;
    const DWORD flags =
        done + length >= data_size ? ACM_STREAMCONVERTF_END : ACM_STREAMCONVERTF_BLOCKALIGN;
    if (int code = MapAcmError(acmStreamConvert(stream.handle, &stream.header, flags))) return code;
    // The converter reports what it wrote; it cannot exceed the block it was given.
    const DWORD produced = std::min<DWORD>(stream.header.cbDstLengthUsed, piece_target + 1024);
    const uint8_t* out = static_cast<const uint8_t*>(stream.target);
    pcm->insert(pcm->end(), out, out + produced);
    const DWORD used = stream.header.cbSrcLengthUsed;
    if (used == 0) break;  // a partial block at the end that the codec cannot use
    done += std::min<uint32_t>(used, length);
  }
  *pcm_format = SoundPcmFormat{1,
                               target.nChannels,
                               target.nSamplesPerSec,
                               target.nAvgBytesPerSec,
                               target.nBlockAlign,
                               target.wBitsPerSample};
  return 0;
}

}  // namespace qv
