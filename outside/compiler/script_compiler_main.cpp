// Our script compiler for development use, started by the engine as "system\DEDid\DEDid.exe qv".
// It compiles the game's scripts from the "script" folder of the data folder the engine names
// (every *.txt, with project.cfg and errors.cfg; see the README) and hands the compiled files over
// in memory. A compile error is shown (or written to the headless log) with its file, line and
// reason, and the compiler ends without handing anything over, so the engine ends quietly.
//
// A data folder without a "script" folder, or one without scripts, has nothing to compile: its
// game was compiled beforehand into "qvbin". The compiler then hands over no files with success,
// and the engine finds "qvbin" on disk.
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/headless_log.h"
#include "outside/compiler/compiler_exchange.h"
#include "tools/script_compiler/script_compiler.h"

namespace {

void ShowCompileError(const std::string& error) {
  if (qv::HeadlessLogEnabled()) {
    qv::HeadlessLogRecord("compiler", {{"error", error}});
    return;
  }
  MessageBoxA(nullptr, error.c_str(), "スクリプトコンパイラ", MB_OK | MB_ICONERROR);
}

bool FolderExists(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

int HandOver(const std::vector<qv::CompilerFile>& files) {
  return qv::HandOverToEngine(files, "", true) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "qv") != 0) {
    ShowCompileError("DEDid.exe: the engine starts this program in development use.");
    return 2;
  }
  std::string folder = qv::EngineFolder();
  if (folder.empty()) {
    ShowCompileError("DEDid.exe: no engine is waiting for the compiled scripts.");
    return 1;
  }
  const std::string script_folder = folder + "script";
  // Nothing to compile: 0 files and success, so the engine loads "qvbin" from the data folder.
  if (!FolderExists(script_folder)) return HandOver({});
  qv::ScriptSources sources;
  std::string error;
  if (qv::ReadScriptFolder(script_folder, &sources, &error) != 0) {
    ShowCompileError(error);
    return 1;
  }
  if (sources.scripts.empty()) return HandOver({});
  std::vector<qv::CompiledFile> compiled;
  if (qv::CompileScripts(sources, &compiled, &error) != 0) {
    ShowCompileError(error);
    return 1;
  }
  std::vector<qv::CompilerFile> files;
  for (qv::CompiledFile& file : compiled) files.push_back({file.name, std::move(file.bytes)});
  return HandOver(files);
}
