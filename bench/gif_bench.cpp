// GIF decoding speed: a 1280 x 720 still picture of 256 colours and a 24-frame 320 x 240
// animation, decoded by the engine's own decoder (every frame into its record, the first drawn)
// beside giflib's DGifSlurp of the same file from memory. Figures in decoded Mpx/s (every
// frame's pixels counted); the summary prints ours / giflib.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/bench_summary.h"
#include "foundation/object_tree.h"
#include "graphics/codecs/gif_decoder.h"
#include "graphics/image_payload.h"
#include "tests/unit/gif_files.h"
#include "tests/unit/giflib_reader.h"
#include "tests/unit/image_files.h"

namespace qv {
namespace {

// One encoded file with the number of pixels a full decode of it yields: 1280 * 720 = 921600 for
// the still, 24 * 320 * 240 = 1843200 for the animation. A change to a sample's size or frame
// count has to change this number too, since the Mpx/s figures rest on it.
struct GifSample {
  const char* name;
  std::vector<uint8_t> file;
  double pixels = 0;  // decoded per load, all frames
};

// Something like a picture: gradients with a little noise, over a 3-3-2 bit palette.
std::vector<uint8_t> Palette332() {
  std::vector<uint8_t> colours;
  // Entries are R, G, B, taken from the top three, middle three and low two bits of the index and
  // stretched to 0..255. Index 182 (binary 101 101 10) gives 182, 182 and 170.
  for (int i = 0; i < 256; ++i) {
    colours.push_back(static_cast<uint8_t>((i >> 5) * 255 / 7));
    colours.push_back(static_cast<uint8_t>(((i >> 2) & 7) * 255 / 7));
    colours.push_back(static_cast<uint8_t>((i & 3) * 255 / 3));
  }
  return colours;
}

test::GifImage Gradient(uint16_t width, uint16_t height, uint32_t seed) {
  std::vector<uint8_t> noise = test::TestBytes(size_t{width} * height, seed);
  test::GifImage image;
  image.width = width;
  image.height = height;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t n = noise[size_t{y} * width + x] & 15;
      // The masks wrap each sum within a byte: at x = 1279 of 1280 the ramp is 254, and noise of
      // 15 makes 269, which becomes 13. An unmasked green of 269 would carry into the red bits of
      // the index. The seed shifts the blue diagonal by 8 a step, so successive animation frames
      // differ.
      uint32_t r = (x * 255 / width + n) & 0xFF, g = (y * 255 / height + n) & 0xFF,
               b = ((x + y + seed * 8) & 0xFF);
      // Packs the bits as Palette332 unpacks them: r 200, g 100, b 130 give 192 + 12 + 2 = 206.
      image.indices.push_back(static_cast<uint8_t>((r >> 5) << 5 | (g >> 5) << 2 | b >> 6));
    }
  }
  return image;
}

const GifSample& Still() {
  static const GifSample sample = [] {
    GifSample s{"still_1280x720", {}, 1280.0 * 720};
    s.file = test::GifWriter(1280, 720, Palette332()).Image(Gradient(1280, 720, 1)).Finish();
    return s;
  }();
  return sample;
}

const GifSample& Animation() {
  static const GifSample sample = [] {
    GifSample s{"animation_24x320x240", {}, 24 * 320.0 * 240};
    test::GifWriter writer(320, 240, Palette332());
    writer.Loop(0);
    for (uint32_t i = 0; i < 24; ++i) writer.Control(1, false, 4, 0).Image(Gradient(320, 240, i));
    s.file = writer.Finish();
    return s;
  }();
  return sample;
}

void Figures(benchmark::State& state, const GifSample& sample) {
  // kIsRate divides by the measured seconds: 100 loads of the still in 0.5 s read 92.16 / 0.5 =
  // 184.3 Mpx/s.
  state.counters["Mpx/s"] = benchmark::Counter(
      sample.pixels * static_cast<double>(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
  state.counters["file_kB"] = static_cast<double>(sample.file.size()) / 1024;
}

void BM_GifOurs(benchmark::State& state, const GifSample* sample) {
  ObjectNode node{};
  // One payload serves the whole run, so a decode after the first goes into a picture that has
  // been loaded before.
  ImagePayload* payload = NewImagePayload(&node);
  for (auto _ : state) {
    if (DecodeGif(sample->file.data(), sample->file.size(), payload, sample->name) != 0)
      state.SkipWithError("the picture did not load");
    benchmark::DoNotOptimize(payload->pixels);
  }
  Figures(state, *sample);
  FreeImagePayload(payload);
}

void BM_GifGiflib(benchmark::State& state, const GifSample* sample) {
  for (auto _ : state) {
    GifFileType* gif = test::GiflibSlurp(sample->file.data(), sample->file.size());
    if (!gif) {
      state.SkipWithError("giflib did not read the file");
      // The handle is null here, so the loop has to end before SavedImages is read.
      break;
    }
    benchmark::DoNotOptimize(gif->SavedImages);
    int error = 0;
    // Frees what the slurp allocated. It sits inside the timed loop, so giflib's figure includes
    // the release.
    DGifCloseFile(gif, &error);
  }
  Figures(state, *sample);
}

// The case name becomes part of the benchmark name, as in BM_GifOurs/still, and PrintGifRatios
// looks results up by those strings.
BENCHMARK_CAPTURE(BM_GifGiflib, still, &Still())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GifOurs, still, &Still())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GifGiflib, animation, &Animation())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GifOurs, animation, &Animation())->Unit(benchmark::kMillisecond);

void PrintGifRatios(const BenchCounters& results) {
  bool header = false;
  for (const char* sample : {"still", "animation"}) {
    double ours = BenchCounter(results, std::string("BM_GifOurs/") + sample, "Mpx/s");
    double giflib = BenchCounter(results, std::string("BM_GifGiflib/") + sample, "Mpx/s");
    // A sample lacking either figure gets no row, which also keeps the division below from
    // dividing by zero.
    if (ours == 0 || giflib == 0) continue;
    if (!header) {
      std::printf("\n%-16s %10s %10s %12s\n", "GIF (Mpx/s)", "ours", "giflib", "ours/giflib");
      header = true;
    }
    std::printf("%-16s %10.1f %10.1f %12.2f\n", sample, ours, giflib, ours / giflib);
  }
}

bool summary_added = AddBenchSummary(PrintGifRatios);

}  // namespace
}  // namespace qv
