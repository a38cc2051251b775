#include "media/movie_length.h"

#include <cstring>
#include <vector>

#include "foundation/byte_reader.h"
#include "foundation/file_io.h"

namespace qv {

namespace {

// count x unit / divisor milliseconds, at most a day. The divisor is below 2^32, so a product
// that does not fit 64 bits is far beyond a day.
int64_t ScaledMs(uint64_t count, uint64_t unit, uint64_t divisor) {
  uint64_t product = 0;
  if (__builtin_mul_overflow(count, unit, &product)) return kMovieLongestMs;
  const uint64_t ms = product / divisor;
  return ms > static_cast<uint64_t>(kMovieLongestMs) ? kMovieLongestMs : static_cast<int64_t>(ms);
}

bool TagIs(const uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

// One RIFF chunk inside [pos, end): its tag, where its data starts and how many of its bytes
// are in the buffer. False when no whole chunk header is left.
struct RiffChunk {
  const uint8_t* tag = nullptr;
  size_t data = 0, size = 0;
  size_t next = 0;  // past the chunk's data and its pad byte; may lie beyond the buffer
};
bool NextRiffChunk(const uint8_t* bytes, size_t pos, size_t end, RiffChunk* chunk) {
  if (pos >= end || end - pos < 8) return false;
  const uint64_t declared = LoadU32(bytes + pos + 4);
  chunk->tag = bytes + pos;
  chunk->data = pos + 8;
  chunk->size = static_cast<size_t>(declared < end - chunk->data ? declared : end - chunk->data);
  const uint64_t next = chunk->data + declared + (declared & 1);
  chunk->next = next > end ? end : static_cast<size_t>(next);
  return true;
}

// The frame count of the extended header inside an "odml" list, or 0.
uint32_t OdmlTotalFrames(const uint8_t* bytes, size_t pos, size_t end) {
  RiffChunk chunk;
  for (; NextRiffChunk(bytes, pos, end, &chunk); pos = chunk.next)
    if (TagIs(chunk.tag, "dmlh") && chunk.size >= 4) return LoadU32(bytes + chunk.data);
  return 0;
}

int64_t AviLengthMs(const uint8_t* bytes, size_t size) {
  if (size < 12 || !TagIs(bytes, "RIFF") || !TagIs(bytes + 8, "AVI ")) return -1;
  RiffChunk list;
  for (size_t pos = 12; NextRiffChunk(bytes, pos, size, &list); pos = list.next) {
    if (!TagIs(list.tag, "LIST") || list.size < 4 || !TagIs(bytes + list.data, "hdrl")) continue;
    uint32_t us_per_frame = 0, frames = 0, odml_frames = 0;
    const size_t end = list.data + list.size;
    RiffChunk chunk;
    for (size_t at = list.data + 4; NextRiffChunk(bytes, at, end, &chunk); at = chunk.next) {
      if (TagIs(chunk.tag, "avih") && chunk.size >= 20) {
        us_per_frame = LoadU32(bytes + chunk.data);
        frames = LoadU32(bytes + chunk.data + 16);
      } else if (TagIs(chunk.tag, "LIST") && chunk.size >= 4 && TagIs(bytes + chunk.data, "odml")) {
        odml_frames = OdmlTotalFrames(bytes, chunk.data + 4, chunk.data + chunk.size);
      }
    }
    // The main header counts the frames of the first RIFF only; a larger file's extended header
    // counts them all.
    if (odml_frames > frames) frames = odml_frames;
    if (us_per_frame == 0 || frames == 0) return -1;
    return ScaledMs(frames, us_per_frame, 1000);
  }
  return -1;
}

// Ogg's page checksum: CRC-32 with the polynomial 0x04C11DB7 unreflected, starting from 0, over
// the page with its checksum field taken as zero.
uint32_t OggCrc(const uint8_t* page, size_t size) {
  uint32_t crc = 0;
  for (size_t i = 0; i < size; ++i) {
    crc ^= static_cast<uint32_t>(i >= 22 && i < 26 ? 0 : page[i]) << 24;
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}

struct OggPage {
  uint8_t flags = 0;
  int64_t granule = 0;
  uint32_t serial = 0;
  const uint8_t* body = nullptr;
  size_t body_size = 0;
  size_t size = 0;  // header and body
};

// A whole page whose checksum matches at p: a stray "OggS" inside a packet is no page.
bool ReadOggPage(const uint8_t* p, size_t left, OggPage* page) {
  if (left < 27 || !TagIs(p, "OggS") || p[4] != 0) return false;
  const size_t header = 27 + size_t{p[26]};
  if (left < header) return false;
  size_t body = 0;
  for (size_t i = 27; i < header; ++i) body += p[i];
  if (left - header < body || OggCrc(p, header + body) != LoadU32(p + 22)) return false;
  page->flags = p[5];
  page->granule =
      static_cast<int64_t>(LoadU32(p + 6) | static_cast<uint64_t>(LoadU32(p + 10)) << 32);
  page->serial = LoadU32(p + 14);
  page->body = p + header;
  page->body_size = body;
  page->size = header + body;
  return true;
}

// A stream whose positions this reader can turn into time: Vorbis counts samples at `rate`,
// Theora frames of denominator/rate seconds, its position split at `shift` bits.
struct OggStream {
  uint32_t serial = 0;
  uint64_t rate = 0, denominator = 1;
  int shift = -1;              // -1 for sound
  bool counts_from_0 = false;  // Theora before 3.2.1 numbers its first frame 0
  int64_t last_granule = -1;
};

bool IdentifyOggStream(const OggPage& page, OggStream* stream) {
  const uint8_t* b = page.body;
  stream->serial = page.serial;
  if (page.body_size >= 16 && std::memcmp(b, "\x01vorbis", 7) == 0) {
    stream->rate = LoadU32(b + 12);
    return stream->rate != 0;
  }
  if (page.body_size >= 42 && std::memcmp(b, "\x80theora", 7) == 0) {
    auto be32 = [](const uint8_t* q) {
      return static_cast<uint32_t>(q[0]) << 24 | q[1] << 16 | q[2] << 8 | q[3];
    };
    stream->rate = be32(b + 22);
    stream->denominator = be32(b + 26);
    stream->shift = ((b[40] << 8 | b[41]) >> 5) & 31;
    stream->counts_from_0 = (b[7] << 16 | b[8] << 8 | b[9]) < 0x030201;
    return stream->rate != 0 && stream->denominator != 0;
  }
  return false;
}

int64_t StreamMs(const OggStream& s) {
  uint64_t count = static_cast<uint64_t>(s.last_granule);
  if (s.shift >= 0)
    count =
        (count >> s.shift) + (count & ((uint64_t{1} << s.shift) - 1)) + (s.counts_from_0 ? 1 : 0);
  return ScaledMs(count, 1000 * s.denominator, s.rate);
}

int64_t OggLengthMs(const uint8_t* head, size_t head_size, const uint8_t* tail, size_t tail_size) {
  // The first pages of every stream come before any other page; a movie has a few streams.
  constexpr size_t kMaxStreams = 16;
  std::vector<OggStream> streams;
  OggPage page;
  for (size_t pos = 0; streams.size() < kMaxStreams &&
                       ReadOggPage(head + pos, head_size - pos, &page) && (page.flags & 0x02);
       pos += page.size) {
    OggStream stream;
    if (IdentifyOggStream(page, &stream)) streams.push_back(stream);
  }
  if (streams.empty()) return -1;
  for (size_t pos = 0; pos < tail_size;) {
    if (!ReadOggPage(tail + pos, tail_size - pos, &page)) {
      ++pos;
      continue;
    }
    // -1: no packet ends on this page.
    for (OggStream& s : streams)
      if (s.serial == page.serial && page.granule >= 0) s.last_granule = page.granule;
    pos += page.size;
  }
  int64_t longest = -1;
  for (const OggStream& s : streams)
    if (s.last_granule >= 0 && StreamMs(s) > longest) longest = StreamMs(s);
  return longest;
}

}  // namespace

int64_t MovieLengthMs(const uint8_t* head, size_t head_size, const uint8_t* tail,
                      size_t tail_size) {
  if (head_size >= 4 && TagIs(head, "RIFF")) return AviLengthMs(head, head_size);
  if (head_size >= 4 && TagIs(head, "OggS")) return OggLengthMs(head, head_size, tail, tail_size);
  return -1;
}

int64_t MovieFileLengthMs(const std::string& path) {
  const OwnedFile owned = OpenOwnedFile(path, "rb");
  FILE* file = owned.get();
  if (!file) return -1;
  const int64_t size = FileSize(file);
  std::vector<uint8_t> head(kMovieHeadBytes), tail(kMovieTailBytes);
  size_t head_size = 0, tail_size = 0;
  if (size > 0) {
    head_size = std::fread(head.data(), 1, head.size(), file);
    const uint64_t tail_start = static_cast<uint64_t>(size) > kMovieTailBytes
                                    ? static_cast<uint64_t>(size) - kMovieTailBytes
                                    : 0;
    if (SeekFile(file, tail_start) == 0) tail_size = std::fread(tail.data(), 1, tail.size(), file);
  }
  return MovieLengthMs(head.data(), head_size, tail.data(), tail_size);
}

}  // namespace qv
