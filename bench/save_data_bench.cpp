// Save data: saving and loading a 4,000,000-element integer array, 10,000 texts and a 1280 x 720
// picture (DNO blob and file bytes built, then read back), beside the compressor the save uses
// for the same payload bytes alone (snappy for variables, zlib at level 9 for pictures): the
// compression beside the save, the expansion beside the load, and the summary prints their
// ratios. And replacing one DNO of a 1000-record file against appending one.
#include <benchmark/benchmark.h>
#include <snappy-c.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_summary.h"
#include "foundation/file_io.h"
#include "script/save_data.h"
#include "script/variables.h"

namespace {

constexpr uint32_t kInts = 1000, kTexts = 1001, kSmall = 1002;

int Compress(const char* source, size_t length, char* destination, size_t* room) {
  return snappy_compress(source, length, destination, room) == SNAPPY_OK ? 0 : -1;
}
int Uncompress(const char* source, size_t length, char* destination, size_t* room) {
  return snappy_uncompress(source, length, destination, room) == SNAPPY_OK ? 0 : -1;
}

struct SaveBench {
  std::vector<uint8_t> picture;
  SaveBench() {
    qv::gVariableCodec = {snappy_max_compressed_length, Compress, Uncompress};
    qv::AllocVariableTable(kSmall);
    uint32_t ints = 4000000, texts = 10000;
    qv::VarAllocate(qv::FindVariable(kInts), qv::kVarTypeInt, 1, &ints);
    qv::VarAllocate(qv::FindVariable(kTexts), qv::kVarTypeString, 1, &texts);
    qv::VarAllocate(qv::FindVariable(kSmall), qv::kVarTypeInt, 0, &ints);
    for (int64_t i = 0; i < ints; ++i)
      qv::VarSetIntElement(kInts, i, i * 7919 % 1000);  // small numbers, as flags and scores are
    for (int64_t i = 0; i < texts; ++i)
      qv::VarSetString(kTexts, i, ("セーブの文 " + std::to_string(i * 31)).c_str());
    picture.resize(size_t{1280} * 720 * 4);
    for (size_t i = 0; i < picture.size(); ++i)
      picture[i] = static_cast<uint8_t>(i / 4 % 1280 / 5 + i % 4 * 40);
  }
};

SaveBench& Bench() {
  static SaveBench bench;
  return bench;
}

// Fills DNO 1 from the benchmark's argument: 0 the integers, 1 the texts, 2 the picture.
void FillDno(int64_t kind) {
  if (kind == 2) {
    qv::DnoStoreImage(1, 1280, 720, Bench().picture.data());
  } else {
    qv::DnoStoreVariable(1, kind == 0 ? kInts : kTexts, true, 0);
  }
}

// The mean time of a step in milliseconds, for the summary.
void SetMsCounter(benchmark::State& state) {
  state.counters["ms"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 1e-3,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One save of the DNO: blob and file built. The steps run once before the timed ones, so that
// even a single timed step (a short run) finds the buffers a save keeps already grown.
void SaveOnce(int64_t kind, std::vector<uint8_t>* file) {
  FillDno(kind);
  qv::BuildSaveFile(nullptr, file);
  qv::FreeDnoBuffers(-1);
}

void BM_SaveData(benchmark::State& state) {
  Bench();
  std::vector<uint8_t> file;
  SaveOnce(state.range(0), &file);
  for (auto _ : state) SaveOnce(state.range(0), &file);
  state.counters["file_bytes"] = static_cast<double>(file.size());
  SetMsCounter(state);
}

void LoadOnce(int64_t kind, const std::vector<uint8_t>& file, std::vector<uint8_t>* payload) {
  qv::SavedRecord record;
  qv::FindSavedRecord(file.data(), file.size(), 1, "load", "dno", &record);
  qv::SaveInflateItem(record, payload);
  if (kind == 2) {
    qv::SavedImage image;
    qv::ParseSavedImage(*payload, &image);
  } else {
    qv::SaveRestoreVariable(kind == 0 ? kInts : kTexts, true, 0, payload->data(), payload->size(),
                            "load", "bench");
  }
}

void BM_LoadData(benchmark::State& state) {
  Bench();
  std::vector<uint8_t> file, payload;
  SaveOnce(state.range(0), &file);
  LoadOnce(state.range(0), file, &payload);
  for (auto _ : state) LoadOnce(state.range(0), file, &payload);
  state.counters["raw_bytes"] = static_cast<double>(payload.size());
  SetMsCounter(state);
}

// The save's compressor alone on the DNO's payload bytes, as the save and the load call it:
// arguments the data (as for the save) and 0 to compress, 1 to expand.
void BM_CompressorAlone(benchmark::State& state) {
  Bench();
  const bool picture = state.range(0) == 2, expand = state.range(1) == 1;
  std::vector<uint8_t> raw;
  if (picture)
    qv::DnoSerializeImage(1280, 720, Bench().picture.data(), &raw);
  else
    qv::DnoSerializeVariable(state.range(0) == 0 ? kInts : kTexts, true, 0, &raw);
  std::vector<uint8_t> packed(picture ? compressBound(raw.size())
                                      : snappy_max_compressed_length(raw.size())),
      back(raw.size());
  size_t packed_size = 0;
  auto compress = [&] {
    if (picture) {
      uLongf length = packed.size();
      compress2(packed.data(), &length, raw.data(), raw.size(), 9);
      packed_size = length;
    } else {
      packed_size = packed.size();
      snappy_compress(reinterpret_cast<const char*>(raw.data()), raw.size(),
                      reinterpret_cast<char*>(packed.data()), &packed_size);
    }
  };
  auto uncompress = [&] {
    if (picture) {
      uLongf length = back.size();
      ::uncompress(back.data(), &length, packed.data(), packed_size);
    } else {
      size_t length = back.size();
      snappy_uncompress(reinterpret_cast<const char*>(packed.data()), packed_size,
                        reinterpret_cast<char*>(back.data()), &length);
    }
  };
  compress();
  if (expand) uncompress();
  for (auto _ : state) {
    if (expand)
      uncompress();
    else
      compress();
  }
  state.counters["packed_bytes"] = static_cast<double>(packed_size);
  SetMsCounter(state);
  state.SetLabel(picture ? "zlib 9" : "snappy");
}

// A file of 1000 small records; replacing DNO 500 rewrites it, adding DNO 1000 to the first 999
// appends. Both write the whole file through a temporary beside it.
void BM_SaveFileOf1000(benchmark::State& state) {
  Bench();
  const bool replace = state.range(0) == 1;
  const std::string path = "/tmp/qv_save_bench_" + std::to_string(replace) + ".sd";
  for (int n = 1; n <= 1000; ++n)
    if (replace || n < 1000) qv::DnoStoreVariable(n, kSmall, true, 0);
  std::remove(path.c_str());
  qv::SaveWriteFile(path, "save");
  for (auto _ : state) {
    qv::DnoStoreVariable(replace ? 500 : 1000, kSmall, true, 0);
    qv::SaveWriteFile(path, "save");
    if (!replace) {
      state.PauseTiming();
      for (int n = 1; n < 1000; ++n) qv::DnoStoreVariable(n, kSmall, true, 0);
      std::remove(path.c_str());
      qv::SaveWriteFile(path, "save");
      state.ResumeTiming();
    }
  }
  std::remove(path.c_str());
}

}  // namespace

BENCHMARK(BM_SaveData)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("ints0_texts1_picture2")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadData)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("ints0_texts1_picture2")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompressorAlone)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"ints0_texts1_picture2", "compress0_expand1"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveFileOf1000)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("append0_replace1")
    ->Unit(benchmark::kMillisecond);

