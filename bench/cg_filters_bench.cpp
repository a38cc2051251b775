// The picture filters' box blurs on a 1280 x 720 picture at radius 1, 8 and 64: ours (running
// sums), a plain blur that sums every window anew, and pixman's separable box convolution (one
// pass per direction). Ours should stay flat as the radius grows; the other two grow with it.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_summary.h"
#include "graphics/picture/cg_filter_kernels.h"

namespace {

// Times three box blurs over the same random picture, for each pairing of filter and radius: 27
// benchmarks, registered before main runs. Each benchmark fills its own Pictures, and two-way
// blurs go through its temp buffer between the row pass and the column pass. The rates are stored
// as counters under the reported run name. PrintRatios later rebuilds those names to find them, so
// registration and lookup must agree on name, minimum time and iteration count.
constexpr int32_t kWidth = 1280, kHeight = 720;
constexpr int kRadii[] = {1, 8, 64};
// The number goes straight to FilterBoxBlur, while the yardsticks only tell 3 from the rest, so
// they do the same work for 2 and 5.
constexpr uint8_t kFilters[] = {2, 3, 5};  // two-way, rows only, two-way with running sums

struct Pictures {
  std::vector<uint32_t> in, temp, out;
  // temp and out take their size from in, which works because members are initialised in
  // declaration order. The fixed seed gives every benchmark the same pixels.
  Pictures() : in(size_t{kWidth} * kHeight), temp(in.size()), out(in.size()) {
    std::mt19937 rng(3);
    for (uint32_t& p : in) p = rng();
  }
};

void SetRate(benchmark::State& state) {
  // One iteration counts 0.9216 megapixels; the library multiplies by the iterations and divides
  // by the time, so 100 iterations in one second give 92.16.
  state.counters["Mpx/s"] = benchmark::Counter(double{kWidth} * kHeight / 1e6,
                                               benchmark::Counter::kIsIterationInvariantRate);
}

void Ours(benchmark::State& state, uint8_t filter, int radius) {
  Pictures p;
  const qv::FilterInput in{reinterpret_cast<const uint8_t*>(p.in.data()),
                           kWidth,
                           kHeight,
                           0,
                           0,
                           kWidth - 1,
                           kHeight - 1};
  for (auto _ : state) {
    qv::FilterBoxBlur(reinterpret_cast<uint8_t*>(p.out.data()), in, filter, radius, true);
    benchmark::ClobberMemory();
  }
  SetRate(state);
}

// Sums every window of one direction anew: the cost grows with the radius.
void WindowPass(uint8_t* out, const uint8_t* in, int radius, bool rows) {
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      const int32_t at = rows ? x : y, length = rows ? kWidth : kHeight;
      // The window is cut off at the picture's edge: at position 0 with radius 8 it covers 0 to 8,
      // nine pixels instead of 17.
      const int32_t low = std::max(at - radius, 0), high = std::min(at + radius, length - 1);
      // 32 bits are ample: the widest window, 129 pixels of 255, sums to 32895.
      uint32_t sum[4] = {};
      for (int32_t i = low; i <= high; ++i) {
        const uint8_t* s = rows ? in + (size_t{uint32_t(y)} * kWidth + i) * 4
                                : in + (size_t{uint32_t(i)} * kWidth + x) * 4;
        for (int c = 0; c < 4; ++c) sum[c] += s[c];
      }
      // Divides by the pixels really summed, so edges do not darken; the fraction is dropped.
      for (int c = 0; c < 4; ++c)
        out[(size_t{uint32_t(y)} * kWidth + x) * 4 + c] = uint8_t(sum[c] / (high - low + 1));
    }
}

void WindowSums(benchmark::State& state, uint8_t filter, int radius) {
  Pictures p;
  auto* in = reinterpret_cast<const uint8_t*>(p.in.data());
  auto* temp = reinterpret_cast<uint8_t*>(p.temp.data());
  auto* out = reinterpret_cast<uint8_t*>(p.out.data());
  for (auto _ : state) {
    if (filter == 3) {
      WindowPass(out, in, radius, true);
    } else {
      // The column pass needs finished rows as its input, and each pass reads neighbours of the
      // pixel it writes, so neither can work in place.
      WindowPass(temp, in, radius, true);
      WindowPass(out, temp, radius, false);
    }
    benchmark::ClobberMemory();
  }
  SetRate(state);
}

