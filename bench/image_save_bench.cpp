// Saving a 1280 x 720 picture: each writer (temporary file, checked writes, rename) beside the bare
// library call writing the same picture with the same settings straight into the file. The
// summary prints each writer's ratio to its bare call: the temporary file's cost (wall-clock
// time, since the difference is in the file system).
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_summary.h"
#include "graphics/codecs/image_encoders.h"
#include "graphics/codecs/jpeg_support.h"
#include "graphics/image_payload.h"

namespace {

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;

struct BenchPicture {
  qv::ImagePayload image{};
  std::vector<uint8_t> buffer;
  BenchPicture() {
    // One row and four bytes more than the pixels take: 5120 * 721 + 4 = 3691524 bytes, of which
    // the picture fills 3686400.
    buffer.resize(static_cast<size_t>(kWidth) * 4 * (kHeight + 1) + 4);
    uint32_t noise = 1;
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x) {
        // A linear congruential step that wraps modulo 2^32. The shift by 29 below keeps the top
        // three bits, which vary better than the low ones, as noise of 0..7.
        noise = noise * 1103515245u + 12345u;
        uint8_t* p = &buffer[(static_cast<size_t>(y) * kWidth + x) * 4];
        p[0] = static_cast<uint8_t>(x * 255 / kWidth + (noise >> 29));
        p[1] = static_cast<uint8_t>(y * 255 / kHeight);
        p[2] = static_cast<uint8_t>(x + y);
        p[3] = 255;
      }
    image.pixels = buffer.data();
    image.width = kWidth;
    image.height = kHeight;
    image.has_alpha = 1;
  }
};

BenchPicture& Picture() {
  static BenchPicture picture;
  return picture;
}

std::string BenchPath(const char* name) {
  const char* folder = std::getenv("TMPDIR");
  // The writer and the bare call of a kind get the same path, so both are timed on the same file
  // system.
  return std::string(folder ? folder : "/tmp") + "/qv_bench_" + name;
}

void BarePng(FILE* file, int level) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here, so the jump point has to be set before the calls
  // that write.
  if (setjmp(png_jmpbuf(png)) != 0) return;
  png_init_io(png, file);
  png_set_filter(png, 0, PNG_ALL_FILTERS);
  png_set_compression_level(png, level);
  png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // The buffer is B, G, R, A and the file R, G, B, A. The swap has to be set before the first row
  // is written.
  png_set_bgr(png);
  for (int32_t y = 0; y < kHeight; ++y)
    png_write_row(png, Picture().buffer.data() + static_cast<size_t>(y) * kWidth * 4);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
}

void BareJpeg(FILE* file, int quality) {
  jpeg_compress_struct cinfo;
  qv::JpegErrorManager errors;
  cinfo.err = qv::UseJpegErrorManager(&errors);
  // Set before jpeg_create_compress, since that call can already report an error through the
  // manager.
  if (setjmp(errors.recovery) != 0) return;
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, file);
  cinfo.image_width = kWidth;
  cinfo.image_height = kHeight;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // The defaults depend on the input colour space, so that is set first; the quality comes after,
  // because the defaults would overwrite it.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<uint8_t> row(kWidth * 3);
  for (int32_t y = 0; y < kHeight; ++y) {
    const uint8_t* in = Picture().buffer.data() + static_cast<size_t>(y) * kWidth * 4;
    for (int32_t x = 0; x < kWidth; ++x) {
      // Turns B, G, R, A into the R, G, B declared above and drops alpha, so a row shrinks from
      // 5120 to 3840 bytes.
      row[3 * x] = in[4 * x + 2];
      row[3 * x + 1] = in[4 * x + 1];
      row[3 * x + 2] = in[4 * x];
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  // Writes out what the compressor still holds, so it has to come before the caller closes the
  // file.
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
}

// kind: 0..2 PNG at level 0, 5, 9; 3 JPEG 90; 4 BMP.
void BM_SavePicture(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const bool bare = state.range(1) == 1;
  const int levels[] = {0, 5, 9};
  const std::string path = BenchPath(kind == 3 ? "save.jpg" : kind == 4 ? "save.bmp" : "save.png");
  Picture();  // made before the clock starts, whichever case runs first
  for (auto _ : state) {
    if (!bare) {
      int result = kind < 3    ? qv::WritePngFile(&Picture().image, path, levels[kind])
                   : kind == 3 ? qv::WriteJpegFile(&Picture().image, path, 90)
                               : qv::WriteBmpFile(&Picture().image, path);
      if (result != 0) state.SkipWithError("save failed");
      // The writers open and close their own files, so the bare path below is skipped.
      continue;
    }
    // Opening and closing are timed here too, as they are inside the writers; what remains between
    // the two is the temporary file's handling and the checks.
    FILE* file = std::fopen(path.c_str(), "wb");
    if (kind < 3) {
      BarePng(file, levels[kind]);
    } else if (kind == 3) {
      BareJpeg(file, 90);
    } else {
      // The same bytes the BMP writer makes, written at once.
      std::vector<uint8_t> bytes(54 + static_cast<size_t>(kWidth) * 3 * kHeight);
      // BMP rows run from the bottom up, so y = 0 takes picture row 719. A row is 1280 * 3 = 3840
      // bytes, a multiple of four, and so needs no padding; another width might.
      for (int32_t y = 0; y < kHeight; ++y) {
        const uint8_t* in =
            Picture().buffer.data() + static_cast<size_t>(kHeight - 1 - y) * kWidth * 4;
        uint8_t* out = bytes.data() + 54 + static_cast<size_t>(y) * kWidth * 3;
        for (int32_t x = 0; x < kWidth; ++x) {
          out[3 * x] = in[4 * x];
          out[3 * x + 1] = in[4 * x + 1];
          out[3 * x + 2] = in[4 * x + 2];
        }
      }
      std::fwrite(bytes.data(), 1, bytes.size(), file);
    }
    std::fclose(file);
  }
  std::remove(path.c_str());
  // The rate divides iterations / 1000 by the seconds, and the inversion turns that into
  // milliseconds per save: 50 saves in 2 s give 0.05 / 2 = 0.025, inverted 40 ms.
  state.counters["ms"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 1e-3,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// The argument names and UseRealTime shape the result names, as in
// BM_SavePicture/kind:3/bare:1/real_time. The summary builds the same strings, so a change here
// has to be made there too.
BENCHMARK(BM_SavePicture)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})
    ->ArgNames({"kind", "bare"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

const bool kSummary = qv::AddBenchSummary([](const qv::BenchCounters& results) {
  // Indexed by kind, so the order has to match the kinds in BM_SavePicture.
  const char* names[] = {"PNG level 0", "PNG level 5", "PNG level 9", "JPEG 90", "BMP"};
  std::printf("Saving a 1280x720 picture, writer / bare library call into the file:\n");
  for (int kind = 0; kind < 5; ++kind) {
    const std::string base = "BM_SavePicture/kind:" + std::to_string(kind);
    const double ours = qv::BenchCounter(results, base + "/bare:0/real_time", "ms");
    const double bare = qv::BenchCounter(results, base + "/bare:1/real_time", "ms");
    // A pair is printed when both figures are present, so a filtered run leaves out the rest and
    // nothing is divided by zero.
    if (ours > 0 && bare > 0)
      std::printf("  %-12s %7.2f ms / %7.2f ms = %.2f\n", names[kind], ours, bare, ours / bare);
  }
});

}  // namespace
