// Sample files of outside packages for the tests that read real input (native only): finding
// them, reading them, and running netpbm's converters as independent decoders.
#pragma once

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/file_io.h"

#ifndef QV_LIBPNG_SOURCE
#define QV_LIBPNG_SOURCE ""
#endif
#ifndef QV_LIBJPEG_SOURCE
#define QV_LIBJPEG_SOURCE ""
#endif

namespace qv::test {

// The unpacked source package: the environment variable when set, else what the build found.
inline std::string SourceFolder(const char* variable, const char* built_in) {
  const char* value = std::getenv(variable);
  return value && *value ? value : built_in;
}

// The unpacked libpng and libjpeg-turbo source packages, whose sample pictures the tests read.
inline std::string LibpngSource() { return SourceFolder("QV_LIBPNG_SOURCE", QV_LIBPNG_SOURCE); }
inline std::string LibjpegSource() { return SourceFolder("QV_LIBJPEG_SOURCE", QV_LIBJPEG_SOURCE); }

inline std::vector<std::string> FilesIn(const std::string& folder, const char* extension) {
  std::vector<std::string> files;
  DIR* dir = opendir(folder.c_str());
  while (dirent* entry = dir ? readdir(dir) : nullptr) {
    std::string name = entry->d_name;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, extension) == 0)
      files.push_back(folder + "/" + name);
  }
  if (dir) closedir(dir);
  std::sort(files.begin(), files.end());
  return files;
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (ReadWholeFile(path, &bytes) != 0) bytes.clear();
  return bytes;
}

inline bool HasTool(const char* name) {
  return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

// A picture in one of netpbm's formats, as an outside tool writes it: samples per pixel (1 or 3)
// of up to 16 bits each.
struct Pnm {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t channels = 0;
  uint32_t maxval = 0;
  std::vector<uint16_t> samples;
};

inline bool ReadPnmToken(std::FILE* in, uint32_t* value) {
  int c = std::fgetc(in);
  while (c == '#' || std::isspace(c)) {
    if (c == '#')
      while (c != '\n' && c != EOF) c = std::fgetc(in);
    c = std::fgetc(in);
  }
  if (!std::isdigit(c)) return false;
  *value = 0;
  for (; std::isdigit(c); c = std::fgetc(in)) *value = *value * 10 + (c - '0');
  return true;  // the one white-space byte after the token is consumed
}

// Runs an outside tool and reads the P4, P5 or P6 picture it prints; false when it prints none.
inline bool RunPnmTool(const std::string& command, Pnm* out) {
  std::FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return false;
  bool ok = std::fgetc(pipe) == 'P';
  int kind = ok ? std::fgetc(pipe) : 0;
  ok = (kind == '4' || kind == '5' || kind == '6') && ReadPnmToken(pipe, &out->width) &&
       ReadPnmToken(pipe, &out->height);
  out->maxval = 1;
  if (ok && kind != '4') ok = ReadPnmToken(pipe, &out->maxval) && out->maxval > 0;
  out->channels = kind == '6' ? 3 : 1;
  size_t count = size_t{out->width} * out->height * out->channels;
  for (size_t row = 0; ok && row < out->height && kind == '4'; ++row) {
    std::vector<uint8_t> bits((out->width + 7) / 8);
    ok = std::fread(bits.data(), 1, bits.size(), pipe) == bits.size();
    for (uint32_t x = 0; ok && x < out->width; ++x)
      out->samples.push_back(bits[x / 8] >> (7 - x % 8) & 1 ? 0 : 1);  // 1 is black
  }
  for (size_t i = 0; ok && i < count && kind != '4'; ++i) {
    int high = out->maxval > 255 ? std::fgetc(pipe) : 0;
    int low = std::fgetc(pipe);
    ok = high != EOF && low != EOF;
    out->samples.push_back(uint16_t(high << 8 | low));
  }
  pclose(pipe);
  return ok && out->samples.size() == count;
}

}  // namespace qv::test
