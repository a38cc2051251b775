// The scripts' random generator beside the standard library's Mersenne Twister, the engine's CRC-32
// beside zlib's (packs check their data with it too), and the math command run in a script loop
// beside the bare runtime call it makes.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/engine_reset.h"
#include "app/install_hooks.h"
#include "app/world.h"
#include "bench/bench_summary.h"
#include "foundation/hashes.h"
#include "foundation/main_loop.h"
#include "foundation/mersenne_twister.h"
#include "foundation/startup.h"
#include "foundation/system_objects.h"
#include "script/engine_tables.h"
#include "script/scheduler.h"
#include "script/script_loader.h"
#include "script/variables.h"
#include "tools/script_compiler/script_compiler.h"

namespace qv {
namespace {

constexpr int kDraws = 4096;

void BM_NextMersenneTwister(benchmark::State& state) {
  // The seeding stays outside the timed loop, so the generator runs on from one iteration to the
  // next instead of repeating the same 4096 draws. BM_StdMt19937 starts from the same seed.
  SeedMersenneTwister(5489);
  for (auto _ : state)
    for (int i = 0; i < kDraws; ++i) benchmark::DoNotOptimize(NextMersenneTwister());
  // The library multiplies the value by the iterations and divides by the time: 100 iterations in
  // 0.004 s give 409600 / 0.004, or 102.4 million draws a second. PrintMathFigures finds the
  // figure by this counter name.
  state.counters["draws/s"] =
      benchmark::Counter(kDraws, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_NextMersenneTwister);

void BM_StdMt19937(benchmark::State& state) {
  std::mt19937 generator(5489);
  // The twister refills its 624-word state in one go, so 4096 draws span six or seven refills and
  // their cost is averaged into the figure.
  for (auto _ : state)
    for (int i = 0; i < kDraws; ++i) benchmark::DoNotOptimize(generator());
  state.counters["draws/s"] =
      benchmark::Counter(kDraws, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_StdMt19937);

std::vector<uint8_t> Bytes(size_t size) {
  std::vector<uint8_t> bytes(size);
  // The shifted term changes every 128 bytes, so the pattern does not simply repeat every 256:
  // byte 0 is 0, but byte 256 is 2.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 131 + (i >> 7));
  return bytes;
}

void BM_Crc32(benchmark::State& state) {
  const std::vector<uint8_t> bytes = Bytes(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(Crc32(bytes.data(), bytes.size()));
  state.counters["MB/s"] = benchmark::Counter(static_cast<double>(bytes.size()) / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
}
// Each argument becomes part of the benchmark's name, as in BM_Crc32/4096. PrintMathFigures spells
// out both sizes, so a change here must be made there and in BM_ZlibCrc32 too.
BENCHMARK(BM_Crc32)->Arg(4096)->Arg(1 << 20);

void BM_ZlibCrc32(benchmark::State& state) {
  const std::vector<uint8_t> bytes = Bytes(static_cast<size_t>(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
  state.counters["MB/s"] = benchmark::Counter(static_cast<double>(bytes.size()) / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ZlibCrc32)->Arg(4096)->Arg(1 << 20);

constexpr int kCommandsPerPass = 10000;

// A data folder whose one script runs the statement STEP 10000 times a frame, loaded as start-up
// loads it.
class ScriptLoop {
 public:
  explicit ScriptLoop(const std::string& step) {
    // mkdtemp overwrites the six X's in place, so this must be a writable array and not a pointer
    // to a literal.
    char pattern[] = "/tmp/qvbench.XXXXXX";
    path_ = mkdtemp(pattern);
    ScriptSources sources;
    // The three globals serve the statements under test: v is the input, f takes float results and
    // r integer ones. The wait ends the frame's work after the loop, and the jump starts the loop
    // again on the next pass.
    sources.scripts = {{"main.txt",
                        "global float f = 0\nglobal float v = 0.5\nglobal int r = 0\n"
                        "label SYSTEM_START\nlabel AGAIN\nloop " +
                            std::to_string(kCommandsPerPass) + "\n" + step +
                            "\nend loop\nwait(frames = 1)\njump AGAIN\n"}};
    std::vector<CompiledFile> files;
    std::string error;
    // The files are written only if compiling succeeded; either failure leaves its text in error.
    if (CompileScripts(sources, &files, &error) != 0 ||
        WriteCompiledFiles(path_, files, &error) != 0) {
      std::fprintf(stderr, "math bench: %s\n", error.c_str());
      std::abort();
    }
    // This moves the whole process into the folder, and must come before LoadScriptData reads the
    // compiled files there.
    if (chdir(path_.c_str()) != 0) std::abort();
    InstallHooks();
    // The reset comes before the keys, tables and objects are set up, so state from an earlier
    // ScriptLoop does not carry into this one.
    ResetEngineState();
    BuildPackNameTableAndScriptKey(&gDataKeys);
    InitEngineTables();
    SeedMersenneTwister(5489);
    if (CreateSystemObjects(64, 32) != 0 || LoadScriptData() != 0) std::abort();
  }
  ~ScriptLoop() {
    ResetEngineState();
    std::filesystem::remove_all(path_);
  }
  // One frame: the loop once over.
  void RunPass() {
    // The count moves on before the tasks run, so each walk of the tree belongs to a new pass.
    ++gLoop.scheduler_pass_count;
    RunTaskTree(&gObjects.tasks.root);
  }

 private:
  std::string path_;
};

void RunScriptLoop(benchmark::State& state, const std::string& step) {
  ScriptLoop loop(step);
  for (auto _ : state) loop.RunPass();
  // Inverting the rate turns it into time per command: 100 passes in 2 s give 10000 * 1e-6 * 100 /
  // 2 = 0.5, inverted to 2 us. The script's own loop, wait and jump are included in that time.
  state.counters["us/command"] =
      benchmark::Counter(kCommandsPerPass * 1e-6, benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}

void BM_ScriptLoopMathSin(benchmark::State& state) {
  RunScriptLoop(state, "math(out = f, x = v, sin = 1)");
}
BENCHMARK(BM_ScriptLoopMathSin)->Unit(benchmark::kMillisecond);

void BM_ScriptLoopMathRandom(benchmark::State& state) {
  RunScriptLoop(state, "math(out = r, x = 1, y = 6, random = 1)");
}
BENCHMARK(BM_ScriptLoopMathRandom)->Unit(benchmark::kMillisecond);

// The same loop with an assignment: what the script machine spends on a statement of its own.
void BM_ScriptLoopAssignment(benchmark::State& state) { RunScriptLoop(state, "f = v"); }
BENCHMARK(BM_ScriptLoopAssignment)->Unit(benchmark::kMillisecond);

void BM_BareSin(benchmark::State& state) {
  double v = 0.5;
  for (auto _ : state) {
    for (int i = 0; i < kCommandsPerPass; ++i) {
      // Passing v through here makes the compiler assume it may have changed; otherwise the sine
      // of a constant could be computed once, or at compile time.
      benchmark::DoNotOptimize(v);
      benchmark::DoNotOptimize(std::sin(v));
    }
  }
  state.counters["us/command"] =
      benchmark::Counter(kCommandsPerPass * 1e-6, benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}
BENCHMARK(BM_BareSin)->Unit(benchmark::kMillisecond);

void PrintMathFigures(const BenchCounters& results) {
  const double ours = BenchCounter(results, "BM_NextMersenneTwister", "draws/s");
  const double standard = BenchCounter(results, "BM_StdMt19937", "draws/s");
  // A line is printed only when both its figures are positive, which also keeps the divisions
  // valid. At 200 million draws a second against 100 million it shows 5 ns, 10 ns and 0.50x, so
  // below 1 means the engine's generator is faster.
  if (ours > 0 && standard > 0)
    std::printf("random draw: %.2f ns, std::mt19937 %.2f ns (%.2fx its time)\n", 1e9 / ours,
                1e9 / standard, standard / ours);
  for (const char* size : {"4096", "1048576"}) {
    const double crc = BenchCounter(results, std::string("BM_Crc32/") + size, "MB/s");
    const double zlib = BenchCounter(results, std::string("BM_ZlibCrc32/") + size, "MB/s");
    // This ratio compares speeds, not times, so here above 1 means the engine's CRC is faster.
    if (crc > 0 && zlib > 0)
      std::printf("Crc32 on %s bytes: %.0f MB/s, zlib %.0f MB/s (%.2fx)\n", size, crc, zlib,
                  crc / zlib);
  }
  const double sin_command = BenchCounter(results, "BM_ScriptLoopMathSin", "us/command");
  const double random_command = BenchCounter(results, "BM_ScriptLoopMathRandom", "us/command");
  const double assignment = BenchCounter(results, "BM_ScriptLoopAssignment", "us/command");
  const double bare = BenchCounter(results, "BM_BareSin", "us/command");
  if (sin_command > 0 && bare > 0)
    std::printf(
        "math command in a script loop: sin %.3f us, random %.3f us; an assignment %.3f us; "
        "the bare sin %.4f us\n",
        sin_command, random_command, assignment, bare);
}
// The initialiser runs before main, which registers the summary without any call from elsewhere.
bool summary_added = AddBenchSummary(PrintMathFigures);

}  // namespace
}  // namespace qv
