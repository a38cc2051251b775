// Program entry and exit: single-instance mutexes, the program's folders, appended data, the
// screen-saver command line, InitApplication's fixed order of steps, and shutdown.
//
// At most one of three mutexes is held at a time: "derezu1" during the first steps (two engines
// starting at the same moment), then one named by the executable's path until the pack index is
// built, then (without appended data) one named by the data folder, so that a second start of the
// same program, or of another program on the same data, raises the running window and ends.

// windows.h first: the other system headers build on it.
#include <windows.h>

#include <commctrl.h>
#include <imm.h>
#include <mmsystem.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "app/startup_win32.h"
#include "app/window_win32.h"
#include "app/world.h"
#include "foundation/appended_data.h"
#include "foundation/compiler_link.h"
#include "foundation/display_state.h"
#include "foundation/engine_config.h"
#include "foundation/engine_state.h"
#include "foundation/engine_steps.h"
#include "foundation/error_report.h"
#include "foundation/file_locator.h"
#include "foundation/frame_pacing.h"
#include "foundation/main_loop.h"
#include "foundation/message_box.h"
#include "foundation/pack_index.h"
#include "foundation/settings.h"
#include "foundation/startup.h"
#include "foundation/system_objects.h"
#include "foundation/win32_state.h"
#include "graphics/blend_kernels.h"
#include "graphics/blend_tables.h"
#include "media/emote_binding.h"
#include "media/psd_psb_loader.h"
#include "outside/qvsnp/qvsnp_api.h"
#include "script/engine_tables.h"
#include "script/script_loader.h"
#include "script/system_vars.h"
#include "script/variable_dump.h"

