// Movie lengths from headers: AVI main and extended headers and Ogg streams' last positions as
// tables of made files, damaged and cut ones among them, and the headless back-end ending a movie
// after its length in game time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/byte_reader.h"
#include "foundation/platform.h"
#include "media/movie_length.h"
#include "media/movie_player.h"
#include "media/movie_state.h"

namespace qv {
namespace {

using Bytes = std::vector<uint8_t>;

// Copies exactly four bytes and no terminating zero, so the tag must be four characters long,
// padded with a space where needed, as in "AVI ".
void PutTag(Bytes* out, const char* tag) { out->insert(out->end(), tag, tag + 4); }

// Builds a RIFF chunk: tag, size, data, then a zero byte when the data's length is odd. The pad is
// not counted in the size: 33 bytes of data declare 33 but take 8 + 33 + 1 = 42. UINT32_MAX for
// declared means the true size; another value goes in as given, so a case can make the size
// disagree with the data.
Bytes Chunk(const char* tag, const Bytes& data, uint32_t declared = UINT32_MAX) {
  Bytes out;
  PutTag(&out, tag);
  PutU32(&out, declared == UINT32_MAX ? static_cast<uint32_t>(data.size()) : declared);
  out.insert(out.end(), data.begin(), data.end());
  if (data.size() & 1) out.push_back(0);
  return out;
}

// The list's type is part of its data, so a list without chunks still declares a size of 4.
Bytes List(const char* type, const std::vector<Bytes>& chunks, uint32_t declared = UINT32_MAX) {
  Bytes data;
  PutTag(&data, type);
  for (const Bytes& c : chunks) data.insert(data.end(), c.begin(), c.end());
  return Chunk("LIST", data, declared);
}

// Of the 56 bytes only the microseconds per frame, at offset 0, and the frame count, at offset 16,
// are set; 40000 and 25 make 1,000,000 us, or 1000 ms.
Bytes MainHeader(uint32_t us_per_frame, uint32_t frames) {
  Bytes avih(56, 0);
  StoreU32(avih.data(), us_per_frame);
  StoreU32(avih.data() + 16, frames);
  return Chunk("avih", avih);
}

Bytes Avi(const std::vector<Bytes>& top) {
  Bytes data;
  PutTag(&data, "AVI ");
  for (const Bytes& c : top) data.insert(data.end(), c.begin(), c.end());
  return Chunk("RIFF", data);
}

// Passes the same bytes as the file's start and as its end, as for a file small enough to be read
// whole.
int64_t LengthOf(const Bytes& file) {
  return MovieLengthMs(file.data(), file.size(), file.data(), file.size());
}

TEST(MovieLength, AviHeaders) {
  const Bytes stream_list = List("strl", {Chunk("strh", Bytes(56, 0))});
  // The extended header's data is just its frame count. In its case 3000 frames of 40 ms give
  // 120000 ms, where the main header's 1000 frames would give 40000.
  Bytes odml(4, 0);
  StoreU32(odml.data(), 3000);
  const Bytes whole = Avi({List("hdrl", {MainHeader(40000, 25), stream_list}), List("movi", {})});
  struct Case {
    const char* name;
    Bytes file;
    int64_t ms;
  };
  // A length of -1 means unknown. Fractions of a millisecond are dropped: 300 frames of 33367 us
  // are 10010.1 ms, expected as 10010. The cut at 40 bytes keeps the frame time, at bytes 32 to
  // 35, but loses the frame count, which would start at byte 48.
  const Case cases[] = {
      {"25 frames of 40 ms", whole, 1000},
      {"a junk chunk before the headers",
       Avi({Chunk("JUNK", Bytes(33, 7)), List("hdrl", {MainHeader(33367, 300)})}), 10010},
      {"the extended header counts the frames of every RIFF",
       Avi({List("hdrl",
                 {MainHeader(40000, 1000), stream_list, List("odml", {Chunk("dmlh", odml)})})}),
       120000},
      {"the list's size beyond the file", Avi({List("hdrl", {MainHeader(40000, 50)}, 0xFFFFFFF0u)}),
       2000},
      {"a header past the list's end is not read", Avi({List("hdrl", {}), MainHeader(40000, 50)}),
       -1},
      {"no frame time", Avi({List("hdrl", {MainHeader(0, 25)})}), -1},
      {"no frames", Avi({List("hdrl", {MainHeader(40000, 0)})}), -1},
      {"no main header", Avi({List("hdrl", {stream_list})}), -1},
      {"the largest header is a day", Avi({List("hdrl", {MainHeader(UINT32_MAX, UINT32_MAX)})}),
       kMovieLongestMs},
      {"a sound file", Chunk("RIFF", Bytes{'W', 'A', 'V', 'E'}), -1},
      {"cut in its main header", Bytes(whole.begin(), whole.begin() + 40), -1},
      {"nothing", {}, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(LengthOf(c.file), c.ms) << c.name;
}

// Ogg pages as a muxer writes them: one packet each (the lacing values of its size), checksummed.
uint32_t PageCrc(const Bytes& page) {
  // Ogg's CRC starts at 0, takes the highest bit first and is not inverted at the end, unlike the
  // common zip CRC-32 over the same polynomial.
  uint32_t crc = 0;
  for (uint8_t byte : page) {
    crc ^= static_cast<uint32_t>(byte) << 24;
    for (int i = 0; i < 8; ++i) crc = (crc << 1) ^ ((crc >> 31) ? 0x04C11DB7u : 0);
  }
  return crc;
}

// The page's sequence number stays 0 throughout. The segment count is a single byte, so a packet
// may have at most 65024 bytes; a longer one would wrap the count.
Bytes Page(uint32_t serial, uint8_t flags, int64_t granule, const Bytes& packet) {
  Bytes page;
  PutTag(&page, "OggS");
  page.push_back(0);
  page.push_back(flags);
  PutU64(&page, static_cast<uint64_t>(granule));
  PutU32(&page, serial);
  PutU32(&page, 0);  // sequence
  PutU32(&page, 0);  // checksum
  // A packet ends at the first lacing value below 255, so one is added even when it is 0: 300
  // bytes give 255 and 45, 255 bytes give 255 and 0.
  Bytes lacing(packet.size() / 255, 255);
  lacing.push_back(static_cast<uint8_t>(packet.size() % 255));
  page.push_back(static_cast<uint8_t>(lacing.size()));
  page.insert(page.end(), lacing.begin(), lacing.end());
  page.insert(page.end(), packet.begin(), packet.end());
  // The checksum covers the whole page with its own field, bytes 22 to 25, still zero, so it is
  // stored last.
  StoreU32(page.data() + 22, PageCrc(page));
  return page;
}

// The type byte, the name, a four-byte version and the channel count take 12 bytes, which puts the
// sample rate at offset 12.
Bytes VorbisId(uint32_t rate) {
  Bytes id = {1, 'v', 'o', 'r', 'b', 'i', 's', 0, 0, 0, 0, 2};
  PutU32(&id, rate);
  id.resize(30, 0);
  return id;
}

Bytes TheoraId(uint32_t version, uint32_t fps_num, uint32_t fps_den, int shift) {
  Bytes id(42, 0);
  const char magic[] = "\x80theora";
  std::copy(magic, magic + 7, id.begin());
  // Theora's numbers have their high byte first, so they are written by shifts: version 0x030201
  // becomes 3, 2, 1.
  for (int i = 0; i < 3; ++i) id[7 + i] = static_cast<uint8_t>(version >> (16 - 8 * i));
  for (int i = 0; i < 4; ++i) {
    id[22 + i] = static_cast<uint8_t>(fps_num >> (24 - 8 * i));
    id[26 + i] = static_cast<uint8_t>(fps_den >> (24 - 8 * i));
  }
  // The key frame shift is five bits wide and straddles the last two bytes: a shift of 6 gives
  // 0x00C0, so byte 40 is 0 and byte 41 is 0xC0.
  const uint16_t bits = static_cast<uint16_t>(shift << 5);
  id[40] = static_cast<uint8_t>(bits >> 8);
  id[41] = static_cast<uint8_t>(bits);
  return id;
}

Bytes Join(const std::vector<Bytes>& parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(MovieLength, OggStreams) {
  constexpr uint8_t kFirst = 2, kLast = 4;
  const Bytes video = Page(7, kFirst, 0, TheoraId(0x030201, 25, 1, 6));
  const Bytes sound = Page(9, kFirst, 0, VorbisId(22050));
  const Bytes data(300, 0x55);
  // Frame 2 after key frame 48: 50 frames at 25 a second.
  const Bytes video_end = Page(7, kLast, (48 << 6) | 2, data);
  const Bytes sound_3s = Page(9, kLast, 3 * 22050, data);
  Bytes stray = video_end;
  // The header takes 27 bytes and two lacing values, so byte 30 lies in the packet: the page still
  // parses and only the checksum tells it apart.
  stray[30] ^= 1;  // its checksum no longer matches: a packet's bytes that look like a page
  struct Case {
    const char* name;
    Bytes file;
    int64_t ms;
  };
  // A known stream with no usable last page has length 0, while an unknown stream or a zero rate
  // gives -1. The same video end position counts 50 frames for version 3.2.1 and 51 for 3.2.0,
  // hence 2000 and 2040 ms.
  const Case cases[] = {
      {"the longer stream ends the movie", Join({video, sound, video_end, sound_3s}), 3000},
      {"the video alone", Join({video, sound, video_end}), 2000},
      {"Theora before 3.2.1 numbers frames from 0",
       Join({Page(7, kFirst, 0, TheoraId(0x030200, 25, 1, 6)), video_end}), 2040},
      {"a 30000/1001 frame rate",
       Join({Page(7, kFirst, 0, TheoraId(0x030201, 30000, 1001, 0)), Page(7, kLast, 300, data)}),
       10010},
      {"a last page on which no packet ends",
       Join({video, sound, sound_3s, Page(9, kLast, -1, data)}), 3000},
      {"a damaged page after the end", Join({video, video_end, stray}), 2000},
      {"no whole page after the first: length 0", Join({video, stray}), 0},
      {"a stream this reader does not know",
       Join({Page(5, kFirst, 0, Bytes(64, 'x')), Page(5, kLast, 1000, data)}), -1},
      {"a rate of 0", Join({Page(9, kFirst, 0, VorbisId(0)), sound_3s}), -1},
      {"cut inside its first page", Bytes(video.begin(), video.begin() + 40), -1},
      {"the largest position is a day", Join({sound, Page(9, kLast, INT64_MAX, data)}),
       kMovieLongestMs},
  };
  for (const Case& c : cases) EXPECT_EQ(LengthOf(c.file), c.ms) << c.name;

  // The tail read from the end of a larger file starts inside a page and ends at the file's end.
  const Bytes file = Join({video, sound, video_end, Bytes(5000, 0), sound_3s});
  // The tail is 100 filler zeros and then the 329-byte sound page. The 200-byte head holds both
  // first pages, 70 and 58 bytes, but only the start of the video's last page, so the answer must
  // come from the sound.
  const size_t tail = sound_3s.size() + 100;
  EXPECT_EQ(MovieLengthMs(file.data(), 200, file.data() + file.size() - tail, tail), 3000);
}

TEST(MovieLength, HeadlessMovieEndsAfterItsLengthInGameTime) {
  gHeadlessPlatform.time_fixed = true;
  gHeadlessPlatform.time_ms = 5000;
  gNullMovie = NullMoviePlayer();
  gNullMovie.end_pending = true;
  gNullMovie.started_ms = 5000;
  // The end is due at 5000 + 1000 = 6000: at 5999 the movie still plays, at 6000 exactly it ends.
  gNullMovie.length_ms = 1000;
  gMovie.playing = 1;
  gHeadlessPlatform.time_ms = 5999;
  EndHeadlessMovieWhenDue();
  EXPECT_EQ(gMovie.playing, 1);
  gHeadlessPlatform.time_ms = 6000;
  EndHeadlessMovieWhenDue();
  EXPECT_EQ(gMovie.playing, 0);
  EXPECT_EQ(gNullMovie.calls, std::vector<std::string>{"end"});

  // Without a length the end comes at once; a movie stopped first has none to report.
  gNullMovie = NullMoviePlayer();
  gNullMovie.end_pending = true;
  gMovie.playing = 1;
  EndHeadlessMovieWhenDue();
  EXPECT_EQ(gMovie.playing, 0);
  gNullMovie = NullMoviePlayer();
  // The movie is already not playing here, after the end above, so the pending end is dropped
  // without an "end" call.
  gNullMovie.end_pending = true;
  EndHeadlessMovieWhenDue();
  EXPECT_TRUE(gNullMovie.calls.empty());
  EXPECT_FALSE(gNullMovie.end_pending);

  // These records are global and outlive the test; a clock left fixed or a movie left pending
  // would leak into tests run later in the same process.
  gNullMovie = NullMoviePlayer();
  ResetMovieState();
  ResetPlatformState();
}

}  // namespace
}  // namespace qv
