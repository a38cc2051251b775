#include <benchmark/benchmark.h>

#include <string>

#include "foundation/headless_log.h"

namespace {

// Error texts run up to a few kilobytes of Shift-JIS with line breaks; escaping them must stay
// negligible beside the dialog it replaces.
void BM_EscapeLogValue(benchmark::State& state) {
  std::string text;
  while (text.size() < static_cast<size_t>(state.range(0))) text += "[対象ファイル]\nscript.txt\t\\\n";
  for (auto _ : state) benchmark::DoNotOptimize(qv::EscapeLogValue(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_EscapeLogValue)->Arg(256)->Arg(4096);

}  // namespace
