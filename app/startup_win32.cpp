// Program entry and exit on Windows: the program's folders, appended data, the steps WinMain takes
// before the start-up order (startup_sequence.cpp) and after the main loop, and the start-up and
// shutdown verbs of shell.h that are neither the instance's (instance_win32.cpp) nor the
// compression library's (qvsnp_win32.cpp).
#include <windows.h>
#include <commctrl.h>
#include <imm.h>
#include <mmsystem.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/crash_report.h"
#include "app/frame.h"
#include "app/install_hooks.h"
#include "app/shell.h"
#include "app/startup_sequence.h"
#include "app/startup_warmup_win32.h"
#include "app/startup_win32.h"
#include "app/window_win32.h"
#include "foundation/appended_data.h"
#include "foundation/error_report.h"
#include "foundation/file_io.h"
#include "foundation/library_entry_win32.h"
#include "foundation/message_box.h"
#include "foundation/startup.h"
#include "foundation/startup_timeline.h"
#include "foundation/win32_state.h"
#include "foundation/writable_probe.h"
#include "shell/shell_hooks.h"

namespace qv {

namespace {

// Names slot 0, which WinMain holds only until slot 1 has the name derived from the program's
// path.
constexpr const char* kStartMutexName = "derezu1";

HMODULE gQvOhc = nullptr;
// The period passed to timeBeginPeriod, or 0 while none is in force; timeEndPeriod must be given
// the same value.
UINT gTimerPeriod = 0;

// Gives an empty string when the shell cannot name the folder; FALSE means a missing folder is not
// created.
std::string SpecialFolder(int csidl) {
  char path[MAX_PATH + 1] = "";
  if (!SHGetSpecialFolderPathA(nullptr, path, csidl, FALSE)) return "";
  return path;
}

int InitPaths() {
  char module[MAX_PATH + 2] = "";
  DWORD length = GetModuleFileNameA(nullptr, module, sizeof module);
  // A cut path fills the buffer, so any length from 261 up (262 bytes less one) is refused; 260
  // characters is the longest path accepted.
  if (length == 0 || length >= sizeof module - 1 ||
      DeriveEnginePaths(std::string(module, length), &gPaths) != 0) {
    ErrorBox("エラー", "プログラムのパスが長すぎます。\n%s", {module});
    return -1;
  }
  gPaths.appdata_folder = SpecialFolder(CSIDL_APPDATA);
  gPaths.documents_folder = SpecialFolder(CSIDL_PERSONAL);
  return 0;
}

// The resource holds the offset of a header inside the program's own file. The result is negative
// to refuse the run and 1 when appended data was found.
int DetectAppendedData() {
  uint32_t value = 0;
  if (HRSRC resource =
          FindResourceA(nullptr, MAKEINTRESOURCEA(kAppendedResourceId), kAppendedResourceType)) {
    HGLOBAL loaded = LoadResource(nullptr, resource);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    // A missing resource, or one shorter than 4 bytes, leaves value at 0, and then no header is
    // read below.
    if (data && SizeofResource(nullptr, resource) >= 4) std::memcpy(&value, data, 4);
  }
  uint64_t file_size = 0;
  uint8_t header[kAppendedHeaderBytes];
  bool have_header = false;
  if (OwnedFile owned{std::fopen(gPaths.exe_path.c_str(), "rb")}) {
    FILE* exe = owned.get();
    if (value != 0 && _fseeki64(exe, value, SEEK_SET) == 0)
      have_header = std::fread(header, 1, sizeof header, exe) == sizeof header;
    if (_fseeki64(exe, 0, SEEK_END) == 0) file_size = static_cast<uint64_t>(_ftelli64(exe));
  }
  // A null header tells the classifier that the offset was 0, or that the seek or the full-length
  // read failed.
  int result =
      ClassifyAppendedData(value, file_size, have_header ? header : nullptr, &gAppendedData);
  if (result < 0) {
    ShowMessageBox("", "FS", kMbOk);
    return -1;
  }
  // These flags steer InitApplication: it keeps the instance mutex it already has, takes the data
  // folder as working folder and does not run the script compiler.
  if (result == 1) {
    gStartup.appended_data_present = 1;
    gStartup.config_in_pack = 1;
    if (gAppendedData.preview_size != 0) gStartup.screen_saver_mode = 1;
  }
  return result;
}

uint8_t GetOsVersionCode() {
  OSVERSIONINFOA info = {};
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExA(&info)) return 255;
  return OsVersionCodeForBuild(info.dwBuildNumber);
}

// Starts the program again; the path is quoted so a folder with blanks names the same program.
void LaunchProcess(const std::string& path) {
  std::string command = "\"" + path + "\"";
  // CreateProcessA takes the command line as a non-const pointer, so it gets a terminated copy of
  // its own.
  std::vector<char> line(command.begin(), command.end());
  line.push_back('\0');
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  // The new process inherits this one's start-up settings, such as how its window is to be shown.
  GetStartupInfoA(&startup);
  PROCESS_INFORMATION process = {};
  if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr,
                     nullptr, &startup, &process)) {
    // Closing the handles only drops our references; the new process runs on.
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
  }
}

}  // namespace