// One pixman pass: a box of 2r + 1 pixels along one direction, a single tap along the other.
void PixmanPass(uint32_t* out, uint32_t* in, int radius, bool rows) {
  const int stride = kWidth * 4;
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, in, stride);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, out, stride);
  // The box width in pixman's 16.16 fixed point: 3, 17 or 129 pixels for the three radii.
  const pixman_fixed_t box = pixman_double_to_fixed(2.0 * radius + 1), one = pixman_fixed_1;
  int n_values = 0;
  pixman_fixed_t* params = pixman_filter_create_separable_convolution(
      &n_values, rows ? box : one, rows ? one : box, PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_IMPULSE,
      rows ? PIXMAN_KERNEL_BOX : PIXMAN_KERNEL_IMPULSE,
      rows ? PIXMAN_KERNEL_IMPULSE : PIXMAN_KERNEL_BOX, 0, 0);
  pixman_image_set_filter(src, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, n_values);
  // Beyond the border the edge pixel is repeated, whereas WindowPass shortens its window, so the
  // two differ near the edges; only their speed is compared.
  pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
  pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
  // pixman keeps its own copy of the parameters, so the array can go once the filter is set. The
  // unrefs below release the image objects, not the caller's pixels.
  free(params);
  pixman_image_unref(src);
  pixman_image_unref(dst);
}

void Pixman(benchmark::State& state, uint8_t filter, int radius) {
  Pictures p;
  for (auto _ : state) {
    if (filter == 3) {
      // Images and filter parameters are made anew inside the timed loop, so their setup counts
      // towards pixman's rate.
      PixmanPass(p.out.data(), p.in.data(), radius, true);
    } else {
      PixmanPass(p.temp.data(), p.in.data(), radius, true);
      PixmanPass(p.out.data(), p.temp.data(), radius, false);
    }
    benchmark::ClobberMemory();
  }
  SetRate(state);
}

std::string Name(uint8_t filter, const char* who, int radius) {
  return "cg_blur/" + std::to_string(filter) + "/" + who + "/r" + std::to_string(radius);
}

// The slow ones at large radii run once: enough to show the growth.
bool RunsOnce(const char* who, int radius) { return radius >= 64 && std::string(who) != "ours"; }

// The variable exists for its initialiser, which enters the benchmarks before main starts the run.
bool registered = [] {
  for (uint8_t filter : kFilters)
    for (int radius : kRadii) {
      benchmark::RegisterBenchmark(Name(filter, "ours", radius).c_str(), Ours, filter, radius)
          ->MinTime(0.05);
      using Run = void (*)(benchmark::State&, uint8_t, int);
      const std::pair<const char*, Run> others[] = {{"window_sums", WindowSums},
                                                    {"pixman", Pixman}};
      for (auto [who, run] : others) {
        auto* bench =
            benchmark::RegisterBenchmark(Name(filter, who, radius).c_str(), run, filter, radius);
        // This choice also decides the suffix the library adds to the reported name, which Rate
        // has to reproduce.
        if (RunsOnce(who, radius))
          bench->Iterations(1);
        else
          bench->MinTime(0.05);
      }
    }
  return true;
}();

double Rate(const qv::BenchCounters& results, uint8_t filter, const char* who, int radius) {
  // For example "cg_blur/2/pixman/r64/iterations:1" but "cg_blur/2/ours/r64/min_time:0.050". If a
  // minimum time changes at registration and not here, the lookup finds nothing and yields 0.
  const std::string run =
      Name(filter, who, radius) + (RunsOnce(who, radius) ? "/iterations:1" : "/min_time:0.050");
  return qv::BenchCounter(results, run, "Mpx/s");
}

void PrintRatios(const qv::BenchCounters& results) {
  bool header = false;
  for (uint8_t filter : kFilters) {
    const double ours_r1 = Rate(results, filter, "ours", 1);
    for (int radius : kRadii) {
      const double ours = Rate(results, filter, "ours", radius);
      const double window = Rate(results, filter, "window_sums", radius);
      const double pixman = Rate(results, filter, "pixman", radius);
      // A zero rate means our blur was filtered out, so the row is skipped; a missing yardstick
      // only turns its own ratio into 0.
      if (ours == 0) continue;
      if (!header) {
        std::printf("\n%-22s %9s %9s %9s %12s %12s %12s\n", "blur 1280x720 (Mpx/s)", "ours",
                    "windows", "pixman", "ours/windows", "ours/pixman", "ours/ours r1");
        header = true;
      }
      // The last column compares with radius 1 of the same filter: near 1 means the cost does not
      // grow with the radius, 0.5 means half the speed.
      std::printf("%-22s %9.1f %9.1f %9.1f %12.2f %12.2f %12.2f\n",
                  ("filter " + std::to_string(filter) + " r" + std::to_string(radius)).c_str(),
                  ours, window, pixman, window > 0 ? ours / window : 0.0,
                  pixman > 0 ? ours / pixman : 0.0, ours_r1 > 0 ? ours / ours_r1 : 0.0);
    }
  }
}

bool summary_added = qv::AddBenchSummary(PrintRatios);

}  // namespace