namespace qv {

namespace {

constexpr const char* kStartMutexName = "derezu1";

struct QvSnpBinding {
  HMODULE module = nullptr;
  QVSnpCompressedLengthFn compressed_length = nullptr;
  QVSnpCompressFn compress = nullptr;
  QVSnpUncompressedLengthFn uncompressed_length = nullptr;
  QVSnpUncompressFn uncompress = nullptr;
};

QvSnpBinding gQvSnp;
HMODULE gQvOhc = nullptr;
UINT gTimerPeriod = 0;
bool gInitEngineDone = false;

template <typename Fn>
Fn LookUp(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Creates a named mutex into a slot; false when it exists already or cannot be made.
bool TakeMutex(int slot, const char* name) {
  HANDLE mutex = CreateMutexA(nullptr, FALSE, name);
  if (!mutex) return false;
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return false;
  }
  gWin32.mutexes[slot] = mutex;
  return true;
}

void ReleaseMutexSlot(int slot) {
  if (!gWin32.mutexes[slot]) return;
  ReleaseMutex(gWin32.mutexes[slot]);
  CloseHandle(gWin32.mutexes[slot]);
  gWin32.mutexes[slot] = nullptr;
}

std::string SpecialFolder(int csidl) {
  char path[MAX_PATH + 1] = "";
  if (!SHGetSpecialFolderPathA(nullptr, path, csidl, FALSE)) return "";
  return path;
}

int InitPaths() {
  char module[MAX_PATH + 2] = "";
  DWORD length = GetModuleFileNameA(nullptr, module, sizeof module);
  if (length == 0 || length >= sizeof module - 1 ||
      DeriveEnginePaths(std::string(module, length), &gPaths) != 0) {
    ErrorBox("エラー", "プログラムのパスが長すぎます。\n%s", {module});
    return -1;
  }
  gPaths.appdata_folder = SpecialFolder(CSIDL_APPDATA);
  gPaths.documents_folder = SpecialFolder(CSIDL_PERSONAL);
  return 0;
}

int DetectAppendedData() {
  uint32_t value = 0;
  if (HRSRC resource = FindResourceA(nullptr, MAKEINTRESOURCEA(201), "QV_RES")) {
    HGLOBAL loaded = LoadResource(nullptr, resource);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (data && SizeofResource(nullptr, resource) >= 4) std::memcpy(&value, data, 4);
  }
  uint64_t file_size = 0;
  uint8_t header[kAppendedHeaderBytes];
  bool have_header = false;
  if (FILE* exe = std::fopen(gPaths.exe_path.c_str(), "rb")) {
    if (value != 0 && _fseeki64(exe, value, SEEK_SET) == 0)
      have_header = std::fread(header, 1, sizeof header, exe) == sizeof header;
    if (_fseeki64(exe, 0, SEEK_END) == 0) file_size = static_cast<uint64_t>(_ftelli64(exe));
    std::fclose(exe);
  }
  int result =
      ClassifyAppendedData(value, file_size, have_header ? header : nullptr, &gAppendedData);
  if (result < 0) {
    ShowMessageBox("", "FS", kMbOk);
    return -1;
  }
  if (result == 1) {
    gStartup.appended_data_present = 1;
    gStartup.config_in_pack = 1;
    if (gAppendedData.preview_size != 0) gStartup.screen_saver_mode = 1;
  }
  return result;
}

// The preview bitmap appended to a screen saver, or an empty vector.
std::vector<uint8_t> LoadAppendedBitmap() {
  std::vector<uint8_t> image;
  FILE* exe = std::fopen(gPaths.exe_path.c_str(), "rb");
  if (!exe) return image;
  uint64_t start = 0;
  const int64_t file_size = _fseeki64(exe, 0, SEEK_END) == 0 ? _ftelli64(exe) : -1;
  if (file_size >= 0 &&
      AppendedPreviewStart(gAppendedData, static_cast<uint64_t>(file_size), &start) &&
      _fseeki64(exe, static_cast<int64_t>(start), SEEK_SET) == 0) {
    image.resize(gAppendedData.preview_size);
    if (std::fread(image.data(), 1, image.size(), exe) != image.size()) image.clear();
  }
  std::fclose(exe);
  return image;
}

struct PreviewState {
  std::vector<uint8_t> image;
  PreviewBitmap bitmap;
  bool valid = false;
};
PreviewState gPreview;

LRESULT CALLBACK PreviewWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      gPreview.image = LoadAppendedBitmap();
      gPreview.valid = ParsePreviewBitmap(gPreview.image, &gPreview.bitmap);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      if (gPreview.valid) {
        // The file's own rows (bottom-up, padded to 4 bytes) are drawn as they stand.
        const auto* info = reinterpret_cast<const BITMAPINFO*>(gPreview.image.data() + 14);
        const PreviewBitmap& b = gPreview.bitmap;
        StretchDIBits(dc, 0, 0, b.width, b.height, 0, 0, b.width, b.height,
                      gPreview.image.data() + b.pixel_offset, info, DIB_RGB_COLORS, SRCCOPY);
      }
      EndPaint(window, &paint);
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

void RunPreview(HWND parent) {
  WNDCLASSA window_class = {};
  window_class.style = CS_HREDRAW | CS_VREDRAW | CS_BYTEALIGNWINDOW | CS_BYTEALIGNCLIENT;
  window_class.lpfnWndProc = PreviewWndProc;
  window_class.hInstance = gWin32.instance;
  window_class.hIcon = LoadIconA(gWin32.instance, MAKEINTRESOURCEA(10001));
  window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  window_class.lpszClassName = "DEREZUScreenSaver";
  if (!RegisterClassA(&window_class)) return;
  RECT rect = {};
  GetWindowRect(parent, &rect);
  HWND preview = CreateWindowA("DEREZUScreenSaver", "DEREZUScreenSaver",
                               WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
                               rect.right - rect.left, rect.bottom - rect.top, parent, nullptr,
                               gWin32.instance, nullptr);
  if (!preview) return;
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

// Returns non-zero when the screen-saver command line ends the program.
int HandleScreenSaverArgs() {
  int64_t parent = 0;
  switch (ParseScreenSaverArgs(gCommandArgs, &parent)) {
    case ScreenSaverAction::kPreview:
      RunPreview(reinterpret_cast<HWND>(static_cast<intptr_t>(parent)));
      return -1;
    case ScreenSaverAction::kExit:
      return -1;
    case ScreenSaverAction::kVersionBox:
      ShowMessageBox("情報", "スクリーンセーバー\n\nVersion 1.00", kMbOk);
      return -1;
    case ScreenSaverAction::kRun:
      break;
  }
  return 0;
}

uint8_t GetOsVersionCode() {
  OSVERSIONINFOA info = {};
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExA(&info)) return 255;
  return OsVersionCodeForBuild(info.dwBuildNumber);
}

void QuerySystemCaps() {
  gStartup.os_version_code = GetOsVersionCode();
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  gSystemCaps.processor_count = static_cast<int8_t>(info.dwNumberOfProcessors);
  gSystemCaps.worker_count =
      WorkerCountFor(gSystemCaps.processor_count, gSystemCaps.worker_min, gSystemCaps.worker_max);
  HDC screen = GetDC(nullptr);
  gSystemCaps.screen_width = GetDeviceCaps(screen, HORZRES);
  gSystemCaps.screen_height = GetDeviceCaps(screen, VERTRES);
  gSystemCaps.colour_depth = GetDeviceCaps(screen, BITSPIXEL);
  ReleaseDC(nullptr, screen);
  EnumMonitors();
}

// Starts the settings tool in the data folder with the "/qvcfg" switch.
void StartSettingsTool() {
  SHELLEXECUTEINFOA info = {};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpFile = "ミルテ.exe";
  info.lpParameters = "/qvcfg";
  info.nShow = SW_SHOWNORMAL;
  if (ShellExecuteExA(&info) && info.hProcess) CloseHandle(info.hProcess);
}

// Loads "QVSnp.dll"; a missing library is reported with the system's text, a missing entry with
// its own box. Returns 0 when the library is loaded.
int LoadQvSnp() {
  gQvSnp.module = LoadLibraryA("QVSnp.dll");
  if (!gQvSnp.module) {
    DWORD error = GetLastError();
    char system_text[512] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                   system_text, sizeof system_text, nullptr);
    ErrorBox("", "QVSnp.dll エラーです。\r\n\r\nエラー番号 = %d\r\n\r\n%s",
             {static_cast<int64_t>(error), system_text});
    return -1;
  }
  gQvSnp.compressed_length =
      LookUp<QVSnpCompressedLengthFn>(gQvSnp.module, "QVSnp_CompressedLength");
  gQvSnp.compress = LookUp<QVSnpCompressFn>(gQvSnp.module, "QVSnp_Compress");
  if (!gQvSnp.compress) ErrorBox("", "QVSnp_Compress が見つかりません。");
  gQvSnp.uncompressed_length =
      LookUp<QVSnpUncompressedLengthFn>(gQvSnp.module, "QVSnp_UncompressedLength");
  if (!gQvSnp.uncompressed_length) ErrorBox("", "QVSnp_UncompressedLength が見つかりません。");
  gQvSnp.uncompress = LookUp<QVSnpUncompressFn>(gQvSnp.module, "QVSnp_Uncompress");
  if (!gQvSnp.uncompress) ErrorBox("", "QVSnp_Uncompress が見つかりません。");
  return 0;
}

void DisableDesktopComposition() {
  HMODULE dwm = LoadLibraryA("dwmapi.dll");  // kept loaded for the run
  if (!dwm) return;
  using IsEnabledFn = HRESULT(WINAPI*)(BOOL*);
  using EnableFn = HRESULT(WINAPI*)(UINT);
  auto is_enabled = LookUp<IsEnabledFn>(dwm, "DwmIsCompositionEnabled");
  auto enable = LookUp<EnableFn>(dwm, "DwmEnableComposition");
  BOOL on = FALSE;
  if (is_enabled && enable && SUCCEEDED(is_enabled(&on)) && on) enable(0);
}

void InitTimerResolution() {
  TIMECAPS caps;
  if (timeGetDevCaps(&caps, sizeof caps) == TIMERR_NOERROR &&
      timeBeginPeriod(caps.wPeriodMin) == TIMERR_NOERROR)
    gTimerPeriod = caps.wPeriodMin;
}

int ProbeWritable() {
  char name[MAX_PATH] = "";
  if (!GetTempFileNameA(gPaths.working_folder.c_str(), "ini", 0, name)) {
    gStartup.working_folder_read_only = 1;
    return 0;
  }
  // GetTempFileName made the file; writing it proves the folder takes data.
  if (FILE* file = std::fopen(name, "wb")) {
    std::fclose(file);
  } else {
    gStartup.working_folder_read_only = 1;
  }
  DeleteFileA(name);
  return 0;
}

int CheckRequiredResource() {
  HRSRC resource = FindResourceA(gWin32.instance, MAKEINTRESOURCEA(148), "QV_BIN");
  if (!resource || !LoadResource(gWin32.instance, resource)) return -1;
  return static_cast<int>(SizeofResource(gWin32.instance, resource));
}

int InitApplication() {
  LoadSettingsFile();
  SelectSaveFolder();
  SetupRowOpTable();
  QuerySystemCaps();
  if (OsTooOld(gStartup.os_version_code)) {
    ShowMessageBox("エラー", "Windows95/NT3.5/NT4 では起動できません。", kMbOk);
    return -1;
  }
  BuildPackNameTableAndScriptKey(&gDataKeys);

  const std::string& first_switch = gCommandArgs.args[1];
  if (EqualsNoCase(first_switch, "/qvcfg")) {
    StartSettingsTool();
    return -1;
  }
  if (EqualsNoCase(first_switch, "/info")) {
    gErrorReport.caption = "License Information";
    ReportError(100000, true);
    return -1;
  }

  int qvsnp = LoadQvSnp();
  if (BuildPackIndex() != 0 || qvsnp != 0) return -1;

  if (!gStartup.appended_data_present) {
    if (!TakeMutex(2, gPaths.folder_instance_name.c_str())) {
      ActivateRunningInstance(gPaths.instance_name.c_str());
      ReleaseInstanceMutexes();
      return -1;
    }
    ReleaseMutexSlot(1);
  }

  if (gStartup.config_in_pack) {
    gPaths.working_folder = gPaths.data_folder;
  } else if (RunScriptCompiler() != 0) {
    return -1;
  }
  InitEngine();
  ProbeWritable();
  int required = CheckRequiredResource();
  if (required < 0 || required > 4) {
    ShowMessageBox("", "IDR miss.", kMbOk);
    return -1;
  }
  InitCommonControls();
  if (CreateWindowRecords() != 0 || LoadEngineConfig() != 0) return -1;
  if (gSettings.disable_composition && gStartup.os_version_code >= 65) DisableDesktopComposition();

  int32_t client_width = gEngineConfig.client_width;
  int32_t client_height = gEngineConfig.client_height;
  if (gStartup.screen_saver_mode) {
    client_width = gSystemCaps.screen_width;
    client_height = gSystemCaps.screen_height;
  }
  gEngineConfig.client_width = client_width;
  gEngineConfig.client_height = client_height;
  gDisplay.client_width = client_width;
  gDisplay.client_height = client_height;
  FrameSizeFor(client_width, client_height, gSystemCaps.screen_width, gSystemCaps.screen_height,
               &gFrame.width, &gFrame.height);
  AllocFrameBuffer();  // a failure is reported as fatal; the stopped run then ends by itself

  WindowRecord* main_record = gWindowRecords[0];
  main_record->width = client_width;
  main_record->height = client_height;
  main_record->shown = static_cast<int8_t>(gEngineConfig.show_after_first_frame);
  SetupWindowRecord(main_record, gEngineConfig.title);
  WindowExists[0] = 1;
  if (CreateGameWindow(main_record, gWin32.instance, gWin32.show_command,
                       gPaths.instance_name.c_str(), main_record->title) == 0) {
    ShowMessageBox("エラー", "ウィンドウが生成できませんでした。", kMbOk);
    return -1;
  }
  gWin32.main_window = WindowHandle(main_record);
  ShowCursor(FALSE);
  ShowCursor(TRUE);
  // A screen saver takes no text input: keystrokes end it instead of opening an input method.
  if (gStartup.screen_saver_mode) ImmAssociateContext(gWin32.main_window, nullptr);
  InitTimerResolution();
  CreateMenuBarWindow();
  if (CreateSystemObjects(client_width, client_height) != 0 || AttachMainWindowLayerRoot() != 0)
    return -1;

  if (gEngineConfig.sound_switch != 0) {
    if (InitDirectSound() == 0) {
      gEngineConfig.sound_switch = 1;
    } else {
      bool required_sound = gEngineConfig.sound_switch == 2;
      gEngineConfig.sound_switch = 0;
      if (required_sound) return -1;
    }
  }
  gStartup.joysticks_present = InitJoysticks(gWin32.instance);
  if (gStartup.os_version_code >= 65 || DataFileExists(gPaths.data_folder + "\\d3dx9_43.dll"))
    LoadEmoteDriver();
  if (gEmote.available) {
    gSettings.gpu_layer_drawing = 1;
    gSettings.gpu_mode_selected = 0;
    gSettings.display_mode_change = 0;
  }
  if (GetFileAttributesA("QVOHC.dll") != INVALID_FILE_ATTRIBUTES)
    gQvOhc = LoadLibraryA("QVOHC.dll");
  if (gSettings.gpu_layer_drawing || gSettings.gpu_mode_selected) WriteSystemInfo();
  if (LoadScriptData() != 0) {
    RequestQuit();
    return 1;
  }
  if (StartWorkerThreads() != 0 || StartSoundSystem() != 0) return -1;
  StartEngineThread();
  StartSystemClocks();  // the game timers count from here
  if (gSettings.gpu_layer_drawing || gSettings.gpu_mode_selected) {
    int d3d = InitDirect3D();
    if (d3d != 0) {
      gSettings.gpu_layer_drawing = 0;
      gSettings.gpu_mode_selected = 0;
      gSettings.smooth_scaling = 1;
      gSettings.screen_filter = 0;
      if (d3d == 1) {
        ShowMessageBox("", "GPU描画が出来ませんでした。CPU描画に移行します。", kMbOk);
      } else {
        StopFlag = 1;
        return -1;
      }
    }
  }
  return 0;
}

// Waits for a thread's ended byte (255 = never started) while keeping the windows answering.
void WaitForThreadEnd(const uint8_t& ended) {
  for (;;) {
    {
      std::lock_guard<std::mutex> guard(EngineLock);
      if (ended != 0) return;
    }
    PumpPendingMessages();
    Sleep(1);
  }
}

void ShutdownEngine() {
  StopFlag = 1;
  DumpVariablesToHeadlessLog();
  WaitForThreadEnd(gStartup.sound_thread_ended);
  WaitForThreadEnd(gStartup.engine_thread_ended);
  StopWindowThreadRunner();
  JoinWorkerThreads();
  ReleaseEmotePlayers();
  if (gSettings.gpu_layer_drawing || gSettings.gpu_mode_selected) ReleaseDirect3D();
  ReleaseMovie();
  ReleaseDirectSound();
  DestroyMenus();
  LeaveFullScreen();
  ShowCursor(TRUE);
  if (gTimerPeriod) {
    timeEndPeriod(gTimerPeriod);
    gTimerPeriod = 0;
  }
  FreeGdiBuffers();
  FreeSaveBuffers();
  ReleaseFlash();
  if (gQvSnp.module) FreeLibrary(gQvSnp.module);
  gQvSnp = QvSnpBinding();
  FreeEmoteLibrary();
  if (gQvOhc) FreeLibrary(gQvOhc);
  gQvOhc = nullptr;
}

// Starts the program again; the path is quoted so a folder with blanks names the same program.
void LaunchProcess(const std::string& path) {
  std::string command = "\"" + path + "\"";
  std::vector<char> line(command.begin(), command.end());
  line.push_back('\0');
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  GetStartupInfoA(&startup);
  PROCESS_INFORMATION process = {};
  if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr,
                     nullptr, &startup, &process)) {
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
  }
}

}  // namespace

