// Real pictures nobody here made: the sample folders that the PNG and JPEG libraries' Debian
// source packages ship (scripts/build_deps.sh unpacks them). Every picture file there goes through
// LoadCg. Valid ones must give the pixels of an independent decode (libpng's simplified API,
// libjpeg's plain RGB path, netpbm's bmptopnm); damaged ones must be refused with a numbered
// error; none may crash. The folders exist only on the build machine, so this runs natively.
#ifndef _WIN32

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/engine_reset.h"
#include "foundation/error_report.h"
#include "foundation/file_io.h"
#include "foundation/file_locator.h"
#include "graphics/codecs/image_loader.h"
#include "tests/unit/image_files.h"
#include "tests/unit/sample_files.h"

namespace qv {
namespace {

using test::FilesIn;
using test::HasTool;
using test::Pnm;
using test::ReadBytes;
using test::RunPnmTool;
using test::SourceFolder;

// An independent decode: for every pixel the lowest and the highest B, G, R, A words allowed
// (equal unless a gamma correction leaves room for the decoders' rounding).
struct Reference {
  bool ok = false;
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint32_t> low;
  std::vector<uint32_t> high;
};

struct Decoded {
  int result = -1;
  uint32_t error = 0;  // the last number reported
  int32_t width = 0;
  int32_t height = 0;
  uint8_t has_alpha = 0;
  std::vector<uint32_t> pixels;
};

// Through the whole loader: the bytes as a file of the file cache.
Decoded LoadThroughEngine(const std::vector<uint8_t>& bytes, const char* cache_name) {
  ResetEngineState();
  gFileCache.groups[0].push_back({cache_name, FileTypeFromExt(cache_name), bytes});
  ObjectNode node{};
  ImagePayload* payload = NewImagePayload(&node);
  Decoded out;
  out.result = LoadCg(payload, cache_name);
  out.error = gErrorReport.last_number;
  if (out.result == 0) {
    out.width = payload->width;
    out.height = payload->height;
    out.has_alpha = payload->has_alpha;
    out.pixels.resize(size_t(out.width) * out.height);
    std::memcpy(out.pixels.data(), payload->pixels, out.pixels.size() * 4);
  }
  FreeImagePayload(payload);
  ResetEngineState();
  return out;
}

void ExpectSame(const Decoded& got, const Reference& want, const std::string& file) {
  ASSERT_EQ(got.width, int32_t(want.width)) << file;
  ASSERT_EQ(got.height, int32_t(want.height)) << file;
  for (size_t i = 0; i < got.pixels.size(); ++i) {
    bool same = true;
    if (want.low[i] >> 24 == 0) {
      same = got.pixels[i] == kTransparentPixel;
    } else {
      for (int shift = 0; shift < 32; shift += 8) {
        uint32_t value = got.pixels[i] >> shift & 0xFF;
        same = same && value >= (want.low[i] >> shift & 0xFF) &&
               value <= (want.high[i] >> shift & 0xFF);
      }
    }
    if (!same) {
      ADD_FAILURE() << file << ": pixel " << i << " is " << std::hex << got.pixels[i]
                    << ", the reference " << want.low[i] << " to " << want.high[i];
      return;
    }
  }
}

// A sample as the decoders give it in 8 bits: 16-bit samples lose their low byte, fewer bits are
// stretched to the full range.
uint32_t To8Bits(uint32_t sample, uint32_t maxval) {
  if (maxval == 65535) return sample >> 8;
  return (sample * 255 + maxval / 2) / maxval;
}

// --- PNG ---------------------------------------------------------------------------------------

uint32_t BigU32(const uint8_t* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// The data of the first chunk of the type before the image data, empty when there is none.
std::vector<uint8_t> ChunkBefore(const std::vector<uint8_t>& file, const char* wanted) {
  for (size_t pos = 8; pos + 12 <= file.size();) {
    uint32_t length = BigU32(&file[pos]);
    const char* type = reinterpret_cast<const char*>(&file[pos + 4]);
    if (std::memcmp(type, "IDAT", 4) == 0 || length > file.size() - pos - 12) break;
    if (std::memcmp(type, wanted, 4) == 0)
      return {file.begin() + pos + 8, file.begin() + pos + 8 + length};
    pos += 12 + size_t{length};
  }
  return {};
}

// The gamma the file declares (an sRGB chunk counts as 1 / 2.2), 0 for none.
double DeclaredGamma(const std::vector<uint8_t>& file) {
  if (!ChunkBefore(file, "sRGB").empty()) return 1 / 2.2;
  std::vector<uint8_t> gamma = ChunkBefore(file, "gAMA");
  return gamma.size() == 4 ? BigU32(gamma.data()) / 100000.0 : 0;
}

// netpbm's PNG reader (the file's own samples, without gamma), then the correction for a 2.2
// display where the file's gamma asks for one. libpng leaves a correction within 5 % of 1 undone,
// corrects 8-bit samples through a rounded table and 16-bit ones from about their high byte: the
// allowed range covers that. The reader may use 256 MB, hundreds of times what any sample picture
// needs: a damaged file that declares a chunk of a gigabyte is then refused at once, where it
// would otherwise allocate and fill that gigabyte before it finds the file's end.
Reference ReferencePng(const std::string& path, const std::vector<uint8_t>& file) {
  Reference ref;
  Pnm colour, alpha;
  const std::string reader = "ulimit -v 262144; pngtopnm ";
  if (!RunPnmTool(reader + "'" + path + "'", &colour) ||
      !RunPnmTool(reader + "-alpha '" + path + "'", &alpha) || alpha.width != colour.width ||
      alpha.height != colour.height)
    return ref;
  ref.ok = true;
  ref.width = colour.width;
  ref.height = colour.height;
  // pngtopnm's alpha leaves out the transparent colour of an RGB file: compare with it here.
  std::vector<uint8_t> key = ChunkBefore(file, "tRNS");
  if (colour.channels == 3 && key.size() == 6) {
    for (size_t i = 0; i < alpha.samples.size(); ++i) {
      bool keyed = true;
      for (int c = 0; c < 3; ++c)
        keyed = keyed && colour.samples[3 * i + c] == (key[2 * c] << 8 | key[2 * c + 1]);
      if (keyed) alpha.samples[i] = 0;
    }
  }
  double gamma = DeclaredGamma(file);
  bool corrected = gamma > 0 && std::fabs(gamma * 2.2 - 1) >= 0.05;
  auto corrected_range = [&](uint32_t sample, uint32_t* low, uint32_t* high) {
    if (!corrected) {
      *low = *high = To8Bits(sample, colour.maxval);
      return;
    }
    uint32_t from = colour.maxval == 65535 ? sample & 0xFF00 : sample;
    uint32_t to = colour.maxval == 65535 ? sample | 0xFF : sample;
    auto f = [&](uint32_t v) {
      return 255 * std::pow(double(v) / colour.maxval, 1 / (gamma * 2.2));
    };
    *low = uint32_t(std::max(0.0, std::floor(f(from)) - 1));
    *high = uint32_t(std::min(255.0, std::ceil(f(to)) + 1));
  };
  for (size_t i = 0; i < size_t{ref.width} * ref.height; ++i) {
    uint32_t a = To8Bits(alpha.samples[i], alpha.maxval);
    uint32_t low = a << 24, high = a << 24;
    for (uint32_t c = 0; c < 3; ++c) {
      uint32_t sample = colour.samples[i * colour.channels + (colour.channels == 3 ? c : 0)];
      uint32_t lo, hi;
      corrected_range(sample, &lo, &hi);
      low |= lo << (16 - 8 * c);  // R, G, B into bytes 2, 1, 0
      high |= hi << (16 - 8 * c);
    }
    ref.low.push_back(low);
    ref.high.push_back(high);
  }
  return ref;
}

std::string PngFolder() { return test::LibpngSource() + "/contrib"; }

TEST(ImageSamples, PngSuiteAndTestPicturesDecodeLikeLibpng) {
  std::vector<std::string> files;
  for (const char* folder : {"/pngsuite", "/pngsuite/interlaced", "/testpngs"}) {
    std::vector<std::string> more = FilesIn(PngFolder() + folder, ".png");
    files.insert(files.end(), more.begin(), more.end());
  }
  if (files.empty())
    GTEST_SKIP() << "no libpng samples in " << PngFolder() << " (scripts/build_deps.sh unpacks "
                 << "them; QV_LIBPNG_SOURCE names another libpng source folder)";
  if (!HasTool("pngtopnm")) GTEST_SKIP() << "netpbm's pngtopnm is not installed (scripts/setup.sh)";
  for (const std::string& path : files) {
    std::vector<uint8_t> file = ReadBytes(path);
    Reference want = ReferencePng(path, file);
    ASSERT_TRUE(want.ok) << path;
    Decoded got = LoadThroughEngine(file, "sample.png");
    ASSERT_EQ(got.result, 0) << path << ": error " << got.error;
    uint8_t colour_type = file[25];
    EXPECT_EQ(got.has_alpha, colour_type == 4 || colour_type == 6) << path;
    ExpectSame(got, want, path);
  }
  std::printf("%zu libpng sample pictures decoded\n", files.size());
}

// libpng's collection of files that once crashed readers. Ours must refuse exactly those that
// netpbm's reader refuses, with a numbered error, and show the rest right.
TEST(ImageSamples, DamagedPngFilesAreRefusedWithoutACrash) {
  std::vector<std::string> files = FilesIn(PngFolder() + "/testpngs/crashers", ".png");
  if (files.empty()) GTEST_SKIP() << "no libpng crash samples in " << PngFolder();
  if (!HasTool("pngtopnm")) GTEST_SKIP() << "netpbm's pngtopnm is not installed (scripts/setup.sh)";
  int refused = 0;
  for (const std::string& path : files) {
    std::vector<uint8_t> file = ReadBytes(path);
    Reference want = ReferencePng(path, file);
    Decoded got = LoadThroughEngine(file, "sample.png");
    if (!want.ok) {
      ++refused;
      EXPECT_NE(got.result, 0) << path << " decoded, but netpbm refuses it";
      EXPECT_EQ(got.error, 100200u) << path;
      continue;
    }
    ASSERT_EQ(got.result, 0) << path << ": error " << got.error;
    ExpectSame(got, want, path);
  }
  std::printf("%zu damaged PNG files: %d refused, the rest decoded\n", files.size(), refused);
}

// --- libjpeg's test pictures -------------------------------------------------------------------

std::string JpegFolder() { return test::LibjpegSource() + "/testimages"; }

TEST(ImageSamples, JpegTestPicturesDecodeLikeLibjpeg) {
  std::vector<std::string> files = FilesIn(JpegFolder(), ".jpg");
  if (files.empty())
    GTEST_SKIP() << "no libjpeg-turbo samples in " << JpegFolder() << " (scripts/build_deps.sh "
                 << "unpacks them; QV_LIBJPEG_SOURCE names another source folder)";
  for (const std::string& path : files) {
    std::vector<uint8_t> file = ReadBytes(path);
    Reference want;
    want.ok = test::ReferenceJpegPixels(file, &want.width, &want.height, &want.low);
    want.high = want.low;
    Decoded got = LoadThroughEngine(file, "sample.jpg");
    // 12-bit samples are beyond an 8-bit libjpeg: both refuse them.
    ASSERT_EQ(got.result == 0, want.ok) << path;
    if (!want.ok) {
      EXPECT_EQ(got.error, 100210u) << path;
      continue;
    }
    ExpectSame(got, want, path);
  }
}

// netpbm's BMP reader.
Reference ReferenceBmp(const std::string& path) {
  Reference ref;
  Pnm pnm;
  if (!RunPnmTool("bmptopnm '" + path + "'", &pnm)) return ref;
  ref = {true, pnm.width, pnm.height, {}, {}};
  for (size_t i = 0; i < size_t{pnm.width} * pnm.height; ++i) {
    const uint16_t* s = &pnm.samples[i * pnm.channels];
    uint32_t r = To8Bits(s[0], pnm.maxval), g = To8Bits(s[pnm.channels == 3], pnm.maxval),
             b = To8Bits(s[pnm.channels == 3 ? 2 : 0], pnm.maxval);
    ref.low.push_back(0xFF000000u | r << 16 | g << 8 | b);
  }
  ref.high = ref.low;
  return ref;
}

TEST(ImageSamples, BmpTestPicturesDecodeLikeNetpbm) {
  std::vector<std::string> files = FilesIn(JpegFolder(), ".bmp");
  if (files.empty()) GTEST_SKIP() << "no libjpeg-turbo samples in " << JpegFolder();
  if (!HasTool("bmptopnm")) GTEST_SKIP() << "netpbm's bmptopnm is not installed (scripts/setup.sh)";
  for (const std::string& path : files) {
    Decoded got = LoadThroughEngine(ReadBytes(path), "sample.bmp");
    ASSERT_EQ(got.result, 0) << path << ": error " << got.error;
    Reference want = ReferenceBmp(path);
    ASSERT_TRUE(want.ok) << path;
    ExpectSame(got, want, path);
  }
}

}  // namespace
}  // namespace qv

#endif  // _WIN32
