// The Windows side of the compiler link: the two named file mappings and the compiler's process.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/startup_sequence.h"
#include "foundation/compiler_link.h"
#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/headless_log.h"
#include "foundation/message_box.h"
#include "foundation/startup.h"
#include "foundation/win32_state.h"
#include "script/script_data.h"

namespace qv {

namespace {

constexpr DWORD kPollMs = 10;

struct Mapping {
  HANDLE handle = nullptr;
  uint8_t* view = nullptr;
  ~Mapping() {
    if (view) UnmapViewOfFile(view);
    if (handle) CloseHandle(handle);
  }
  bool Create(const char* name, DWORD size) {
    handle = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name);
    if (!handle) return false;
    view = static_cast<uint8_t*>(MapViewOfFile(handle, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    if (!view) return false;
    std::memset(view, 0, size);
    return true;
  }
};

uint32_t ReadWord(const uint8_t* view, size_t offset) {
  uint32_t value;
  std::memcpy(&value, const_cast<const uint8_t*>(view) + offset, 4);
  return value;
}

// The compiler writes these words from its own process: read them through a volatile access so
// each poll sees its latest value.
uint32_t PollWord(const uint8_t* view, size_t offset) {
  return *reinterpret_cast<const volatile uint32_t*>(view + offset);
}

bool ProcessEnded(HANDLE process) {
  DWORD code = 0;
  return !GetExitCodeProcess(process, &code) || code != STILL_ACTIVE;
}

// Starts the compiler's process. A start the system could not finish for a passing reason (it ran
// short of resources, or Wine's server gave up on a busy machine) is tried again a few times rather
// than stopping the game; a missing or unreadable program fails at once. Each failure's reason goes
// to the log for whoever reads it, as the box's text is fixed.
bool StartCompiler(char* command, STARTUPINFOA* startup, PROCESS_INFORMATION* process) {
  constexpr int kAttempts = 3;
  for (int attempt = 1;; ++attempt) {
    if (CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr,
                       nullptr, startup, process))
      return true;
    const DWORD error = GetLastError();
    HeadlessLogRecord("compiler_start", {{"error", static_cast<uint32_t>(error)},
                                         {"attempt", static_cast<uint32_t>(attempt)}});
    const bool passing = error == ERROR_INTERNAL_ERROR || error == ERROR_NOT_ENOUGH_MEMORY ||
                         error == ERROR_NO_SYSTEM_RESOURCES || error == ERROR_OUTOFMEMORY;
    if (!passing || attempt == kAttempts) return false;
    Sleep(kPollMs * attempt);
  }
}

int LinkFailure() {
  ShowMessageBox("", "DEREZUコンパイラとデータ通信が出来ませんでした。", kMbOk);
  return -1;
}

}  // namespace

int RunScriptCompiler() {
  if (GetFileAttributesA(kCompilerPath) == INVALID_FILE_ATTRIBUTES) {
    ReportLibraryNotices();
    return 1;
  }
  Mapping link;
  if (!link.Create(kCompilerMappingName, kCompilerMappingBytes)) return LinkFailure();
  const uint32_t version = kDataVersion;
  std::memcpy(link.view + kLinkVersion, &version, 4);
  std::memcpy(link.view + kLinkFolder, gPaths.data_folder.c_str(),
              std::min(gPaths.data_folder.size() + 1, kLinkFolderBytes - 1));

  std::vector<char> command(kCompilerCommandLine,
                            kCompilerCommandLine + std::strlen(kCompilerCommandLine) + 1);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  GetStartupInfoA(&startup);
  PROCESS_INFORMATION process = {};
  if (!StartCompiler(command.data(), &startup, &process)) {
    ShowMessageBox("", "DEREZUコンパイラを起動できませんでした。", kMbOk);
    return 1;
  }
  Sleep(kPollMs);
  InitEngine();  // the engine's tables are built while the compiler works

  int result = 1;
  Mapping files;
  for (;;) {
    if (PollWord(link.view, kLinkStatus) == 1) break;
    if (ProcessEnded(process.hProcess)) {
      CloseHandle(process.hProcess);
      CloseHandle(process.hThread);
      return 1;  // the compiler has shown its own errors
    }
    Sleep(kPollMs);
  }
  uint32_t files_bytes = ReadWord(link.view, kLinkFilesBytes);
  if (files_bytes == 0) files_bytes = 16;
  if (!files.Create(kCompilerFilesMappingName, files_bytes)) {
    TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return LinkFailure();
  }
  *reinterpret_cast<volatile uint32_t*>(link.view + kLinkFilesReady) = 1;
  while (!ProcessEnded(process.hProcess)) Sleep(kPollMs);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);

  uint32_t count = ReadWord(link.view, kLinkFileCount);
  if (count > 0 && files_bytes > 0 &&
      ParseCompilerFiles(files.view, files_bytes, count, &gCompilerFileTable) != 0)
    return -1;
  gPaths.working_folder = LinkFolder(link.view);
  if (gPaths.working_folder.empty()) {
    ReportErrorF(kErrFileUnreadable, true, {kCompilerMappingName});
    return -1;
  }
  if (link.view[kLinkResult] == 1) {
    SetCurrentDirectoryA(gPaths.working_folder.c_str());
    result = 0;
  }
  return result;
}

}  // namespace qv
