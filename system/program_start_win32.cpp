/*
 * Hands starts and lookups to the Windows shell; a start can block its caller until the process
 * ends.
 */
#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

#include "foundation/win32_state.h"
#include "system/program_start.h"

namespace qv {

void StartProgram(const std::string& file, const std::string& parameters, bool wait) {
  SHELLEXECUTEINFOA info = {};
  info.cbSize = sizeof info;
  // Without this flag hProcess stays null, and there would be nothing to wait on.
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.hwnd = gWin32.main_window;
  info.lpFile = file.c_str();
  info.lpParameters = parameters.c_str();
  info.nShow = SW_SHOWNORMAL;
  const bool started = ShellExecuteExA(&info) != 0;
  const bool succeeded = started && reinterpret_cast<INT_PTR>(info.hInstApp) > 32;
  // A document handed to a program already running may give no process, so even `wait` returns at
  // once.
  if (!started || !info.hProcess) return;
  if (wait && succeeded) WaitForSingleObject(info.hProcess, INFINITE);
  CloseHandle(info.hProcess);
}

std::string ProgramForFile(const std::string& file) {
  // Zeroed, so a lookup that writes nothing yields "".
  char buffer[264] = {};
  FindExecutableA(file.c_str(), nullptr, buffer);
  return ProgramTextOf(buffer, sizeof buffer);
}

}  // namespace qv
