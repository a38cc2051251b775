// The one bounds-checked reader for data files: reads past the end return 0 and set a sticky
// failure flag, so a parser checks `failed` once after a group of fields instead of before each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace qv {

// Little-endian words at p; the caller has checked that the bytes are there.
inline uint16_t LoadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t LoadU32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Stores little-endian words at p; the caller has made room for them.
inline void StoreU16(uint8_t* p, uint16_t value) {
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
}
inline void StoreU32(uint8_t* p, uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Appends little-endian words, as every data file of the engine stores them.
inline void PutU16(std::vector<uint8_t>* out, uint16_t value) {
  out->push_back(static_cast<uint8_t>(value));
  out->push_back(static_cast<uint8_t>(value >> 8));
}
inline void PutU32(std::vector<uint8_t>* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}
inline void PutU64(std::vector<uint8_t>* out, uint64_t value) {
  for (int i = 0; i < 8; ++i) out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

struct ByteReader {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t pos = 0;
  bool failed = false;

  ByteReader(const uint8_t* d, size_t n, size_t start = 0) : data(d), size(n), pos(start) {
    if (start > n) failed = true;
  }

  size_t Left() const { return failed ? 0 : size - pos; }
  // Counts and offsets are 64-bit so that a stored 32-bit field times an element size cannot
  // wrap on a 32-bit host before it is compared.
  bool Has(uint64_t count) {
    if (!failed && count <= size - pos) return true;
    failed = true;
    return false;
  }
  void Skip(uint64_t count) {
    if (Has(count)) pos += static_cast<size_t>(count);
  }
  // Moves to an offset from the start; one past the end fails and leaves the reader at the end.
  void Seek(uint64_t offset) {
    if (offset > size) {
      failed = true;
      pos = size;
    } else {
      pos = static_cast<size_t>(offset);
    }
  }
  uint8_t U8() { return Has(1) ? data[pos++] : 0; }
  uint16_t U16() {
    if (!Has(2)) return 0;
    pos += 2;
    return LoadU16(data + pos - 2);
  }
  uint32_t U32() {
    if (!Has(4)) return 0;
    pos += 4;
    return LoadU32(data + pos - 4);
  }
  uint64_t U64() {
    uint64_t low = U32();
    return low | (static_cast<uint64_t>(U32()) << 32);
  }
  double F64() {
    uint64_t bits = U64();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  // A NUL-terminated text; fails when the NUL is missing.
  std::string Text() {
    if (failed) return "";
    const void* nul = std::memchr(data + pos, 0, size - pos);
    if (!nul) {
      failed = true;
      return "";
    }
    size_t length = static_cast<const uint8_t*>(nul) - (data + pos);
    std::string text(reinterpret_cast<const char*>(data + pos), length);
    pos += length + 1;
    return text;
  }
  std::string Bytes(size_t count) {
    if (!Has(count)) return "";
    std::string text(reinterpret_cast<const char*>(data + pos), count);
    pos += count;
    return text;
  }
};

}  // namespace qv