// Must follow the settings file, and precede InitApplication's check of the system version, which
// reads the code set here.
void QuerySystemCaps() {
  gStartup.os_version_code = GetOsVersionCode();
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  // Windows counts one processor group here, at most 64, so the number fits the signed byte.
  gSystemCaps.processor_count = static_cast<int8_t>(info.dwNumberOfProcessors);
  gSystemCaps.worker_count =
      WorkerCountFor(gSystemCaps.processor_count, gSystemCaps.worker_min, gSystemCaps.worker_max);
  HDC screen = GetDC(nullptr);
  gSystemCaps.screen_width = GetDeviceCaps(screen, HORZRES);
  gSystemCaps.screen_height = GetDeviceCaps(screen, VERTRES);
  gSystemCaps.colour_depth = GetDeviceCaps(screen, BITSPIXEL);
  ReleaseDC(nullptr, screen);
}

void StartSettingsTool() {
  SHELLEXECUTEINFOA info = {};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpFile = "ミルテ.exe";
  info.lpParameters = "/qvcfg";
  info.nShow = SW_SHOWNORMAL;
  if (ShellExecuteExA(&info) && info.hProcess) CloseHandle(info.hProcess);
}

// The working folder must be final before this call, because the probe reads it while start-up
// goes on.
void ProbeWritable() {
  StartWritableProbe([] {
    char name[MAX_PATH] = "";
    if (!GetTempFileNameA(gPaths.working_folder.c_str(), "ini", 0, name)) {
      gStartup.working_folder_read_only = 1;
      return;
    }
    // GetTempFileName made the file; writing it proves the folder takes data.
    if (!OwnedFile{std::fopen(name, "wb")}) gStartup.working_folder_read_only = 1;
    // The temporary OwnedFile ended with the condition above, so the file is no longer open when
    // it is deleted.
    DeleteFileA(name);
  });
}

// Returns the resource's size, or -1 when it is missing. The caller accepts 0 to 4, so a resource
// of 5 bytes stops start-up just as a missing one does.
int CheckRequiredResource() {
  HRSRC resource = FindResourceA(gWin32.instance, MAKEINTRESOURCEA(148), "QV_BIN");
  if (!resource || !LoadResource(gWin32.instance, resource)) return -1;
  return static_cast<int>(SizeofResource(gWin32.instance, resource));
}

void InitCommonControlsLibrary() { InitCommonControls(); }

void DisableDesktopComposition() {
  HMODULE dwm = LoadLibraryA("dwmapi.dll");  // kept loaded for the run
  if (!dwm) return;
  using IsEnabledFn = HRESULT(WINAPI*)(BOOL*);
  using EnableFn = HRESULT(WINAPI*)(UINT);
  // Both entries are looked up at run time and start as null, so a system lacking either one is
  // left as it is.
  IsEnabledFn is_enabled = nullptr;
  LookUpEntry(dwm, "DwmIsCompositionEnabled", &is_enabled);
  EnableFn enable = nullptr;
  LookUpEntry(dwm, "DwmEnableComposition", &enable);
  BOOL on = FALSE;
  if (is_enabled && enable && SUCCEEDED(is_enabled(&on)) && on) enable(0);
}

