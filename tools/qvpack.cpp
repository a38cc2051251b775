// qvpack: builds a pack file from a folder of game data.
//   qvpack OUTPUT.qpf FOLDER [--stored] [--no-repair]
// Every file below FOLDER becomes an entry named by its path inside it (lower case, '\'
// separators), compressed with zlib unless --stored, with a repair trailer unless --no-repair.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/file_io.h"
#include "foundation/pack_format.h"
#include "tools/pack_builder.h"

int main(int argc, char** argv) {
  std::vector<std::string> positional;
  uint8_t compression = qv::kZlib;
  bool repair = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--stored") == 0) compression = qv::kStored;
    else if (std::strcmp(argv[i], "--no-repair") == 0) repair = false;
    else positional.push_back(argv[i]);
  }
  if (positional.size() != 2) {
    std::fprintf(stderr, "usage: qvpack OUTPUT.qpf FOLDER [--stored] [--no-repair]\n");
    return 2;
  }
  std::vector<qv::PackInput> inputs;
  std::vector<uint8_t> pack;
  std::string error;
  if (!qv::CollectFolder(positional[1], compression, repair, &inputs, &error) ||
      !qv::BuildPack(inputs, &pack, &error)) {
    std::fprintf(stderr, "qvpack: %s\n", error.c_str());
    return 1;
  }
  if (qv::WriteFileAtomically(positional[0], pack) != 0) {
    std::fprintf(stderr, "qvpack: cannot write %s\n", positional[0].c_str());
    return 1;
  }
  std::printf("qvpack: %zu files, %zu bytes -> %s\n", inputs.size(), pack.size(), positional[0].c_str());
  return 0;
}
