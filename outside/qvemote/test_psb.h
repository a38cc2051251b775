// The motion-data files our stand-in E-mote library reads: a tiny format of our own, little-endian.
//
//   "QVPSB\0\1\0"                                     magic, 8 bytes
//   u32 model colour 0x00RRGGBB
//   u32 variable count, then per variable: u16 name length, name bytes, f32 initial value
//   u32 timeline count, then per timeline: u16 name length, UTF-8 name bytes, u32 length in frames
//
// The tests write these files with EncodeTestPsb; the library parses them with ParseTestPsb.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace qv {

inline constexpr char kTestPsbMagic[8] = {'Q', 'V', 'P', 'S', 'B', 0, 1, 0};

struct TestPsb {
  uint32_t colour = 0;
  std::vector<std::pair<std::string, float>> variables;
  std::vector<std::pair<std::string, uint32_t>> timelines;
};

inline std::vector<uint8_t> EncodeTestPsb(const TestPsb& psb) {
  std::vector<uint8_t> out(kTestPsbMagic, kTestPsbMagic + 8);
  auto put = [&out](const void* p, size_t n) {
    out.insert(out.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
  };
  auto put_name = [&](const std::string& name) {
    const auto length = static_cast<uint16_t>(name.size());
    put(&length, 2);
    put(name.data(), length);
  };
  put(&psb.colour, 4);
  const auto variables = static_cast<uint32_t>(psb.variables.size());
  put(&variables, 4);
  for (const auto& [name, value] : psb.variables) {
    put_name(name);
    put(&value, 4);
  }
  const auto timelines = static_cast<uint32_t>(psb.timelines.size());
  put(&timelines, 4);
  for (const auto& [name, frames] : psb.timelines) {
    put_name(name);
    put(&frames, 4);
  }
  return out;
}

// false for a bad magic or data that ends early.
inline bool ParseTestPsb(const uint8_t* data, size_t size, TestPsb* psb) {
  size_t pos = 0;
  auto take = [&](void* p, size_t n) {
    if (!data || size - pos < n) return false;
    std::memcpy(p, data + pos, n);
    pos += n;
    return true;
  };
  auto take_name = [&](std::string* name) {
    uint16_t length = 0;
    if (!take(&length, 2) || size - pos < length) return false;
    name->assign(reinterpret_cast<const char*>(data) + pos, length);
    pos += length;
    return true;
  };
  char magic[8];
  if (!take(magic, 8) || std::memcmp(magic, kTestPsbMagic, 8) != 0) return false;
  uint32_t count = 0;
  if (!take(&psb->colour, 4) || !take(&count, 4)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    std::pair<std::string, float> v;
    if (!take_name(&v.first) || !take(&v.second, 4)) return false;
    psb->variables.push_back(std::move(v));
  }
  if (!take(&count, 4)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    std::pair<std::string, uint32_t> t;
    if (!take_name(&t.first) || !take(&t.second, 4)) return false;
    psb->timelines.push_back(std::move(t));
  }
  return true;
}

}  // namespace qv
