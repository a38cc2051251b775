// The command line: the program path and the arguments anyone may start the engine with. Copying
// them, the screen saver's switches, the start switches, the paths derived from the program's own,
// the arguments as scripts read them (their count and each one cut to the reader's buffer) and the
// headless engine's own options must hold for any bytes. The input is the arguments, the program
// path first, separated by NUL bytes.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/headless_options.h"
#include "foundation/startup.h"
#include "script/system_vars.h"

namespace {

// The system variables of the argument count and of the arguments themselves.
constexpr uint32_t kArgCountVariable = 13;
constexpr uint32_t kArgTextVariable = 12;

// A script reading argument i into buffers of several sizes gets a NUL-terminated start of that
// argument that fits, or nothing for an index out of range.
void CheckArgsAsScriptsReadThem(const qv::CommandArgs& args) {
  qv::gCommandArgs = args;
  if (qv::SysVarGetInt(kArgCountVariable, 0) != args.count) __builtin_trap();
  static constexpr size_t kCapacities[] = {1, 2, 3, 8, 260};
  char buffer[260];
  for (int64_t i = -2; i < qv::kMaxCommandArgs + 2; ++i) {
    const bool in_range = i >= 0 && i < qv::kMaxCommandArgs;
    for (size_t capacity : kCapacities) {
      std::memset(buffer, 'x', sizeof buffer);
      qv::SysVarGetString(kArgTextVariable, i, buffer, capacity);
      const size_t length = strnlen(buffer, capacity);
      if (length == capacity) __builtin_trap();
      const std::string& arg = in_range ? args.args[static_cast<size_t>(i)] : std::string();
      if (length > arg.size() || arg.compare(0, length, buffer, length) != 0) __builtin_trap();
    }
  }
  qv::gCommandArgs = qv::CommandArgs();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (qv::RegisterSysVarGetters(), true);
  (void)registered;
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
  const int argc = static_cast<int>(words.size());
  qv::CommandArgs args;
  qv::CopyCommandLine(argc, argv.data(), &args);
  if (args.count < 0 || args.count > qv::kMaxCommandArgs - 1) __builtin_trap();
  int64_t parent = 0;
  qv::ParseScreenSaverArgs(args, &parent);
  qv::ParseStartSwitch(args);
  qv::EnginePaths paths;
  if (qv::DeriveEnginePaths(args.args[0], &paths) == 0 && paths.data_folder.back() != '\\')
    __builtin_trap();
  CheckArgsAsScriptsReadThem(args);

  // The headless engine reads every argument, not only the first nine; what it accepts is whole.
  qv::HeadlessOptions options;
  std::string problem;
  if (qv::ParseHeadlessOptions(argc, argv.data(), &options, &problem) == 0) {
    if (!problem.empty()) __builtin_trap();
    for (const auto& [frame, file] : options.pictures)
      if (frame == 0 || file.empty()) __builtin_trap();
    if (options.game_args.size() >= words.size()) __builtin_trap();
  } else if (problem.empty()) {
    __builtin_trap();
  }
  return 0;
}
