// Crashes on purpose with the engine's crash record installed, for the crash record test:
//   crash_child write   a thread noted as "worker" writes through a null pointer
//   crash_child call    the first thread calls through a null function pointer
// Before it crashes it prints the id of the thread that will fault.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "app/crash_report.h"

namespace {

int* volatile gNowhere = nullptr;
void (*volatile gNoFunction)() = nullptr;

[[gnu::noinline]] void WriteThroughNull() { *gNowhere = 1; }

[[gnu::noinline]] void CallThroughNull() {
  gNoFunction();
  std::puts("not reached");  // keeps the call from being a tail jump
}

void AnnounceThread() {
  std::printf("%lu\n", GetCurrentThreadId());
  std::fflush(stdout);
}

DWORD WINAPI WorkerThread(void*) {
  qv::NoteThreadForCrashReport("worker");
  AnnounceThread();
  WriteThroughNull();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  qv::InstallCrashReport();
  if (argc > 1 && std::strcmp(argv[1], "write") == 0) {
    HANDLE thread = CreateThread(nullptr, 0, WorkerThread, nullptr, 0, nullptr);
    WaitForSingleObject(thread, INFINITE);
  } else if (argc > 1 && std::strcmp(argv[1], "call") == 0) {
    AnnounceThread();
    CallThroughNull();
  }
  return 0;
}
