// The single instance: at most one of three mutexes is held at a time. "derezu1" during the first
// steps (two engines starting at the same moment), then one named by the executable's path until
// the pack index is built, then (without appended data) one named by the data folder, so that a
// second start of the same program, or of another program on the same data, raises the running
// window and ends.
#include <windows.h>

#include "app/shell.h"
#include "foundation/win32_state.h"

namespace qv {

bool TakeInstanceMutex(int slot, const char* name) {
  HANDLE mutex = CreateMutexA(nullptr, FALSE, name);
  if (!mutex) return false;
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return false;
  }
  gWin32.mutexes[slot] = mutex;
  return true;
}

void ReleaseInstanceMutex(int slot) {
  if (!gWin32.mutexes[slot]) return;
  ReleaseMutex(gWin32.mutexes[slot]);
  CloseHandle(gWin32.mutexes[slot]);
  gWin32.mutexes[slot] = nullptr;
}

void ReleaseInstanceMutexes() {
  for (int slot = 0; slot < 3; ++slot) ReleaseInstanceMutex(slot);
}

void ActivateRunningInstance(const char* class_name) {
  HWND running = FindWindowA(class_name, nullptr);
  if (!running) return;
  if (IsIconic(running)) ShowWindow(running, SW_RESTORE);
  SetForegroundWindow(running);
}

}  // namespace qv
