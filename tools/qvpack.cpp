// qvpack: builds a pack file from a folder of game data.
//   qvpack OUTPUT.qpf FOLDER [--stored] [--no-repair] [--type NAME=CODE]...
// Every file below FOLDER becomes an entry named by its path inside it (lower case, '\'
// separators), compressed with zlib unless --stored, with a repair trailer unless --no-repair.
// An entry's file type comes from its extension; --type gives the entry NAME the type CODE instead
// (data whose type does not match its name, as other packers may write).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "foundation/file_io.h"
#include "foundation/pack_format.h"
#include "tools/pack_builder.h"

int main(int argc, char** argv) {
  std::vector<std::string> positional;
  uint8_t compression = qv::kZlib;
  bool repair = true;
  std::map<std::string, uint8_t> types;
  bool usage = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--stored") == 0) {
      compression = qv::kStored;
    } else if (std::strcmp(argv[i], "--no-repair") == 0) {
      repair = false;
    } else if (std::strcmp(argv[i], "--type") == 0 && i + 1 < argc) {
      const std::string given = argv[++i];
      const size_t equals = given.rfind('=');
      if (equals == std::string::npos || equals == 0) {
        usage = true;
        continue;
      }
      types[given.substr(0, equals)] =
          static_cast<uint8_t>(std::strtoul(given.c_str() + equals + 1, nullptr, 10));
    } else {
      positional.push_back(argv[i]);
    }
  }
  if (usage || positional.size() != 2) {
    std::fprintf(
        stderr, "usage: qvpack OUTPUT.qpf FOLDER [--stored] [--no-repair] [--type NAME=CODE]...\n");
    return 2;
  }
  std::vector<qv::PackInput> inputs;
  std::vector<uint8_t> pack;
  std::string error;
  if (!qv::CollectFolder(positional[1], compression, repair, &inputs, &error)) {
    std::fprintf(stderr, "qvpack: %s\n", error.c_str());
    return 1;
  }
  for (qv::PackInput& input : inputs) {
    auto typed = types.find(input.name);
    if (typed == types.end()) continue;
    input.type = typed->second;
    types.erase(typed);
  }
  if (!types.empty()) {
    std::fprintf(stderr, "qvpack: --type names %s, which the folder does not hold\n",
                 types.begin()->first.c_str());
    return 1;
  }
  if (!qv::BuildPack(inputs, &pack, &error)) {
    std::fprintf(stderr, "qvpack: %s\n", error.c_str());
    return 1;
  }
  if (qv::WriteFileAtomically(positional[0], pack) != 0) {
    std::fprintf(stderr, "qvpack: cannot write %s\n", positional[0].c_str());
    return 1;
  }
  std::printf("qvpack: %zu files, %zu bytes -> %s\n", inputs.size(), pack.size(),
              positional[0].c_str());
  return 0;
}
