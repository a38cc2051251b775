// The command line: the program path and the arguments anyone may start the engine with. Copying
// them, the screen saver's switches and the paths derived from the program's own must hold for any
// bytes. The input is the arguments, the program path first, separated by NUL bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/startup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> words(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0)
      words.emplace_back();
    else
      words.back() += static_cast<char>(data[i]);
  }
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  qv::CommandArgs args;
  qv::CopyCommandLine(static_cast<int>(words.size()), argv.data(), &args);
  if (args.count < 0 || args.count > qv::kMaxCommandArgs - 1) __builtin_trap();
  int64_t parent = 0;
  qv::ParseScreenSaverArgs(args, &parent);
  qv::EnginePaths paths;
  if (qv::DeriveEnginePaths(args.args[0], &paths) == 0 && paths.data_folder.back() != '\\')
    __builtin_trap();
  return 0;
}