namespace {

// Each save and load beside its compressor alone: the rest is the save's own work.
void PrintSaveSummary(const qv::BenchCounters& results) {
  auto time = [&](const std::string& name) { return qv::BenchCounter(results, name, "ms"); };
  if (time("BM_SaveData/ints0_texts1_picture2:0") == 0) return;
  std::printf("\n%-10s %12s %12s %12s %12s   (processor ms; ratio: whole / its compressor alone)\n",
              "save data", "save", "compress", "load", "expand");
  const char* const kinds[] = {"ints", "texts", "picture"};
  for (int kind = 0; kind < 3; ++kind) {
    const std::string arg = "ints0_texts1_picture2:" + std::to_string(kind);
    const double save = time("BM_SaveData/" + arg), load = time("BM_LoadData/" + arg);
    const double compress = time("BM_CompressorAlone/" + arg + "/compress0_expand1:0");
    const double expand = time("BM_CompressorAlone/" + arg + "/compress0_expand1:1");
    std::printf("%-10s %12.3f %12.3f %12.3f %12.3f\n", kinds[kind], save, compress, load, expand);
    std::printf("%-10s %12s %12.2f %12s %12.2f\n", "  ratio", "",
                compress > 0 ? save / compress : 0.0, "", expand > 0 ? load / expand : 0.0);
  }
}

bool summary_added = qv::AddBenchSummary(PrintSaveSummary);

}  // namespace
