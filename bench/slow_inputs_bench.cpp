// Kept slow inputs: each JPEG kept in the fuzz corpus because it once cost far more than its size,
// decoded by the engine at the real picture limits, beside a normal picture of the same size and
// components decoded the same way in the same iterations. vs_normal is the ratio of the two
// times: a reader whose cost is bounded by what it reads stays well below 1 for these.
#include <benchmark/benchmark.h>

#include <time.h>

#include <string>
#include <vector>

#include "foundation/engine_state.h"
#include "foundation/file_io.h"
#include "foundation/headless_log.h"
#include "foundation/object_tree.h"
#include "graphics/codecs/image_loader.h"
#include "graphics/codecs/jpeg_support.h"
#include "tests/unit/image_files.h"

namespace {

double NowNs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1e9 + now.tv_nsec;
}

struct JpegShape {
  uint32_t width = 0;
  uint32_t height = 0;
  int components = 0;
};

// The size and components the file's header claims; false when libjpeg cannot read it.
bool ReadShape(const std::vector<uint8_t>& file, JpegShape* shape) {
  struct Reader {
    jpeg_decompress_struct cinfo;
    qv::JpegErrorManager error;
  } reader{};
  reader.cinfo.err = qv::UseJpegErrorManager(&reader.error);
  if (setjmp(reader.error.recovery)) {
    jpeg_destroy_decompress(&reader.cinfo);
    return false;
  }
  jpeg_create_decompress(&reader.cinfo);
  jpeg_mem_src(&reader.cinfo, file.data(), file.size());
  jpeg_read_header(&reader.cinfo, TRUE);
  *shape = {reader.cinfo.image_width, reader.cinfo.image_height, reader.cinfo.num_components};
  jpeg_destroy_decompress(&reader.cinfo);
  return true;
}

// A smooth picture with a little noise, as a photograph of that size would be.
std::vector<uint8_t> NormalJpeg(const JpegShape& shape) {
  const size_t pixels = size_t{shape.width} * shape.height;
  std::vector<uint8_t> noise = qv::test::TestBytes(pixels, 7);
  std::vector<uint8_t> samples;
  samples.reserve(pixels * shape.components);
  for (uint32_t y = 0; y < shape.height; ++y)
    for (uint32_t x = 0; x < shape.width; ++x)
      for (int c = 0; c < shape.components; ++c)
        samples.push_back(static_cast<uint8_t>((x + y * 3 + c * 50) / 16 +
                                               (noise[size_t{y} * shape.width + x] & 7)));
  return qv::test::EncodeJpeg(shape.width, shape.height, shape.components, samples);
}

// The engine's decode of the file into a fresh picture, in nanoseconds; its result in *result.
double DecodeNs(const std::vector<uint8_t>& file, int* result) {
  qv::ObjectNode node{};
  qv::ImagePayload* payload = qv::NewImagePayload(&node);
  const double start = NowNs();
  *result = qv::DecodeJpeg(file.data(), file.size(), payload, "bench.jpg");
  const double ns = NowNs() - start;
  qv::FreeImagePayload(payload);
  qv::StopFlag = 0;
  return ns;
}

void BM_KeptSlowJpeg(benchmark::State& state, const char* name) {
  // The refusals are reported; the figures are what this prints.
  qv::SetHeadlessLogPathForTest("/dev/null");
  std::vector<uint8_t> file;
  JpegShape shape;
  if (qv::ReadWholeFile(std::string(QV_FUZZ_CORPUS) + "/fuzz_jpeg_decoder/" + name, &file) != 0 ||
      !ReadShape(file, &shape)) {
    state.SkipWithError("the kept input is missing or has no header");
    return;
  }
  const std::vector<uint8_t> normal = NormalJpeg(shape);
  double slow_ns = 0, normal_ns = 0;
  int slow_result = 0, normal_result = 0;
  for (auto _ : state) {
    normal_ns += DecodeNs(normal, &normal_result);
    slow_ns += DecodeNs(file, &slow_result);
  }
  qv::SetHeadlessLogPathForTest("");
  if (normal_result != 0) state.SkipWithError("the normal picture did not decode");
  state.counters["pixels"] = static_cast<double>(shape.width) * shape.height;
  state.counters["refused"] = slow_result != 0;
  state.counters["slow_ms"] = slow_ns / 1e6 / static_cast<double>(state.iterations());
  if (normal_ns > 0) state.counters["vs_normal"] = slow_ns / normal_ns;
}

BENCHMARK_CAPTURE(BM_KeptSlowJpeg, entropy_data_ends_early, "entropy_data_ends_early.jpg")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KeptSlowJpeg, refinement_only, "progressive_refinement_only.jpg")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KeptSlowJpeg, repeated_scans, "progressive_repeated_scans.jpg")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KeptSlowJpeg, small_repeated, "progressive_small_repeated.jpg")
    ->Unit(benchmark::kMillisecond);

}  // namespace
