// Frame sequences: showing a 1280 x 720 frame with its greyscale alpha picture through the kept
// decompressor, beside a plain libjpeg decode of the same two JPEGs into B, G, R, A rows (a fresh
// decompressor for each, the alpha samples copied into the alpha bytes); and loading a 50 MB
// sequence from the file cache (copy, layout checks, descrambling in place) and descrambling the
// same bytes alone, beside a memcpy of 50 MB between warm buffers. Every load reads the file into
// fresh memory, as the file cache's reader does (a zero-filled buffer, then the copy): that copy
// alone is the load's second reference. Each figure carries the ratio to its references.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/file_cache.h"
#include "foundation/file_locator.h"
#include "graphics/codecs/frame_sequence.h"
#include "graphics/codecs/jpeg_support.h"
#include "graphics/image_payload.h"
#include "tests/unit/image_files.h"
#include "tools/frame_sequence_writer.h"

namespace {

constexpr uint32_t kWidth = 1280;
constexpr uint32_t kHeight = 720;
constexpr size_t kLargeBytes = size_t{50} << 20;

double NowNs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1e9 + now.tv_nsec;
}

// Smooth gradients with a little noise: `channels` 3 for the colours, 1 for the alpha picture.
std::vector<uint8_t> FrameJpeg(int channels, uint32_t seed) {
  const std::vector<uint8_t> noise = qv::test::TestBytes(size_t{kWidth} * kHeight, seed);
  std::vector<uint8_t> samples;
  samples.reserve(size_t{kWidth} * kHeight * channels);
  for (uint32_t y = 0; y < kHeight; ++y)
    for (uint32_t x = 0; x < kWidth; ++x) {
      const uint8_t n = noise[size_t{y} * kWidth + x] & 7;
      for (int c = 0; c < channels; ++c)
        samples.push_back(static_cast<uint8_t>((c + 1) * (x + seed) * 255 / kWidth + y / 3 + n));
    }
  return qv::test::EncodeJpeg(kWidth, kHeight, channels, samples);
}

const std::vector<qv::FrameInput>& Frames() {
  static const std::vector<qv::FrameInput> frames = {{FrameJpeg(3, 1), FrameJpeg(1, 2)},
                                                     {FrameJpeg(3, 3), FrameJpeg(1, 4)}};
  return frames;
}

std::vector<uint8_t> SequenceFile(const std::vector<qv::FrameInput>& frames) {
  std::vector<uint8_t> file;
  std::string error;
  qv::BuildFrameSequence(frames, 1, {}, &file, &error);
  return file;
}

// The reference times per iteration, for the ratios.
double gLibjpegNs = 0;
double gMemcpyNs = 0;
double gFreshCopyNs = 0;

void PlainDecode(const std::vector<uint8_t>& jpeg, J_COLOR_SPACE out, uint8_t* pixels) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = out;
  jpeg_start_decompress(&cinfo);
  std::vector<uint8_t> grey(kWidth);
  while (cinfo.output_scanline < cinfo.output_height) {
    uint8_t* row = pixels + size_t{cinfo.output_scanline} * kWidth * 4;
    JSAMPROW target = out == JCS_GRAYSCALE ? grey.data() : row;
    jpeg_read_scanlines(&cinfo, &target, 1);
    if (out == JCS_GRAYSCALE)
      for (uint32_t x = 0; x < kWidth; ++x) row[4 * x + 3] = grey[x];
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
}

void BM_FrameLibjpegOnly(benchmark::State& state) {
  std::vector<uint8_t> pixels(size_t{kWidth} * kHeight * 4);
  size_t shown = 0;
  const double start = NowNs();
  for (auto _ : state) {
    const qv::FrameInput& frame = Frames()[shown++ % 2];
    PlainDecode(frame.jpeg, JCS_EXT_BGRA, pixels.data());
    PlainDecode(frame.alpha, JCS_GRAYSCALE, pixels.data());
    benchmark::DoNotOptimize(pixels.data());
  }
  gLibjpegNs = (NowNs() - start) / static_cast<double>(state.iterations());
}

