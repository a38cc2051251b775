/*
 * Turns a sound's file image into PCM and feeds it, half a buffer at a time, to a looping device
 * buffer. LoadSoundFile brings in the image and opens it by kind, which ends in CreateStreamBuffer
 * sizing the buffers; PrimeSoundStream then seeks and fills the first half. Later fills go through
 * FillSoundHalf, where DecodeHalf works in the staging buffer and keeps what exceeds the half in
 * the carry. Decoding runs ahead of what is heard, so the record holds two positions:
 * decode_position for the decoder and bytes_played for the listener, which TrackSoundPositions
 * advances from the play cursor. UnloadSound gives everything back and leaves the record ready for
 * another load.
 */
#include "media/sound_stream.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/byte_reader.h"
#include "foundation/engine_config.h"
#include "foundation/engine_state.h"
#include "foundation/file_locator.h"
#include "foundation/memory.h"
#include "media/sound_device.h"
#include "media/sound_mixer.h"
#include "media/sound_system.h"
#include "media/sound_wave.h"

namespace qv {

namespace {

}  // namespace

// An Ogg sound's decoder, kept open from fill to fill while the file image lives: reopening it
// for every half cost as much as decoding the half. It reads the image through a cursor of its
// own, so the record may be copied while it works.
struct OggStream {
  // The stream's own address is the data source handed to vorbisfile, so an opened stream must
  // stay where it is in memory.
  OggVorbis_File file;
  const uint8_t* image;
  uint32_t size;
  uint32_t cursor;
};

namespace {

// vorbisfile reads the file image through these, with the stream as its data source.
size_t OggMemRead(void* out, size_t size, size_t count, void* source) {
  auto* stream = static_cast<OggStream*>(source);
  if (size == 0 || stream->cursor >= stream->size) return 0;
  const size_t left = stream->size - stream->cursor;
  // Dividing instead of multiplying keeps size x count from overflowing. With 100 bytes left and
  // size 1, a count of 8500 gives 100. vorbisfile asks with size 1, so bytes and items are the
  // same number, and 0 tells it the file has ended.
  const size_t want = count > left / size ? left : size * count;
  std::memcpy(out, stream->image + stream->cursor, want);
  stream->cursor += static_cast<uint32_t>(want);
  return want;
}

// A seek outside the image is refused: the cursor never points past the bytes we hold.
int OggMemSeek(void* source, ogg_int64_t offset, int origin) {
  auto* stream = static_cast<OggStream*>(source);
  ogg_int64_t base = 0;
  switch (origin) {
    case SEEK_SET:
      base = 0;
      break;
    case SEEK_CUR:
      base = stream->cursor;
      break;
    case SEEK_END:
      base = stream->size;
      break;
    default:
      return -1;
  }
  // Both tests keep base on the far side, so base + offset cannot overflow. In an image of 1000
  // bytes with base 900, offsets from -900 to 100 pass; 100 puts the cursor at the end, where the
  // next read returns 0.
  if (offset < -base || offset > static_cast<ogg_int64_t>(stream->size) - base) return -1;
  stream->cursor = static_cast<uint32_t>(base + offset);
  return 0;
}

int OggMemClose(void*) { return 1; }  // the image stays with the record

long OggMemTell(void* source) { return static_cast<OggStream*>(source)->cursor; }

const ov_callbacks OggMemoryCallbacks = {OggMemRead, OggMemSeek, OggMemClose, OggMemTell};

// Opens a decoder over the record's image from its start.
int OpenOggDecoder(const SoundRecord* record, OggStream* stream) {
  stream->image = record->file_image;
  stream->size = record->image_size;
  stream->cursor = 0;
  // A failed open leaves nothing for ov_clear to free, so the callers just drop the stream.
  return ov_open_callbacks(stream, &stream->file, nullptr, 0, OggMemoryCallbacks);
}

// The record's kept decoder, opened now when it has none; null when the image cannot be opened.
OggStream* KeptOggStream(SoundRecord* record) {
  if (record->ogg) return record->ogg;
  auto* stream = static_cast<OggStream*>(AllocZeroed(sizeof(OggStream)));
  if (!stream) return nullptr;
  if (OpenOggDecoder(record, stream) < 0) {
    FreeMemory(stream);
    return nullptr;
  }
  // The stream is attached after a successful open, so a record does not hold a decoder that
  // cannot be used.
  record->ogg = stream;
  return stream;
}

void CloseOggStream(SoundRecord* record) {
  if (!record->ogg) return;
  // ov_clear frees what the decoder allocated outside the struct, so it comes before the struct
  // itself is freed.
  ov_clear(&record->ogg->file);
  FreeMemory(record->ogg);
  record->ogg = nullptr;
}

// For an Ogg sound read_position counts PCM samples per channel, as ov_pcm_tell does; for a WAVE
// it is a byte offset. A negative time seeks to 0, because the silent lead-in is kept in
// pending_silence.
int SeekOgg(SoundRecord* record, int32_t ms, OggVorbis_File* file) {
  if (ov_time_seek(file, std::max(ms, 0) / 1000.0) != 0) return -2020;
  record->read_position = static_cast<uint32_t>(ov_pcm_tell(file));
  return 0;
}

void SeekWave(SoundRecord* record, int32_t ms) {
  const uint32_t align = std::max<uint16_t>(record->format.block_align, 1);
  uint64_t position = static_cast<uint64_t>(SoundMsToBytes(record, std::max(ms, 0)));
  // Rounds down to a whole frame, or the channels would be swapped or the samples split. With
  // 4-byte frames at 176400 bytes per second, 3 ms gives 529 bytes and then 528.
  position -= position % align;
  // Past the end the position becomes the last whole frame: 996 for 1000 bytes of 4-byte frames,
  // and 0 when the data is shorter than one frame.
  if (position >= record->data_size)
    position = record->data_size >= align ? record->data_size - align : 0;
  record->read_position = static_cast<uint32_t>(position);
}

void FreeImage(SoundRecord* record) {
  CloseOggStream(record);  // it reads the image
  FreeMemory(record->file_image);
  record->file_image = nullptr;
  record->image_size = 0;
  // For a WAVE this points into the image just freed, so it goes together with it.
  record->data = nullptr;
  record->data_size = 0;
}

// Decodes one half into the staging buffer (carry first), following loop points, repeat counts
// and pending silence. `file` is the open decoder of an Ogg sound, null for a WAVE.
int DecodeHalf(SoundRecord* record, OggVorbis_File* file) {
  const uint32_t half = CurrentHalfBytes(record);
  uint8_t* staging = record->staging;
  // The staging buffer holds the larger half plus kSoundCarryBytes. A piece starts below `half`
  // and is at most kSoundCarryBytes long, so the last one may run past the half but not past the
  // buffer.
  int64_t n = std::clamp<int64_t>(record->carry_length, 0, kSoundCarryBytes);
  std::memcpy(staging, record->carry, static_cast<size_t>(n));
  // Bytes added to decode_position by this fill. Carried bytes are left out, as the fill that
  // decoded them has counted them.
  int64_t progress = 0;
  const int64_t align = std::max<uint16_t>(record->format.block_align, 1);
  // Set after a wrap: a pass that then yields nothing at all is the last pass (a loop that
  // holds no data would otherwise wrap forever under the lock).
  bool pass_empty = false;
  while (n < half) {
    if (record->pending_silence > 0) {
      // Silence stops at the end of the half, so none of it reaches the carry; the rest waits for
      // the next fill. It counts as progress because a lead-in starts at a negative
      // decode_position, which reaches 0 just when the file's first sample is due.
      const int64_t k = std::min<int64_t>(record->pending_silence, half - n);
      std::memset(staging + n, 0, static_cast<size_t>(k));
      record->pending_silence -= k;
      n += k;
      progress += k;
      continue;
    }
    const int64_t p = record->decode_position + progress;
    const int64_t end = SoundMsToBytes(record, record->loop_end_ms);
    // At most kSoundCarryBytes, or what is left before the loop end: at 9000 with the end at
    // 10000, the piece is 1000. At or past the end it is zero or negative, nothing is read, and
    // the pass ends below.
    int64_t piece = p + static_cast<int64_t>(kSoundCarryBytes) < end ? kSoundCarryBytes : end - p;
    piece -= piece % align;
    int64_t got = 0;
    if (file) {
      // Less than 32 bytes before the loop end counts as the end of the pass: `got` stays 0.
      if (piece >= 32) {
        int link = 0;
        // Little-endian, 2 bytes per sample, signed: this must match the 16-bit format
        // OpenOggSource gives the buffer. ov_read may return less than asked, and the loop then
        // goes round again.
        got = ov_read(file, reinterpret_cast<char*>(staging + n), static_cast<int>(piece), 0, 2, 1,
                      &link);
        if (got == OV_HOLE) return -90001;
        if (got == OV_EBADLINK) return -90002;
        if (got < 0) return static_cast<int>(got);
      }
    } else if (piece > 0 && record->read_position < record->data_size) {
      // The data may end before the loop end; once it is used up `got` stays 0 and the pass ends
      // there.
      got = std::min<int64_t>(piece, record->data_size - record->read_position);
      std::memcpy(staging + n, record->data + record->read_position, static_cast<size_t>(got));
      record->read_position += static_cast<uint32_t>(got);
    }
    n += got;
    progress += got;
    if (got > 0) {
      pass_empty = false;
      continue;
    }
    if (record->repeat == 1 || pass_empty) {
      // The tail of the last pass is silence.
      std::memset(staging + n, 0, static_cast<size_t>(half - n));
      // With n exactly at the half, nothing is carried into the next fill.
      n = half;
      break;
    }
    // A repeat of 1 is the last pass and 0 loops without end, since the maximum holds it at 0.
    // Starting from 3, two wraps bring it to 2 and 1, and the third pass ends in silence.
    record->repeat = std::max(record->repeat - 1, 0);
    // The listener is still in the pass the decoder has just finished. Its bounds are kept here
    // for TrackSoundPositions until the play cursor crosses its end too; a nonzero pending end
    // marks them as valid.
    record->pending_loop_end_ms = record->loop_end_ms;
    record->pending_loop_back_ms = record->loop_back_ms;
    // A loop back at or past the end would leave the new pass without data, so it starts from the
    // beginning.
    if (record->loop_back_ms >= record->loop_end_ms) record->loop_back_ms = 0;
    if (file) {
      if (int code = SeekOgg(record, record->loop_back_ms, file); code < 0) return code;
    } else {
      SeekWave(record, record->loop_back_ms);
    }
    // The decoder now stands at the loop-back point; the next piece is measured from there.
    record->decode_position = static_cast<int32_t>(SoundMsToBytes(record, record->loop_back_ms));
    progress = 0;
    pass_empty = true;
  }
  // This is the decoder's position, so it includes the carried bytes that have not yet been
  // written to the buffer.
  record->decode_position = static_cast<int32_t>(record->decode_position + progress);
  if (file) record->read_position = static_cast<uint32_t>(ov_pcm_tell(file));
  // With a half of 88200 bytes and full pieces of 4096 from an empty carry, 22 pieces make 90112,
  // so 1912 bytes are carried and open the next half.
  record->carry_length = static_cast<int32_t>(n - half);
  if (record->carry_length > 0)
    std::memcpy(record->carry, staging + half, static_cast<size_t>(record->carry_length));
  return 0;
}

int FillOggHalf(SoundRecord* record) {
  OggStream* stream = KeptOggStream(record);
  if (!stream) return -3010;
  // The kept decoder stands where the last fill left it; it is moved only when the record's
  // position says otherwise (a seek since, or a fill that failed).
  if (ov_pcm_tell(&stream->file) != static_cast<ogg_int64_t>(record->read_position) &&
      ov_pcm_seek(&stream->file, record->read_position) != 0)
    return -3020;
  return DecodeHalf(record, &stream->file);
}

}  // namespace

bool SoundStreaming(const SoundRecord* record) {
  // The focus pause is one flag for the whole system, so setting it halts the tracking of all
  // sounds without a change to their records.
  return record->state >= 2 && record->state <= 4 && !record->paused && record->pause_time == 0 &&
         !gSoundSystem.paused_by_focus;
}

bool QuietenWhenStopping(ObjectNode* node, SoundRecord* record) {
  if (!StopRequested()) return false;
  SetQuietLevel(node);
  // An idle sound is passed over by TrackSoundPositions, so this happens once per sound, and a
  // WaitSoundIdle on it ends.
  record->state = 0;
  return true;
}

void BuildSilentWave(uint8_t* out) {
  std::memcpy(out, "RIFF", 4);
  // A RIFF size leaves out the 8 bytes of tag and size: 4044 - 8 = 4036. `out` must have room for
  // kSilentWaveBytes.
  StoreU32(out + 4, kSilentWaveBytes - 8);
  std::memcpy(out + 8, "WAVEfmt ", 8);
  StoreU32(out + 16, 16);
  StoreU16(out + 20, 1);     // PCM
  StoreU16(out + 22, 1);     // mono
  StoreU32(out + 24, 8000);  // samples per second
  StoreU32(out + 28, 8000);  // bytes per second
  StoreU16(out + 32, 1);     // block align
  StoreU16(out + 34, 8);     // bits
  std::memcpy(out + 36, "data", 4);
  StoreU32(out + 40, kSilentWaveBytes - 44);
  // 8-bit PCM is unsigned with its middle at 128; zeros would be full deflection, not silence.
  std::memset(out + 44, 128, kSilentWaveBytes - 44);
}

int64_t SoundMsToBytes(const SoundRecord* record, int64_t ms) {
  // The result is cut toward zero and may fall inside a frame, so callers that need a frame
  // boundary round it themselves. It depends on bytes_per_second, which CreateStreamBuffer sets.
  return ms * record->bytes_per_second / 1000;
}

uint32_t CurrentHalfBytes(const SoundRecord* record) {
  const uint32_t first = record->buffer_size / 2;
  // A buffer of 11025 bytes has halves of 5512 and 5513.
  return record->half_offset == 0 ? first : record->buffer_size - first;
}

int LoadSoundFile(SoundRecord* record, int64_t order_key) {
  // A record that still has an image is refused; UnloadSound has to come first. When opening fails
  // further down, the image stays with the record until it is unloaded.
  if (record->file_image) return -1010;
  // The root's sound has no file: its order key selects the wave built in memory.
  if (order_key == kSilentRootOrderKey) {
    record->file_image = static_cast<uint8_t*>(AllocZeroed(kSilentWaveBytes));
    if (!record->file_image) return -1020;
    BuildSilentWave(record->file_image);
    record->image_size = kSilentWaveBytes;
  } else {
    FileLocator locator;
    const std::string name = record->name;
    // The two calls report in opposite ways: 0 from LocateResource is a failure, 0 from
    // ReadLocatedFile a success. The size limit is there because image_size has 32 bits.
    if (LocateResource(&locator, name, false) == 0 || ReadLocatedFile(&locator, name) != 0 ||
        locator.data.empty() || locator.data.size() > UINT32_MAX)
      return -1020;
    record->file_image = static_cast<uint8_t*>(AllocZeroed(locator.data.size()));
    if (!record->file_image) return -1020;
    std::memcpy(record->file_image, locator.data.data(), locator.data.size());
    record->image_size = static_cast<uint32_t>(locator.data.size());
  }
  return OpenSoundSource(record);
}

int OpenSoundSource(SoundRecord* record) {
  // With the switch off opening succeeds but makes no staging, carry or device buffer. Kind 0 ends
  // the same way.
  if (gEngineConfig.sound_switch == 0) return 0;
  if (record->kind == 1) return OpenOggSource(record);
  if (record->kind == 2) return OpenWaveSource(record);
  return 0;
}

int OpenOggSource(SoundRecord* record) {
  // This decoder lives on the stack just to read the headers. The one used for playing is opened
  // by KeptOggStream at the first seek or fill.
  OggStream stream;
  OggVorbis_File& file = stream.file;
  if (OpenOggDecoder(record, &stream) < 0) return -1030;
  int code = 0;
  const vorbis_info* info = nullptr;
  if (!ov_seekable(&file)) {
    code = -1040;
  } else if (ov_streams(&file) != 1) {
    code = -1045;  // chained files are refused
  } else if (!(info = ov_info(&file, -1))) {
    code = -1050;
  }
  if (code != 0) {
    ov_clear(&file);
    return code;
  }
  // `info` belongs to the decoder, so channels and rate are copied out before ov_clear.
  const uint16_t channels = static_cast<uint16_t>(std::clamp(info->channels, 0, 255));
  const uint32_t rate = static_cast<uint32_t>(std::max(info->rate, 0L));
  record->length_ms = static_cast<int64_t>(ov_time_total(&file, -1) * 1000.0);
  // By default the loop end is the end of the sound.
  record->loop_end_ms = static_cast<int32_t>(std::min<int64_t>(record->length_ms, INT32_MAX));
  record->form = 1;
  ov_clear(&file);
  // Two bytes per sample: 44100 Hz stereo gives frames of 4 bytes and 176400 bytes per second. No
  // channels or no rate gives a size of 0, which CreateStreamBuffer refuses.
  const uint32_t align = channels * 2u;
  return CreateStreamBuffer(record, channels, rate, static_cast<uint32_t>(uint64_t{align} * rate),
                            static_cast<uint16_t>(align), 16);
}

int OpenWaveSource(SoundRecord* record) {
  // A converted WAVE keeps its PCM and format across a pause: the kept image has no headers left
  // to read again.
  if (record->form == 2 && record->data) {
    const SoundPcmFormat f = record->format;
    return CreateStreamBuffer(record, f.channels, f.rate, f.bytes_per_second, f.block_align,
                              f.bits);
  }
  const uint8_t* image = record->file_image;
  const size_t size = record->image_size;
  if (size < 12 || std::memcmp(image, "RIFF", 4) != 0) return -10040;
  if (std::memcmp(image + 8, "WAVE", 4) != 0) return -10050;
  const uint8_t* chunk = nullptr;
  uint32_t chunk_size = 0;
  if (!FindRiffChunk(image, size, "fmt ", &chunk, &chunk_size)) return -10060;
  const uint8_t* data = nullptr;
  uint32_t data_size = 0;
  if (!FindRiffChunk(image, size, "data", &data, &data_size)) return -10080;
  const WaveFormat format = ReadWaveFormat(chunk, chunk_size);
  // Tag 1 is PCM, played in place from the image; other tags are converted first.
  if (format.tag == 1) {
    RiffWave wave;
    if (!ParseRiffWave(image, size, &wave)) return -10090;
    const WaveFormat pcm = ReadWaveFormat(wave.format, wave.format_size);
    record->data = wave.data;
    record->data_size = wave.data_size;
    record->format =
        SoundPcmFormat{1, pcm.channels, pcm.rate, pcm.bytes_per_second, pcm.block_align, pcm.bits};
    record->form = 0;
  } else {
    std::vector<uint8_t> pcm;
    SoundPcmFormat pcm_format{};
    if (int code = ConvertWaveToPcm(chunk, chunk_size, data, data_size, &pcm, &pcm_format))
      return code;
    if (pcm.empty() || pcm.size() > UINT32_MAX || pcm_format.block_align == 0 ||
        pcm_format.rate == 0)
      return -10200;
    auto* converted = static_cast<uint8_t*>(AllocZeroed(pcm.size()));
    if (!converted) return -10220;
    std::memcpy(converted, pcm.data(), pcm.size());
    // `chunk` and `data` point into the old image, so it is freed after the conversion and the
    // copy are done. A failure before this point leaves it intact.
    FreeImage(record);
    record->file_image = converted;
    record->image_size = static_cast<uint32_t>(pcm.size());
    record->data = converted;
    record->data_size = static_cast<uint32_t>(pcm.size());
    record->format = pcm_format;
    record->form = 2;
  }
  const SoundPcmFormat f = record->format;
  return CreateStreamBuffer(record, f.channels, f.rate, f.bytes_per_second, f.block_align, f.bits);
}

int CreateStreamBuffer(SoundRecord* record, uint16_t channels, uint32_t rate,
                       uint32_t bytes_per_second, uint16_t block_align, uint16_t bits) {
  record->format = SoundPcmFormat{1, channels, rate, bytes_per_second, block_align, bits};
  // The buffer size comes from frame size x rate in 64 bits, not from the header's bytes per
  // second, which is just passed on in the format.
  const uint64_t size = uint64_t{block_align} * rate;
  if (size == 0 || size > kMaxSoundBufferBytes) return -1070;
  record->buffer_size = static_cast<uint32_t>(size);
  record->bytes_per_second = static_cast<int64_t>(size);
  // A WAVE's length in 64 bits: a sound shorter than a second still lasts its milliseconds.
  if (record->kind == 2) {
    // For example 4000 bytes at 8000 per second last 500 ms.
    record->length_ms = static_cast<int64_t>(uint64_t{record->data_size} * 1000u / size);
    record->loop_end_ms = static_cast<int32_t>(std::min<int64_t>(record->length_ms, INT32_MAX));
  }
  // A carry or staging buffer still present means the sound is already open; ReleaseSoundBuffers
  // must run before it is opened again. It also frees what a failure further down leaves behind.
  if (record->carry) return -1060;
  record->carry = static_cast<uint8_t*>(AllocZeroed(kSoundCarryBytes));
  if (!record->carry) return -1070;
  if (record->staging) return -1080;
  // The larger half plus room for one piece: 5513 + 4096 = 9609 for a buffer of 11025.
  record->staging = static_cast<uint8_t*>(AllocZeroed(size - size / 2 + kSoundCarryBytes));
  if (!record->staging) return -1090;
  // Without a device the sound still counts as open, and fills decode without writing.
  if (!SoundDeviceOpen()) return 0;
  record->sound_buffer = CreateDeviceBuffer(record->format, record->buffer_size);
  return record->sound_buffer ? 0 : -1120;
}

int SeekSoundStream(SoundRecord* record, int32_t ms) {
  // A start past the end moves to 10 ms before it: 15000 in a sound of 12000 ms becomes 11990.
  if (ms >= record->length_ms) ms = static_cast<int32_t>(record->length_ms - 10);
  if (ms < 0) {
    const int64_t align = std::max<uint16_t>(record->format.block_align, 1);
    // At 176400 bytes per second, -500 ms adds 88200 bytes of silence, and decode_position below
    // starts at -88200.
    record->pending_silence += SoundMsToBytes(record, -static_cast<int64_t>(ms));
    record->pending_silence -= record->pending_silence % align;
  }
  record->decode_position = static_cast<int32_t>(SoundMsToBytes(record, ms));
  if (record->kind == 1) {
    OggStream* stream = KeptOggStream(record);
    if (!stream) return -2010;
    // A failed seek leaves the read position as it was; the next fill seeks the decoder there.
    SeekOgg(record, ms, &stream->file);
  } else if (record->kind == 2) {
    SeekWave(record, ms);
  }
  return 0;
}

int FillSoundHalf(SoundRecord* record) {
  if (!record->staging || !record->carry) return -1;
  int result = 0;
  if (record->kind == 1) {
    result = FillOggHalf(record);
  } else if (record->kind == 2 && record->data) {
    result = DecodeHalf(record, nullptr);
  } else {
    return -1;
  }
  if (result < 0) return result;
  // The positions have moved on although nothing is written.
  if (!record->sound_buffer) return 0;
  if (!DeviceBufferWrite(record->sound_buffer, record->half_offset, record->staging,
                         CurrentHalfBytes(record)))
    return -3030;
  return 0;
}

int PrimeSoundStream(SoundRecord* record) {
  if (record->start_ms >= record->loop_end_ms) record->start_ms = 0;
  if (int code = SeekSoundStream(record, record->start_ms); code < 0) return code;
  // Read after the seek and before the fill: the fill moves decode_position ahead by what it
  // decodes, while the listener is still at the start.
  record->bytes_played = record->decode_position;
  record->half_flag = 1;
  // FillSoundHalf takes both the place and the size of the write from half_offset, so it is set
  // first.
  record->half_offset = 0;
  return FillSoundHalf(record);
}

int TrackSoundPositions(ObjectNode* first) {
  return WalkSoundNodes(first, [](ObjectNode* node) {
    SoundRecord* record = SoundRecordOf(node);
    if (!record || record->state < 1) return 0;
    if (QuietenWhenStopping(node, record) || !SoundStreaming(record)) return 0;
    if (!record->sound_buffer) return -310;
    uint32_t play = 0, write = 0;
    if (!DeviceBufferPosition(record->sound_buffer, &play, &write)) return -320;
    int64_t moved = int64_t{play} - record->last_play_cursor;
    // The cursor has wrapped: from 170000 to 3600 in a buffer of 176400 is 10000 bytes. A full lap
    // between two ticks would go unseen, so ticks must come less than a second apart.
    if (moved < 0) moved += record->buffer_size;
    record->last_play_cursor = play;
    const int64_t p = record->bytes_played + moved;
    // While an end is pending the decoder is already in the next pass, and the bounds of the pass
    // still being heard apply.
    const bool pending = record->pending_loop_end_ms != 0;
    const int32_t loop_end = pending ? record->pending_loop_end_ms : record->loop_end_ms;
    const int32_t loop_back = pending ? record->pending_loop_back_ms : record->loop_back_ms;
    if (record->bytes_per_second == 0 || p * 1000 / record->bytes_per_second < loop_end) {
      record->bytes_played = p;
      return 0;
    }
    record->pending_loop_end_ms = 0;
    record->pending_loop_back_ms = 0;
    // With a limit of 3, passes stands at 2 when the third pass ends, and the sound is unloaded. A
    // limit of 0 does not match while passes counts up from 0, so the sound goes on.
    if (record->passes + 1 == record->pass_limit) {
      // The pass limit stays: a later play of the same sound plays as many passes again.
      record->passes = 0;
      record->bytes_played = 0;
      UnloadSound(record);
      // UnloadSound leaves the state alone, so it is set here.
      record->state = 0;
      return 0;
    }
    ++record->passes;
    record->bytes_played = SoundMsToBytes(record, loop_back);
    return 0;
  });
}

int StopSoundBuffer(SoundRecord* record) {
  if (!SoundDeviceOpen() || !record->sound_buffer) return 0;
  DeviceBufferStop(record->sound_buffer);
  return 1;
}

void ReleaseSoundBuffers(SoundRecord* record) {
  // The buffer is stopped before it is released.
  StopSoundBuffer(record);
  ReleaseDeviceBuffer(record->sound_buffer);
  record->sound_buffer = nullptr;
  FreeMemory(record->staging);
  FreeMemory(record->carry);
  record->staging = nullptr;
  record->carry = nullptr;
}

void UnloadSound(SoundRecord* record) {
  // Name, kind and levels stay for the next load; just the start and loop-back points go back to
  // 0.
  ReleaseSoundBuffers(record);
  FreeImage(record);
  record->start_ms = 0;
  record->loop_back_ms = 0;
}

void ReleaseSoundTree(ObjectNode* first) {
  WalkSoundNodes(first, [](ObjectNode* node) {
    if (SoundRecord* record = SoundRecordOf(node)) UnloadSound(record);
    return 0;
  });
}

}  // namespace qv
