// The one bounds-checked reader for data files: reads past the end return 0 and set a sticky
// failure flag, so a parser checks `failed` once after a group of fields instead of before each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace qv {

struct ByteReader {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t pos = 0;
  bool failed = false;

  ByteReader(const uint8_t* d, size_t n, size_t start = 0) : data(d), size(n), pos(start) {
    if (start > n) failed = true;
  }

  size_t Left() const { return failed ? 0 : size - pos; }
  bool Has(size_t count) {
    if (!failed && count <= size - pos) return true;
    failed = true;
    return false;
  }
  void Skip(size_t count) {
    if (Has(count)) pos += count;
  }
  uint8_t U8() { return Has(1) ? data[pos++] : 0; }
  uint16_t U16() {
    if (!Has(2)) return 0;
    uint16_t value = static_cast<uint16_t>(data[pos] | (data[pos + 1] << 8));
    pos += 2;
    return value;
  }
  uint32_t U32() {
    if (!Has(4)) return 0;
    uint32_t value = data[pos] | (data[pos + 1] << 8) | (data[pos + 2] << 16) |
                     (static_cast<uint32_t>(data[pos + 3]) << 24);
    pos += 4;
    return value;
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