// The handle is published only on success; SettleCursorAndInput needs it, and OnDestroyWindow
// clears it again.
int CreateMainWindow(WindowRecord* record) {
  if (CreateGameWindow(record, gWin32.instance, gWin32.show_command, gPaths.instance_name.c_str(),
                       record->title) == 0)
    return -1;
  gWin32.main_window = WindowHandle(record);
  return 0;
}

void SettleCursorAndInput() {
  // ShowCursor moves a counter, so this pair leaves the count where it was.
  ShowCursor(FALSE);
  ShowCursor(TRUE);
  // A null context turns the input method off for this window.
  if (gStartup.screen_saver_mode) ImmAssociateContext(gWin32.main_window, nullptr);
}

void InitTimerResolution() {
  TIMECAPS caps;
  if (timeGetDevCaps(&caps, sizeof caps) == TIMERR_NOERROR &&
      timeBeginPeriod(caps.wPeriodMin) == TIMERR_NOERROR)
    gTimerPeriod = caps.wPeriodMin;
}

void EndTimerResolution() {
  if (!gTimerPeriod) return;
  timeEndPeriod(gTimerPeriod);
  // Cleared so that a second call does not end the period twice.
  gTimerPeriod = 0;
}

void LoadOptionalLibraries() {
  constexpr const char* kQvOhcLibrary = "QVOHC.dll";
  // Checking for the file first means no load is tried when the library is absent, and gQvOhc
  // stays null.
  if (GetFileAttributesA(kQvOhcLibrary) != INVALID_FILE_ATTRIBUTES)
    gQvOhc = LoadLibraryA(kQvOhcLibrary);
}

void FreeOptionalLibraries() {
  if (gQvOhc) FreeLibrary(gQvOhc);
  gQvOhc = nullptr;
}

void StopWindowThread() { StopWindowThreadRunner(); }

void RestoreCursor() { ShowCursor(TRUE); }

}  // namespace qv

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show_command) {
  using namespace qv;
  InstallCrashReport();
  InstallHooks();
  TimelineMarkAt("ProgramStart", MsAtProgramStart());
  TimelineMark("WinMain");
  // Nothing is held yet, so this exit has nothing to release, unlike those below.
  if (!TakeInstanceMutex(0, kStartMutexName)) return 0;
  if (InitPaths() != 0) {
    ReleaseInstanceMutexes();
    return 0;
  }
  TimelineMark("InitPaths");
  if (!TakeInstanceMutex(1, gPaths.instance_name.c_str())) {
    ActivateRunningInstance(gPaths.instance_name.c_str());
    ReleaseInstanceMutexes();
    return 0;
  }
  // Slot 0 goes only once slot 1 is held, so there is no gap in which a second start could pass
  // both checks.
  ReleaseInstanceMutex(0);
  gWin32.instance = instance;
  gWin32.show_command = show_command;
  // Must come before the warm-up and the optional libraries, which are looked for by bare file
  // name.
  SetCurrentDirectoryA(gPaths.data_folder.c_str());
  // Copied here already: the screen-saver arguments are read before InitApplication runs.
  CopyCommandLine(__argc, __argv, &gCommandArgs);
  if (DetectAppendedData() < 0) {
    ReleaseInstanceMutexes();
    return 0;
  }
  TimelineMark("DetectAppendedData");
  if (gStartup.screen_saver_mode && HandleScreenSaverArgs() != 0) {
    ReleaseInstanceMutexes();
    return 0;
  }
  StartWarmUp();  // from here every way out waits for it
  CoInitialize(nullptr);
  TimelineMark("CoInitialize");
  int exit_code = 0;
  const int started = InitApplication();
  // InitApplication's steps have taken their own library references by now, so dropping the
  // warm-up's does not unload what they use.
  EndWarmUp();
  if (started == 0) exit_code = RunMainLoop();
  // Runs after a failed start too, when the main loop was skipped and the exit code stays 0.
  ShutdownEngine();
  CoUninitialize();
  ReleaseInstanceMutexes();
  // The restart waits until the mutexes are released; otherwise the new process could find its
  // instance name taken and quit.
  if (gStartup.restart_requested) LaunchProcess(gPaths.exe_path);
  return exit_code;
}
