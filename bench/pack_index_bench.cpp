/*
 * Times building the index of a large pack and finding names in it, with a linear scan for
 * comparison. The first call of Folder() writes the pack, moves the process into its folder and
 * sets the global keys and data path, so each benchmark calls it before BuildPackIndex. The
 * lookups build the index outside their timed loops and then search it.
 */
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/file_locator.h"
#include "foundation/hashes.h"
#include "foundation/pack_index.h"
#include "foundation/startup.h"
#include "tools/pack_builder.h"

namespace {

constexpr int kEntries = 100000;

std::string EntryName(int i) { return "scr\\image" + std::to_string(i) + ".png"; }

// A data folder holding one pack of 100000 entries, made once.
struct BenchFolder {
  std::string path;
  BenchFolder() {
    char pattern[] = "/tmp/qvbench.XXXXXX";
    path = mkdtemp(pattern);
    std::vector<qv::PackInput> inputs;
    inputs.reserve(kEntries);
    for (int i = 0; i < kEntries; ++i) {
      qv::PackInput input;
      input.name = EntryName(i);
      // One stored byte per entry, the low eight bits of i, keeps the pack small for its number of
      // entries.
      input.data = {static_cast<uint8_t>(i)};
      input.compression = qv::kStored;
      input.repair_trailer = false;
      inputs.push_back(std::move(input));
    }
    std::vector<uint8_t> pack;
    std::string error;
    qv::BuildPack(inputs, &pack, &error);
    std::FILE* file = std::fopen((path + "/data.qpf").c_str(), "wb");
    std::fwrite(pack.data(), 1, pack.size(), file);
    std::fclose(file);
    if (chdir(path.c_str()) != 0) std::abort();
    qv::BuildPackNameTableAndScriptKey(&qv::gDataKeys);
    qv::gPaths.data_folder = path + "\\";
  }
  ~BenchFolder() {
    std::remove((path + "/data.qpf").c_str());
    rmdir(path.c_str());
  }
};

BenchFolder& Folder() {
  // The static is built on the first call and destroyed at exit, when its destructor deletes the
  // pack and folder.
  static BenchFolder folder;
  return folder;
}

void BM_BuildPackIndex100k(benchmark::State& state) {
  Folder();
  for (auto _ : state) benchmark::DoNotOptimize(qv::BuildPackIndex());
  state.counters["entries"] = static_cast<double>(qv::gPackIndex.entries.size());
}
BENCHMARK(BM_BuildPackIndex100k)->Unit(benchmark::kMillisecond);

void BM_LookUp100kNames(benchmark::State& state) {
  Folder();
  qv::BuildPackIndex();
  std::vector<std::string> names;
  // 7919 shares no factor with 100000, so each name comes up exactly once but out of order: i = 13
  // gives entry 2947. The largest product, about 792 million, still fits an int.
  for (int i = 0; i < kEntries; ++i) names.push_back(EntryName((i * 7919) % kEntries));
  for (auto _ : state) {
    int found = 0;
    qv::FileLocator locator;
    for (const std::string& name : names) found += qv::FindInPackIndex(&locator, name) == 2;
    if (found != kEntries) state.SkipWithError("a name was not found");
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_LookUp100kNames)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// For comparison: a lookup that scans the whole index from the start for the hash, as a plain
// unsorted index would have to.
void BM_LookUpByLinearScan(benchmark::State& state) {
  Folder();
  qv::BuildPackIndex();
  std::vector<std::string> names;
  // Only 1000 names are sought, as each may scan up to 100000 entries; the items count below uses
  // the same 1000.
  for (int i = 0; i < 1000; ++i) names.push_back(EntryName((i * 7919) % kEntries));
  for (auto _ : state) {
    int found = 0;
    for (const std::string& name : names) {
      uint32_t hash = qv::MurmurHash2(name.data(), name.size());
      // The cheap hash comparison comes first, and the name then settles any collision.
      for (const qv::PackIndexEntry& entry : qv::gPackIndex.entries)
        if (entry.hash == hash && qv::gPackIndex.names[entry.name] == name) {
          ++found;
          break;
        }
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_LookUpByLinearScan)->Unit(benchmark::kMillisecond);

}  // namespace
