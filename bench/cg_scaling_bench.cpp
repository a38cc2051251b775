// Scaling a 1280 x 720 picture object up to 1920 x 1080 and down to 640 x 360 in each mode, beside
// pixman doing the same scaling with its nearest, bilinear, separable cubic and Lanczos (two lobes)
// filters; the modes that share their rows among the workers on 1, 2, 4 and 8 of them. The summary
// prints milliseconds per picture side by side, and pixman's time over ours (above 1: ours faster).
#include <benchmark/benchmark.h>
#include <pixman.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_summary.h"
#include "graphics/kernels/frame_scalers.h"
#include "graphics/picture/cg_scaling.h"
#include "graphics/worker_pool.h"

namespace qv {
namespace {

constexpr int32_t kSourceWidth = 1280, kSourceHeight = 720;

struct Size {
  int32_t width, height;
  std::string Name() const { return std::to_string(width) + "x" + std::to_string(height); }
};
constexpr Size kSizes[] = {{1920, 1080}, {640, 360}};

struct Mode {
  uint8_t mode;
  const char* name;
  bool threaded;  // shares its rows among the workers
  pixman_filter_t pixman_filter;
  pixman_kernel_t pixman_kernel;  // for the separable convolution
};
constexpr Mode kModes[] = {
    {kScaleNearest, "10 nearest", true, PIXMAN_FILTER_NEAREST, PIXMAN_KERNEL_IMPULSE},
    {kScaleFiltered, "21 filtered", true, PIXMAN_FILTER_BILINEAR, PIXMAN_KERNEL_IMPULSE},
    {kScaleBicubic, "31 bicubic", false, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, PIXMAN_KERNEL_CUBIC},
    {kScaleSupersampled, "41 supersampled", true, PIXMAN_FILTER_BILINEAR, PIXMAN_KERNEL_IMPULSE},
    {kScaleLanczos, "51 lanczos", false, PIXMAN_FILTER_SEPARABLE_CONVOLUTION,
     PIXMAN_KERNEL_LANCZOS2},
};
constexpr int kWorkerCounts[] = {1, 2, 4, 8};

// Wall-clock time, since the workers' time is not the calling thread's.
double NowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

std::vector<uint32_t> SourcePicture() {
  std::vector<uint32_t> pixels(size_t{kSourceWidth} * kSourceHeight);
  uint32_t state = 12345;
  for (size_t i = 0; i < pixels.size(); ++i) {
    // Smooth gradients with some noise, like a photograph more than like static.
    state = state * 1664525u + 1013904223u;
    const uint32_t x = static_cast<uint32_t>(i % kSourceWidth),
                   y = static_cast<uint32_t>(i / kSourceWidth);
    pixels[i] = 0xFF000000u | ((x / 5 + (state >> 29)) & 0xFF) << 16 |
                ((y / 3 + (state >> 28)) & 0xFF) << 8 | ((x + y) / 8 & 0xFF);
  }
  return pixels;
}

// Each mode's scaler called as the scaling operation calls it, into a buffer that already has
// the new size, so the time is the scaler's, not the allocator's.
void Ours(benchmark::State& state, Mode mode, Size size, int workers) {
  const std::vector<uint32_t> source = SourcePicture();
  std::vector<uint8_t> out(size_t(size.width) * size.height * 4);
  if (StartWorkers(workers) != 0) {
    state.SkipWithError("workers did not start");
    return;
  }
  const auto* in = reinterpret_cast<const uint8_t*>(source.data());
  const int32_t sx1 = (kSourceWidth - 1) * 100, sy1 = (kSourceHeight - 1) * 100;
  const int32_t w100 = size.width * 100, h100 = size.height * 100;
  double total = 0;
  for (auto _ : state) {
    const double start = NowMs();
    switch (mode.mode) {
      case kScaleNearest:
        ScaleFrameNearest(out.data(), in, 0, 0, kSourceWidth - 1, kSourceHeight - 1, kSourceWidth,
                          kSourceHeight, size.width, size.height);
        break;
      case kScaleFiltered:
        ScaleFrameThreaded(out.data(), in, 0, 0, sx1, sy1, kSourceWidth, kSourceHeight, w100, h100);
        break;
      case kScaleBicubic:
        ResampleCgBicubic(out.data(), in, 0, 0, kSourceWidth - 1, kSourceHeight - 1, kSourceWidth,
                          kSourceHeight, size.width, size.height);
        break;
      case kScaleSupersampled:
        ResampleCgThreaded(out.data(), in, 0, 0, sx1, sy1, kSourceWidth, kSourceHeight, w100, h100);
        break;
      default:
        ResampleCgLanczos(out.data(), in, kSourceWidth, kSourceHeight, size.width, size.height);
        break;
    }
    const double elapsed = NowMs() - start;
    total += elapsed;
    state.SetIterationTime(elapsed / 1e3);
    benchmark::DoNotOptimize(out.data());
  }
  StopWorkers();
  state.counters["ms"] = total / static_cast<double>(state.iterations());
}

void Pixman(benchmark::State& state, Mode mode, Size size) {
  std::vector<uint32_t> source = SourcePicture();
  std::vector<uint32_t> out(size_t(size.width) * size.height);
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSourceWidth, kSourceHeight,
                                                 source.data(), kSourceWidth * 4);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, size.width, size.height,
                                                 out.data(), size.width * 4);
  const pixman_fixed_t scale_x = pixman_double_to_fixed(double(kSourceWidth) / size.width);
  const pixman_fixed_t scale_y = pixman_double_to_fixed(double(kSourceHeight) / size.height);
  pixman_transform_t transform;
  pixman_transform_init_scale(&transform, scale_x, scale_y);
  pixman_image_set_transform(src, &transform);
  if (mode.pixman_filter == PIXMAN_FILTER_SEPARABLE_CONVOLUTION) {
    // Enlarging reconstructs with the kernel; reducing samples with it over box-filtered pixels.
    const bool enlarging = size.width > kSourceWidth;
    const pixman_kernel_t reconstruct = enlarging ? mode.pixman_kernel : PIXMAN_KERNEL_BOX;
    const pixman_kernel_t sample = enlarging ? PIXMAN_KERNEL_IMPULSE : mode.pixman_kernel;
    int count = 0;
    pixman_fixed_t* params = pixman_filter_create_separable_convolution(
        &count, scale_x, scale_y, reconstruct, reconstruct, sample, sample, 4, 4);
    pixman_image_set_filter(src, mode.pixman_filter, params, count);
    std::free(params);
  } else {
    pixman_image_set_filter(src, mode.pixman_filter, nullptr, 0);
  }
  double total = 0;
  for (auto _ : state) {
    const double start = NowMs();
    pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, size.width,
                             size.height);
    const double elapsed = NowMs() - start;
    total += elapsed;
    state.SetIterationTime(elapsed / 1e3);
    benchmark::DoNotOptimize(out.data());
  }
  pixman_image_unref(src);
  pixman_image_unref(dst);
  state.counters["ms"] = total / static_cast<double>(state.iterations());
}

