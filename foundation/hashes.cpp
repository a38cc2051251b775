/*
 * Computes two independent 32-bit hashes over raw bytes, one by hand in four-byte words and one
 * through zlib; neither keeps state between calls.
 */
#include "foundation/hashes.h"

#include <zlib.h>

#include "foundation/byte_reader.h"

namespace qv {

uint32_t MurmurHash2(const void* data, size_t length) {
  constexpr uint32_t m = 0x5bd1e995;
  constexpr int r = 24;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  uint32_t h = static_cast<uint32_t>(length);
  while (length >= 4) {
    uint32_t k = LoadU32(bytes);
    k *= m;
    k ^= k >> r;
    k *= m;
    h *= m;
    h ^= k;
    bytes += 4;
    length -= 4;
  }
  // The one to three bytes left over fold in from the highest down. Only case 1 multiplies, so the
  // others must fall through to it.
  switch (length) {
    case 3:
      h ^= static_cast<uint32_t>(bytes[2]) << 16;
      [[fallthrough]];
    case 2:
      h ^= static_cast<uint32_t>(bytes[1]) << 8;
      [[fallthrough]];
    case 1:
      h ^= bytes[0];
      h *= m;
  }
  h ^= h >> 13;
  h *= m;
  h ^= h >> 15;
  return h;
}

uint32_t Crc32(const void* bytes, size_t length) {
  uLong crc = crc32(0L, Z_NULL, 0);
  const auto* p = static_cast<const Bytef*>(bytes);
  // zlib takes lengths as uInt; feed larger buffers in pieces.
  while (length > 0) {
    uInt piece = length > 0x40000000u ? 0x40000000u : static_cast<uInt>(length);
    // The running crc goes back in with each piece, so splitting does not change the result.
    crc = crc32(crc, p, piece);
    p += piece;
    length -= piece;
  }
  return static_cast<uint32_t>(crc);
}

}  // namespace qv