// A sequence in the file cache, loaded into a fresh picture.
struct CachedSequence {
  qv::ObjectNode node{};
  qv::ImagePayload* payload;
  explicit CachedSequence(const std::vector<uint8_t>& file) {
    qv::gFileCache = qv::FileCache();
    qv::gFileCache.groups[0].push_back({"bench.qfs", qv::kTypeUnknown, file});
    payload = qv::NewImagePayload(&node);
  }
  ~CachedSequence() {
    qv::FreeImagePayload(payload);
    qv::gFileCache = qv::FileCache();
    qv::ResetFrameSequenceDecoder();
  }
};

void BM_FrameShown(benchmark::State& state) {
  CachedSequence cached(SequenceFile(Frames()));
  if (qv::LoadFrameSequence(&cached.node, "bench.qfs") != 0) state.SkipWithError("no sequence");
  int32_t shown = 0;
  const double start = NowNs();
  for (auto _ : state) {
    qv::ShowSequenceFrame(&cached.node, shown++ % 2);
    benchmark::DoNotOptimize(cached.payload->pixels);
  }
  const double ours_ns = (NowNs() - start) / static_cast<double>(state.iterations());
  if (gLibjpegNs > 0) state.counters["vs_libjpeg"] = ours_ns / gLibjpegNs;
}

void BM_Memcpy50MB(benchmark::State& state) {
  std::vector<uint8_t> from(kLargeBytes, 1), to(kLargeBytes);
  const double start = NowNs();
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), kLargeBytes);
    benchmark::DoNotOptimize(to.data());
  }
  gMemcpyNs = (NowNs() - start) / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kLargeBytes));
}

void BM_Descramble50MB(benchmark::State& state) {
  std::vector<uint8_t> bytes(kLargeBytes, 1);
  const double start = NowNs();
  for (auto _ : state) {
    qv::ScrambleFrameBytes(bytes.data(), bytes.size());
    benchmark::DoNotOptimize(bytes.data());
  }
  const double ours_ns = (NowNs() - start) / static_cast<double>(state.iterations());
  if (gMemcpyNs > 0) state.counters["vs_memcpy"] = ours_ns / gMemcpyNs;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kLargeBytes));
}

// Frames of the two pictures over and over, 50 MB in all.
const std::vector<uint8_t>& LargeFile() {
  static const std::vector<uint8_t> file = [] {
    std::vector<qv::FrameInput> frames;
    for (size_t bytes = 0; bytes < kLargeBytes;) {
      frames.push_back(Frames()[frames.size() % 2]);
      bytes += frames.back().jpeg.size() + frames.back().alpha.size();
    }
    return SequenceFile(frames);
  }();
  return file;
}

void BM_FreshCopy50MB(benchmark::State& state) {
  const std::vector<uint8_t>& file = LargeFile();
  const double start = NowNs();
  for (auto _ : state) {
    std::vector<uint8_t> copy(file.size(), 0);
    std::memcpy(copy.data(), file.data(), file.size());
    benchmark::DoNotOptimize(copy.data());
  }
  gFreshCopyNs = (NowNs() - start) / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}

void BM_SequenceLoad50MB(benchmark::State& state) {
  const std::vector<uint8_t>& file = LargeFile();
  CachedSequence cached(file);
  const double start = NowNs();
  for (auto _ : state) {
    if (qv::LoadFrameSequence(&cached.node, "bench.qfs") != 0) state.SkipWithError("no sequence");
    benchmark::DoNotOptimize(qv::FrameSequenceOf(cached.payload));
  }
  const double ours_ns = (NowNs() - start) / static_cast<double>(state.iterations());
  if (gMemcpyNs > 0) state.counters["vs_memcpy"] = ours_ns * kLargeBytes / file.size() / gMemcpyNs;
  if (gFreshCopyNs > 0) state.counters["vs_fresh_copy"] = ours_ns / gFreshCopyNs;
  state.counters["frames"] = static_cast<double>(qv::FrameSequenceOf(cached.payload)->frame_count);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}

// Each reference runs first: the figures after it divide by it.
BENCHMARK(BM_FrameLibjpegOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameShown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy50MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Descramble50MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreshCopy50MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SequenceLoad50MB)->Unit(benchmark::kMillisecond);

}  // namespace
