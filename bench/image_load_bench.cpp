// Picture load time: a 1280 x 720 PNG and JPEG through LoadCg (lookup in the file cache, copy of
// the file, decode into the picture, transparent-pixel pass), beside the plain library decode of
// the same file into B, G, R, A rows. Each LoadCg figure carries the ratio to its library figure.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstring>
#include <vector>

#include "foundation/file_locator.h"
#include "graphics/codecs/image_loader.h"
#include "graphics/codecs/jpeg_support.h"
#include "tests/unit/image_files.h"

namespace {

// Both the encoded files and the row strides of the plain decodes use this size, so the pixel
// buffers fit the files exactly.
constexpr uint32_t kWidth = 1280;
constexpr uint32_t kHeight = 720;

// Something like a picture: smooth gradients with a little noise, and an alpha edge.
std::vector<uint8_t> Samples(int channels) {
  // The fixed seed gives the PNG and the JPEG the same noise, and so the same colours before
  // compression.
  std::vector<uint8_t> noise = qv::test::TestBytes(size_t{kWidth} * kHeight, 99);
  std::vector<uint8_t> out;
  out.reserve(size_t{kWidth} * kHeight * channels);
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      uint8_t n = noise[size_t{y} * kWidth + x] & 7;
      // The ramp reaches 254 and the noise 7, so a sum can pass 255; the cast wraps it, 261
      // becoming 5.
      out.push_back(static_cast<uint8_t>(x * 255 / kWidth + n));
      out.push_back(static_cast<uint8_t>(y * 255 / kHeight + n));
      out.push_back(static_cast<uint8_t>((x + y) & 0xFF));
      // Alpha climbs 0, 4, 8 up to 252 over the first 64 columns and is 255 from there on, so the
      // file holds transparent, partly transparent and opaque pixels.
      if (channels == 4) out.push_back(x < 64 ? static_cast<uint8_t>(x * 4) : 255);
    }
  }
  return out;
}

const std::vector<uint8_t>& PngFile() {
  // Encoded once, on the first call. The benchmarks fetch the file before they read the clock, so
  // encoding stays out of the figures.
  static const std::vector<uint8_t> file = [] {
    qv::test::PngLayout layout;
    layout.width = kWidth;
    layout.height = kHeight;
    layout.colour_type = PNG_COLOR_TYPE_RGB_ALPHA;
    layout.samples = Samples(4);
    return qv::test::EncodePng(layout);
  }();
  return file;
}

const std::vector<uint8_t>& JpegFile() {
  static const std::vector<uint8_t> file = qv::test::EncodeJpeg(kWidth, kHeight, 3, Samples(3));
  return file;
}

double NowNs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  // The multiplication by 1e9 is done in double, so the seconds cannot overflow an integer type: 2
  // s and 500 ns give 2000000500.
  return now.tv_sec * 1e9 + now.tv_nsec;
}

// The per-iteration time of each plain library decode, for the ratios.
double gRawPngNs = 0;
// Written by the plain decodes and read by the LoadCg runs. Zero means that the plain decode has
// not run, and the ratio is then left out.
double gRawJpegNs = 0;

// A read position over bytes owned elsewhere; the file must outlive it.
struct PngMemory {
  const uint8_t* data;
  size_t offset;
};

void ReadPngMemory(png_structp png, png_bytep out, png_size_t length) {
  // libpng hands back the pointer given to png_set_read_fn. It asks for the file in consecutive
  // pieces, so the offset has to advance by exactly the length copied.
  auto* source = static_cast<PngMemory*>(png_get_io_ptr(png));
  std::memcpy(out, source->data + source->offset, length);
  source->offset += length;
}

void BM_PngLibpngOnly(benchmark::State& state) {
  const std::vector<uint8_t>& file = PngFile();
  std::vector<uint8_t> pixels(size_t{kWidth} * kHeight * 4);
  std::vector<png_bytep> rows(kHeight);
  for (uint32_t y = 0; y < kHeight; ++y) rows[y] = pixels.data() + size_t{y} * kWidth * 4;
  double start = NowNs();
  for (auto _ : state) {
    // A new cursor for each pass, so that every decode starts at the file's first byte.
    PngMemory source{file.data(), 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_read_fn(png, &source, ReadPngMemory);
    png_read_info(png, info);
    // The swap to B, G, R order has to be requested before png_read_update_info, which settles the
    // row layout that png_read_image then writes through the row pointers.
    png_set_bgr(png);
    png_read_update_info(png, info);
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    benchmark::DoNotOptimize(pixels.data());
  }
  gRawPngNs = (NowNs() - start) / static_cast<double>(state.iterations());
  state.counters["file_kB"] = static_cast<double>(file.size()) / 1024;
}

void BM_JpegLibjpegOnly(benchmark::State& state) {
  const std::vector<uint8_t>& file = JpegFile();
  std::vector<uint8_t> pixels(size_t{kWidth} * kHeight * 4);
  double start = NowNs();
  for (auto _ : state) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&cinfo, TRUE);
    // jpeg_read_header picks a default output colour space, so this override has to come after it
    // and before jpeg_start_decompress, which fixes the output format at four bytes per pixel.
    cinfo.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
      // output_scanline advances as rows are read, so the target is worked out anew for each call:
      // row 2 starts at 2 * 1280 * 4 = 10240.
      JSAMPROW row = pixels.data() + size_t{cinfo.output_scanline} * kWidth * 4;
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    benchmark::DoNotOptimize(pixels.data());
  }
  gRawJpegNs = (NowNs() - start) / static_cast<double>(state.iterations());
  state.counters["file_kB"] = static_cast<double>(file.size()) / 1024;
}

void LoadCgLoop(benchmark::State& state, const char* name, uint8_t type,
                const std::vector<uint8_t>& file, double raw_ns) {
  // The cache is global. It is emptied first so that the lookup finds this file alone, and again
  // at the end so that the entry does not stay for later benchmarks.
  qv::gFileCache = qv::FileCache();
  qv::gFileCache.groups[0].push_back({name, type, file});
  qv::ObjectNode node{};
  qv::ImagePayload* payload = qv::NewImagePayload(&node);
  double start = NowNs();
  for (auto _ : state) {
    if (qv::LoadCg(payload, name) != 0) state.SkipWithError("the picture did not load");
    benchmark::DoNotOptimize(payload->pixels);
  }
  double ours_ns = (NowNs() - start) / static_cast<double>(state.iterations());
  // Both times are wall-clock nanoseconds per iteration: 12 ms against a library figure of 10 ms
  // gives 1.2.
  if (raw_ns > 0) state.counters["vs_library"] = ours_ns / raw_ns;
  qv::FreeImagePayload(payload);
  qv::gFileCache = qv::FileCache();
}

void BM_PngLoadCg(benchmark::State& state) {
  // The library time is passed by value when this benchmark runs, not when it is registered, so it
  // carries what the earlier run stored.
  LoadCgLoop(state, "bench.png", qv::kTypePng, PngFile(), gRawPngNs);
}

void BM_JpegLoadCg(benchmark::State& state) {
  LoadCgLoop(state, "bench.jpg", qv::kTypeJpg, JpegFile(), gRawJpegNs);
}

// Each library figure runs first: the LoadCg figure after it divides by it.
BENCHMARK(BM_PngLibpngOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngLoadCg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegLibjpegOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegLoadCg)->Unit(benchmark::kMillisecond);

}  // namespace