void ActivateRunningInstance(const char* class_name) {
  HWND running = FindWindowA(class_name, nullptr);
  if (!running) return;
  if (IsIconic(running)) ShowWindow(running, SW_RESTORE);
  SetForegroundWindow(running);
}

void ReleaseInstanceMutexes() {
  for (int slot = 0; slot < 3; ++slot) ReleaseMutexSlot(slot);
}

void InitEngine() {
  if (gInitEngineDone) return;
  gInitEngineDone = true;
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  RegisterBlendKernels();
  RegisterPsdPsbDecoders();
  InitEngineTables();
}

}  // namespace qv

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show_command) {
  using namespace qv;
  if (!TakeMutex(0, kStartMutexName)) return 0;
  if (InitPaths() != 0) {
    ReleaseInstanceMutexes();
    return 0;
  }
  if (!TakeMutex(1, gPaths.instance_name.c_str())) {
    ActivateRunningInstance(gPaths.instance_name.c_str());
    ReleaseInstanceMutexes();
    return 0;
  }
  ReleaseMutexSlot(0);
  gWin32.instance = instance;
  gWin32.show_command = show_command;
  SetCurrentDirectoryA(gPaths.data_folder.c_str());
  // Copied here already: the screen-saver arguments are read before InitApplication runs.
  CopyCommandLine(__argc, __argv, &gCommandArgs);
  if (DetectAppendedData() < 0) {
    ReleaseInstanceMutexes();
    return 0;
  }
  if (gStartup.screen_saver_mode && HandleScreenSaverArgs() != 0) {
    ReleaseInstanceMutexes();
    return 0;
  }
  CoInitialize(nullptr);
  int exit_code = 0;
  if (InitApplication() == 0) exit_code = RunMainLoop();
  ShutdownEngine();
  CoUninitialize();
  ReleaseInstanceMutexes();
  if (gStartup.restart_requested) LaunchProcess(gPaths.exe_path);
  return exit_code;
}
