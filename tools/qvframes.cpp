// qvframes: writes a frame-sequence file from JPEG pictures, each optionally with a greyscale JPEG
// that carries its alpha.
//   qvframes OUTPUT FRAME.jpg [--alpha MASK.jpg] [FRAME.jpg [--alpha MASK.jpg]]...
//            [--values V1,V2,V3]
// The frames are played in the order given. With any --alpha the file's alpha flag is 1 (a frame
// without one stays opaque); --values sets the three header values scripts can ask for.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/file_io.h"
#include "tools/frame_sequence_writer.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: qvframes OUTPUT FRAME.jpg [--alpha MASK.jpg] [FRAME.jpg [--alpha "
               "MASK.jpg]]... [--values V1,V2,V3]\n");
  return 2;
}

bool ReadInput(const char* path, std::vector<uint8_t>* bytes) {
  if (qv::ReadWholeFile(path, bytes) == 0) return true;
  std::fprintf(stderr, "qvframes: cannot read %s\n", path);
  return false;
}

// "V1,V2,V3": three unsigned 32-bit numbers.
bool ParseValues(const char* text, std::array<uint32_t, 3>* values) {
  unsigned long long v[3];
  char end;
  if (std::sscanf(text, "%llu,%llu,%llu%c", &v[0], &v[1], &v[2], &end) != 3) return false;
  for (int k = 0; k < 3; ++k) {
    if (v[k] > UINT32_MAX) return false;
    (*values)[k] = static_cast<uint32_t>(v[k]);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  std::vector<qv::FrameInput> frames;
  std::array<uint32_t, 3> values = {0, 0, 0};
  uint32_t alpha_flag = 0;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg != "--values" && arg != "--alpha") {
      frames.emplace_back();
      if (!ReadInput(argv[i], &frames.back().jpeg)) return 1;
      continue;
    }
    if (i + 1 >= argc) return Usage();
    const char* value = argv[++i];
    if (arg == "--values") {
      if (!ParseValues(value, &values)) return Usage();
      continue;
    }
    // An alpha picture belongs to the frame named just before it.
    if (frames.empty() || !frames.back().alpha.empty()) return Usage();
    if (!ReadInput(value, &frames.back().alpha)) return 1;
    alpha_flag = 1;
  }
  if (frames.empty()) return Usage();
  std::vector<uint8_t> file;
  std::string error;
  if (!qv::BuildFrameSequence(frames, alpha_flag, values, &file, &error)) {
    std::fprintf(stderr, "qvframes: %s\n", error.c_str());
    return 1;
  }
  if (qv::WriteFileAtomically(argv[1], file) != 0) {
    std::fprintf(stderr, "qvframes: cannot write %s\n", argv[1]);
    return 1;
  }
  std::printf("qvframes: %zu frames%s, %zu bytes -> %s\n", frames.size(),
              alpha_flag ? " with alpha" : "", file.size(), argv[1]);
  return 0;
}