std::string Name(const Mode& mode, const Size& size, const std::string& who) {
  return "cg_scale/" + std::string(mode.name) + "/" + size.Name() + "/" + who;
}

std::string Workers(int count) { return "ours_w" + std::to_string(count); }

bool registered = [] {
  for (const Size& size : kSizes) {
    for (const Mode& mode : kModes) {
      for (int workers : kWorkerCounts) {
        if (!mode.threaded && workers > 1) continue;
        benchmark::RegisterBenchmark(Name(mode, size, Workers(workers)).c_str(), Ours, mode, size,
                                     workers)
            ->MinTime(0.02)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
      }
      benchmark::RegisterBenchmark(Name(mode, size, "pixman").c_str(), Pixman, mode, size)
          ->MinTime(0.02)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
  return true;
}();

// Milliseconds of a finished benchmark, whose reported name carries its run options after ours.
double Milliseconds(const BenchCounters& results, const std::string& name) {
  auto run = results.lower_bound(name);
  if (run == results.end() || run->first.compare(0, name.size(), name) != 0) return 0;
  return BenchCounter(results, run->first, "ms");
}

void PrintRatios(const BenchCounters& results) {
  bool header = false;
  for (const Size& size : kSizes) {
    for (const Mode& mode : kModes) {
      const double pixman = Milliseconds(results, Name(mode, size, "pixman") + "/");
      double ours[4] = {};
      for (int k = 0; k < 4; ++k)
        ours[k] = Milliseconds(results, Name(mode, size, Workers(kWorkerCounts[k])) + "/");
      if (ours[0] == 0) continue;
      if (!header) {
        std::printf("\n%-32s %8s %8s %8s %8s %8s %12s %12s\n", "scale 1280x720 to (ms)", "ours_w1",
                    "ours_w2", "ours_w4", "ours_w8", "pixman", "pixman/w1", "pixman/best");
        header = true;
      }
      double best = ours[0];
      for (double t : ours)
        if (t > 0 && t < best) best = t;
      std::printf("%-32s", (std::string(mode.name) + " " + size.Name()).c_str());
      // A mode that runs on the calling thread alone has only the one-worker figure.
      for (double t : ours) t > 0 ? std::printf(" %8.2f", t) : std::printf(" %8s", "-");
      std::printf(" %8.2f %12.2f %12.2f\n", pixman, pixman / ours[0], pixman / best);
    }
  }
}

bool summary_added = AddBenchSummary(PrintRatios);

}  // namespace
}  // namespace qv
