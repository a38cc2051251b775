// Sound files made in memory, for the sound tests, the benchmark and the demo: PCM WAVE files and
// Ogg Vorbis files encoded with libvorbisenc, each from samples the caller knows. Whoever includes
// this links vorbisenc.
#pragma once

#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/byte_reader.h"

namespace qv {

// A RIFF WAVE image around PCM data (format tag 1 unless told).
inline std::vector<uint8_t> MakeWave(const std::vector<uint8_t>& data, uint16_t channels,
                                     uint32_t rate, uint16_t bits, uint16_t tag = 1) {
  std::vector<uint8_t> out;
  const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
  for (char c : std::string("RIFF")) out.push_back(static_cast<uint8_t>(c));
  PutU32(&out, static_cast<uint32_t>(36 + data.size()));
  for (char c : std::string("WAVEfmt ")) out.push_back(static_cast<uint8_t>(c));
  PutU32(&out, 16);
  PutU16(&out, tag);
  PutU16(&out, channels);
  PutU32(&out, rate);
  PutU32(&out, rate * align);
  PutU16(&out, align);
  PutU16(&out, bits);
  for (char c : std::string("data")) out.push_back(static_cast<uint8_t>(c));
  PutU32(&out, static_cast<uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// Bytes that differ from each of their neighbours, so a misplaced copy shows.
inline std::vector<uint8_t> CountingPcm(size_t size) {
  std::vector<uint8_t> out(size);
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
  return out;
}

// Encodes `frames` of the samples sample(frame, channel) (-1..1) into an Ogg Vorbis image.
template <typename Sample>
std::vector<uint8_t> EncodeOggSamples(uint32_t frames, int channels, long rate, Sample sample) {
  vorbis_info info;
  vorbis_info_init(&info);
  vorbis_encode_init_vbr(&info, channels, rate, 0.3f);
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 1);
  std::vector<uint8_t> out;
  auto put_page = [&out](const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
  };
  ogg_packet header, header_comment, header_code;
  vorbis_analysis_headerout(&dsp, &comment, &header, &header_comment, &header_code);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &header_comment);
  ogg_stream_packetin(&stream, &header_code);
  ogg_page page;
  while (ogg_stream_flush(&stream, &page)) put_page(page);
  uint32_t done = 0;
  bool end = false;
  while (!end) {
    const uint32_t n = done < frames ? std::min<uint32_t>(1024, frames - done) : 0;
    if (n > 0) {
      float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
      for (uint32_t i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c) buffer[c][i] = static_cast<float>(sample(done + i, c));
      vorbis_analysis_wrote(&dsp, static_cast<int>(n));
      done += n;
    } else {
      vorbis_analysis_wrote(&dsp, 0);
    }
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page)) {
          put_page(page);
          if (ogg_page_eos(&page)) end = true;
        }
      }
    }
  }
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

// A sine of `hz` at half amplitude on every channel.
inline std::vector<uint8_t> EncodeOgg(uint32_t frames, int channels, long rate, double hz) {
  return EncodeOggSamples(frames, channels, rate, [hz, rate](uint32_t frame, int) {
    return 0.5 * std::sin(frame * hz * 6.283185307 / rate);
  });
}

// The whole stream decoded in one go (16-bit little-endian interleaved), through callbacks of
// its own: the reference the engine's half-by-half decoding is held to.
inline std::vector<uint8_t> DecodeOgg(const std::vector<uint8_t>& image) {
  struct Source {
    const std::vector<uint8_t>* bytes;
    size_t at;
  } source{&image, 0};
  auto read = [](void* out, size_t size, size_t count, void* data) -> size_t {
    auto* from = static_cast<Source*>(data);
    const size_t n = std::min(size * count, from->bytes->size() - from->at);
    std::memcpy(out, from->bytes->data() + from->at, n);
    from->at += n;
    return n;
  };
  std::vector<uint8_t> pcm;
  OggVorbis_File file;
  if (ov_open_callbacks(&source, &file, nullptr, 0, {read, nullptr, nullptr, nullptr}) != 0)
    return pcm;
  char chunk[4096];
  int link = 0;
  for (long got; (got = ov_read(&file, chunk, sizeof chunk, 0, 2, 1, &link)) > 0;)
    pcm.insert(pcm.end(), chunk, chunk + got);
  ov_clear(&file);
  return pcm;
}

}  // namespace qv
