// The crash record on Windows: a top-level exception filter that writes one record to the headless
// log and then hands the exception on to the filter it replaced (the C runtime's), so the program
// ends exactly as it would have (under Wine, an access violation ends it with status 5).
//
// The filter runs in a program that is already broken: the heap may be damaged and any lock may be
// held by the thread that faulted. So it allocates nothing and takes no lock of ours: the record is
// formatted on the stack and appended with one WriteFile; modules are found with VirtualQuery and
// named from their own export directory, and memory the walk reads is read with ReadProcessMemory,
// which fails instead of faulting again.
#include <windows.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "app/crash_report.h"
#include "foundation/headless_log.h"

namespace qv {

namespace {

constexpr int kMaxFrames = 40;
constexpr int kMaxNotedThreads = 16;

struct NotedThread {
  DWORD id;
  const char* role;
};

struct CrashReportState {
  char log_path[MAX_PATH * 2];
  char exe_name[64];
  uintptr_t exe_base;
  LPTOP_LEVEL_EXCEPTION_FILTER previous;
  LONG reported;
  LONG noted_count;
  NotedThread noted[kMaxNotedThreads];
};
CrashReportState gCrash;

bool ReadSafely(uintptr_t address, void* out, size_t size) {
  SIZE_T got = 0;
  return ReadProcessMemory(GetCurrentProcess(), reinterpret_cast<const void*>(address), out, size,
                           &got) &&
         got == size;
}

// Appends text to the fixed buffer, always NUL-terminated; the rest is dropped when it is full.
struct Line {
  char text[4096];
  size_t used = 0;
  void Add(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    if (used + 1 >= sizeof text) return;
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text + used, sizeof text - used, format, args);
    va_end(args);
    if (n > 0) used = used + static_cast<size_t>(n) < sizeof text ? used + n : sizeof text - 1;
  }
};

// The module's own name from its export directory (every system library has one); the program
// itself, which exports nothing, by the name it was started from.
void ModuleName(uintptr_t base, char* out, size_t size) {
  if (base == gCrash.exe_base) {
    std::snprintf(out, size, "%s", gCrash.exe_name);
    return;
  }
  std::snprintf(out, size, "module@0x%llx", static_cast<unsigned long long>(base));
  IMAGE_DOS_HEADER dos;
  IMAGE_NT_HEADERS nt;
  if (!ReadSafely(base, &dos, sizeof dos) || dos.e_magic != IMAGE_DOS_SIGNATURE ||
      !ReadSafely(base + dos.e_lfanew, &nt, sizeof nt) || nt.Signature != IMAGE_NT_SIGNATURE)
    return;
  const IMAGE_DATA_DIRECTORY& dir = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  IMAGE_EXPORT_DIRECTORY exports;
  if (dir.VirtualAddress == 0 || !ReadSafely(base + dir.VirtualAddress, &exports, sizeof exports))
    return;
  char name[64] = {};
  if (!ReadSafely(base + exports.Name, name, sizeof name - 1)) return;
  name[sizeof name - 1] = '\0';
  if (name[0] != '\0') std::snprintf(out, size, "%s", name);
}

// "module+0xoffset" for an address inside a loaded image, the bare address otherwise.
void AddPlace(Line* line, uintptr_t address) {
  MEMORY_BASIC_INFORMATION info;
  if (VirtualQuery(reinterpret_cast<void*>(address), &info, sizeof info) == sizeof info &&
      info.Type == MEM_IMAGE && info.AllocationBase) {
    const auto base = reinterpret_cast<uintptr_t>(info.AllocationBase);
    char name[80];
    ModuleName(base, name, sizeof name);
    line->Add("%s+0x%llx", name, static_cast<unsigned long long>(address - base));
    return;
  }
  line->Add("0x%llx", static_cast<unsigned long long>(address));
}

const char* ThreadRole(DWORD id) {
  const LONG count = gCrash.noted_count < kMaxNotedThreads ? gCrash.noted_count : kMaxNotedThreads;
  for (LONG i = 0; i < count; ++i)
    if (gCrash.noted[i].id == id) return gCrash.noted[i].role;
  return "other";
}

// The return addresses of the faulting thread, starting at the faulting instruction.
int WalkStack(const CONTEXT& faulted, uintptr_t* frames) {
  CONTEXT context = faulted;
  int count = 0;
#if defined(__x86_64__)
  // Every function of a 64-bit module has its unwind data, except leaf functions, which keep the
  // return address at the stack pointer; that is also where it is after a call into nowhere.
  while (count < kMaxFrames) {
    frames[count++] = context.Rip;
    DWORD64 image_base = 0;
    if (PRUNTIME_FUNCTION function = RtlLookupFunctionEntry(context.Rip, &image_base, nullptr)) {
      void* handler_data = nullptr;
      DWORD64 establisher = 0;
      RtlVirtualUnwind(UNW_FLAG_NHANDLER, image_base, context.Rip, function, &context,
                       &handler_data, &establisher, nullptr);
    } else {
      DWORD64 return_address = 0;
      if (!ReadSafely(context.Rsp, &return_address, sizeof return_address)) break;
      context.Rip = return_address;
      context.Rsp += sizeof return_address;
    }
    if (context.Rip == 0) break;
  }
#else
  // 32-bit: the chain of saved frame pointers, as far as the optimised code keeps one.
  frames[count++] = context.Eip;
  uintptr_t frame = context.Ebp;
  while (count < kMaxFrames && frame != 0) {
    uintptr_t saved[2] = {};
    if (!ReadSafely(frame, saved, sizeof saved) || saved[1] == 0) break;
    frames[count++] = saved[1];
    if (saved[0] <= frame) break;
    frame = saved[0];
  }
#endif
  return count;
}

void WriteCrashRecord(const EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD* exception = info->ExceptionRecord;
  const DWORD thread = GetCurrentThreadId();
  Line line;
  line.Add("crash\tcode=0x%08lx\tthread=%lu\trole=%s\taddress=",
           static_cast<unsigned long>(exception->ExceptionCode), static_cast<unsigned long>(thread),
           ThreadRole(thread));
  AddPlace(&line, reinterpret_cast<uintptr_t>(exception->ExceptionAddress));
  if (exception->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && exception->NumberParameters >= 2) {
    const ULONG_PTR kind = exception->ExceptionInformation[0];
    line.Add("\taccess=%s\ttarget=0x%llx", kind == 0 ? "read" : kind == 8 ? "execute" : "write",
             static_cast<unsigned long long>(exception->ExceptionInformation[1]));
  }
  line.Add("\tframes=");
  uintptr_t frames[kMaxFrames];
  const int count = WalkStack(*info->ContextRecord, frames);
  for (int i = 0; i < count; ++i) {
    if (i > 0) line.Add(" ");
    AddPlace(&line, frames[i]);
  }
  line.Add("\n");
  HANDLE file = CreateFileA(gCrash.log_path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, line.text, static_cast<DWORD>(line.used), &written, nullptr);
  CloseHandle(file);
}

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* info) {
  // One record: a second thread faulting meanwhile, or a fault inside the writing, adds nothing.
  if (InterlockedExchange(&gCrash.reported, 1) == 0) WriteCrashRecord(info);
  return gCrash.previous ? gCrash.previous(info) : EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void NoteThreadForCrashReport(const char* role) {
  const LONG slot = InterlockedIncrement(&gCrash.noted_count) - 1;
  if (slot < kMaxNotedThreads) gCrash.noted[slot] = {GetCurrentThreadId(), role};
}

void InstallCrashReport() {
  const DWORD length =
      GetEnvironmentVariableA(kHeadlessLogVariable, gCrash.log_path, sizeof gCrash.log_path);
  if (length == 0 || length >= sizeof gCrash.log_path) return;
  HMODULE exe = GetModuleHandleA(nullptr);
  gCrash.exe_base = reinterpret_cast<uintptr_t>(exe);
  char path[MAX_PATH] = "";
  GetModuleFileNameA(exe, path, sizeof path);
  const char* name = std::strrchr(path, '\\');
  std::snprintf(gCrash.exe_name, sizeof gCrash.exe_name, "%s", name ? name + 1 : path);
  NoteThreadForCrashReport("window");
  gCrash.previous = SetUnhandledExceptionFilter(OnUnhandledException);
}

}  // namespace qv
