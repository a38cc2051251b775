// A whole compiled script set run by the headless engine: start-up loads it (labels resolved, the
// variable table sized, the start script bound to its handlers), then frames run the scheduler
// over the task tree, so control flow, calls and returns, label depths and every command's
// argument binding and checks meet damaged data. Bad data must end the run with a numbered error,
// never a crash.
//
// Input: one byte with the number of files, then the files as the compiler hands them over (u32
// name length with its NUL, the name, u32 size, the bytes). The engine reads them from its
// compiler file table and its file cache, so nothing comes from disk; what scripts write lands in
// a folder of this process, emptied before every run and removed at exit.
//
// A run ends after a bounded number of frames and instructions: a script that loops forever
// without yielding sets the stop flag when it has used up its instructions.
//
// With QV_FUZZ_COMMAND_HITS set in the environment, the program prints at exit how often each
// command's handler ran over all inputs and how many of the engine's commands were reached, so
// the seeds can be checked to call every command.
#include <ftw.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/engine_reset.h"
#include "app/frame.h"
#include "app/install_hooks.h"
#include "app/shell.h"
#include "app/startup_sequence.h"
#include "commands/command_handlers.h"
#include "foundation/compiler_link.h"
#include "foundation/display_state.h"
#include "foundation/engine_config.h"
#include "foundation/engine_state.h"
#include "foundation/error_report.h"
#include "foundation/file_locator.h"
#include "foundation/frame_pacing.h"
#include "foundation/main_loop.h"
#include "foundation/pack_index.h"
#include "foundation/platform.h"
#include "foundation/settings.h"
#include "foundation/startup.h"
#include "foundation/system_objects.h"
#include "foundation/window.h"
#include "script/command_table.h"
#include "script/scheduler.h"
#include "script/script_loader.h"
#include "script/variables.h"
#include "tools/script_compiler/command_list.h"

namespace qv {
namespace {

constexpr int kMaxFrames = 12;
constexpr uint64_t kMaxInstructions = 20000;

std::array<CmdHandler, kCommandCodes> gEngineHandlers;
bool gCounting = false;
uint64_t gInstructionsRun = 0;
std::array<uint64_t, kCommandCodes> gHandlerHits{};

// Stands in for the handler of command N: counts the instruction and stops the run once the
// budget is used up.
template <size_t N>
int8_t CountedHandler() {
  if (++gInstructionsRun >= kMaxInstructions) StopFlag = 1;
  ++gHandlerHits[N];
  return gEngineHandlers[N]();
}

template <size_t... N>
constexpr std::array<CmdHandler, kCommandCodes> CountedHandlers(std::index_sequence<N...>) {
  return {&CountedHandler<N>...};
}
constexpr std::array<CmdHandler, kCommandCodes> kCountedHandlers =
    CountedHandlers(std::make_index_sequence<kCommandCodes>());

// Every later load binds the counted handlers; the scripts start-up loaded are bound again.
void CountInstructions() {
  gInstructionsRun = 0;
  gCounting = true;
  gEngineHandlers = CommandHandlerTable;
  CommandHandlerTable = kCountedHandlers;
  for (const std::unique_ptr<LoadedScript>& script : gScripts.scripts) {
    if (!script || !script->present) continue;
    for (uint32_t i = 0; i < script->code.instruction_count; ++i)
      script->handlers[i] = CommandHandlerTable[script->code.command_codes[i]];
  }
}

void StopCounting() {
  if (gCounting) CommandHandlerTable = gEngineHandlers;
  gCounting = false;
}

// The hit table: every code the engine has a handler for, with its command's name and how often
// it ran; the codes never reached are listed last.
void PrintHandlerHits() {
  FillCommandHandlerTable();
  int commands = 0, reached = 0;
  std::string missing;
  for (size_t code = 0; code < kCommandCodes; ++code) {
    if (CommandHandlerTable[code] == CmdUndefined) continue;
    ++commands;
    std::string name = "code " + std::to_string(code);
    for (const CommandEntry& entry : kCommandList)
      if (entry.code == code) name = entry.name;
    if (gHandlerHits[code] == 0) {
      missing += " " + name;
      continue;
    }
    ++reached;
    std::printf("%3zu %-22s %llu\n", code, name.c_str(),
                static_cast<unsigned long long>(gHandlerHits[code]));
  }
  std::printf("commands reached: %d of %d\n", reached, commands);
  if (missing.empty())
    std::printf("every command reached\n");
  else
    std::printf("never reached:%s\n", missing.c_str());
}

std::string gFolder;  // this process's data folder, with '/' separators
std::string gCaller;  // the current folder outside a run

int RemoveEntry(const char* path, const struct stat*, int, struct FTW* ftw) {
  if (ftw->level > 0) remove(path);
  return 0;
}

void EmptyFolder() { nftw(gFolder.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); }

void RemoveFolder() {
  EmptyFolder();
  rmdir(gFolder.c_str());
}

void MakeFolder() {
  char name[] = "/tmp/fuzz_script_run.XXXXXX";
  char* caller = getcwd(nullptr, 0);
  if (!caller || !mkdtemp(name)) {
    std::perror("fuzz_script_run: data folder");
    std::abort();
  }
  gCaller = caller;
  std::free(caller);
  gFolder = name;
  std::atexit(RemoveFolder);
  if (std::getenv("QV_FUZZ_COMMAND_HITS")) std::atexit(PrintHandlerHits);
}

void ResetEngine() {
  gNullShell = NullShell();
  ResetEngineState();
}

void SetPaths() { SetNativeEnginePaths(gFolder, "fuzz_script_run", &gPaths); }

// The compiled files go to the compiler's file table, the pictures and sounds (which only the
// file cache and the disk give a type) to the file cache. False when the records are damaged.
bool HandOverFiles(const uint8_t* data, size_t size) {
  std::vector<CompilerFile> files;
  if (ParseCompilerFiles(data + 1, size - 1, data[0], &files) != 0) return false;
  for (CompilerFile& file : files) {
    if (file.name.rfind("qvbin\\", 0) == 0) {
      gCompilerFileTable.push_back(std::move(file));
      continue;
    }
    std::vector<FileCacheEntry>& cache = gFileCache.groups[0];
    if (cache.size() < kFileCacheEntries)
      cache.push_back({file.name, FileTypeFromExt(file.name), std::move(file.data)});
  }
  return true;
}

}  // namespace
}  // namespace qv

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qv;
  static const bool hooks = (InstallHooks(), true);
  (void)hooks;
  if (gFolder.empty()) MakeFolder();
  if (size < 1) return 0;
  EmptyFolder();
  // Loose files are looked up in the current folder: only what the run wrote itself is there.
  if (chdir(gFolder.c_str()) != 0) return 0;
  ResetEngine();
  SetPaths();
  gHeadlessPlatform.time_fixed = true;
  gHeadlessPlatform.time_ms = 1000;
  char program[] = "fuzz_script_run";
  char* argv[] = {program};
  CopyCommandLine(1, argv, &gCommandArgs);
  if (HandOverFiles(data, size) && InitApplication() == 0) {
    CountInstructions();
    for (int frame = 0; frame < kMaxFrames && gStartup.loop_running; ++frame) {
      if (StopRequested()) break;
      if (RunFrame() != 0) break;
    }
  }
  ShutdownEngine();
  StopCounting();
  ResetEngine();
  if (chdir(gCaller.c_str()) != 0) std::abort();
  return 0;
}
