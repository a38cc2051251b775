// Start-up state and the pieces of start-up that are plain computation: the program's folders and
// instance names, the copied command line, the screen-saver arguments, the Windows version code,
// the frame size and the tables built in memory at every start.
//
// Start-up runs in a fixed order, driven by the program's entry (app/startup_win32.cpp, or the
// headless engine's app/main_null.cpp): single-instance mutexes, folders, appended data,
// screen-saver arguments, then InitApplication's steps. Any failure before the main
// loop ends the program after a message; shutdown is safe after a start-up that stopped anywhere.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace qv {

// Longest path the engine accepts for its executable and folders; longer ones are refused with a
// message instead of being cut (a cut path would name another file).
inline constexpr size_t kMaxPathBytes = 255;
// Program path plus at most eight arguments.
inline constexpr int kMaxCommandArgs = 9;

struct EnginePaths {
  std::string exe_path;              // lower-cased
  std::string data_folder;           // drive and folder of exe_path, '\'-separated, ends with '\'
  std::string instance_name;         // exe_path with ':' for '\'; also the main window's class
  std::string folder_instance_name;  // data_folder with ':' for '\'
  std::string appdata_folder;
  std::string documents_folder;
  std::string working_folder;  // ends with '\'
};

struct CommandArgs {
  std::array<std::string, kMaxCommandArgs> args;  // [0] the program path; unused slots empty
  int count = 0;                                  // arguments after the program path, at most 8
};

struct StartupState {
  uint8_t loop_running = 1;
  uint8_t restart_requested = 0;
  uint8_t screen_saver_mode = 0;
  uint8_t appended_data_present = 0;
  uint8_t config_in_pack = 0;
  uint8_t os_version_code = 255;
  uint8_t working_folder_read_only = 0;
  uint8_t joysticks_present = 0;
  uint8_t engine_thread_ended = 255;  // 255 never started, 0 running, 1 ended
  uint8_t sound_thread_ended = 255;
};

struct SystemCaps {
  int8_t processor_count = 1;
  int32_t worker_min = 1;
  int32_t worker_max = 4;
  int32_t worker_count = 1;
  int32_t screen_width = 0;
  int32_t screen_height = 0;
  int32_t colour_depth = 0;
  uint32_t directx_major = 0;  // the installed DirectX's major version, 0 when unknown
};

extern EnginePaths gPaths;
extern CommandArgs gCommandArgs;
extern StartupState gStartup;
extern SystemCaps gSystemCaps;
// Finding the DirectX version reads several libraries' versions, tens of milliseconds, so
// start-up has `find_major` (system/directx_version.h) run on a thread of its own and goes on:
// only the major number is kept, in SystemCaps. WaitForDirectXVersion returns once it is there (at
// once when no check runs); whoever reads that number waits first, and so does whatever resets
// SystemCaps.
void StartDirectXVersionCheck(void (*find_major)(uint32_t* major));
void WaitForDirectXVersion();
// Paths, command line, start-up flags and system figures back to their defaults (the data keys are
// derived tables and stay).
void ResetStartupState();

// Derives every path and name from the executable's full path. Returns -1 when a path would exceed
// kMaxPathBytes.
int DeriveEnginePaths(const std::string& module_path, EnginePaths* paths);

// The paths of an engine run from a native folder (the headless engine, its tests and fuzzers):
// '\' separators as on Windows, names kept as they are (a native file system tells case apart),
// the program named `program` inside the folder and the user's folders inside it too.
void SetNativeEnginePaths(const std::string& folder, const char* program, EnginePaths* paths);

// Copies the program path and at most eight arguments.
void CopyCommandLine(int argc, char** argv, CommandArgs* out);

enum class ScreenSaverAction { kRun, kPreview, kExit, kVersionBox };
// What the screen-saver command line asks for; *parent receives the preview's parent window.
ScreenSaverAction ParseScreenSaverArgs(const CommandArgs& args, int64_t* parent);

// The switches the first argument may give instead of running a game: "/qvcfg" starts the settings
// tool, "/info" shows the library notices (either in any case).
enum class StartSwitch { kNone, kSettingsTool, kLibraryNotices };
StartSwitch ParseStartSwitch(const CommandArgs& args);

// The engine's code for a Windows build number (255 for any build it does not list).
uint8_t OsVersionCodeForBuild(uint32_t build);
// Versions too old to run the engine.
inline bool OsTooOld(uint8_t code) { return code >= 1 && code <= 19; }

// Worker threads: the processor count clamped to the configured bounds.
int32_t WorkerCountFor(int32_t processors, int32_t worker_min, int32_t worker_max);

// The main window's CPU frame: the client size when it fits the screen, else half the screen.
void FrameSizeFor(int32_t client_width, int32_t client_height, int32_t screen_width,
                  int32_t screen_height, int32_t* frame_width, int32_t* frame_height);

// Tables built in memory at every start and never stored: the pack files' name-length
// permutation and the key of the compiled scripts. The pack builder and the compiled-script writer
// use the same ones.
struct DataKeys {
  std::array<uint8_t, 256> pack_name_length_table;
  std::array<uint8_t, 4> script_key;
};
extern DataKeys gDataKeys;
void BuildPackNameTableAndScriptKey(DataKeys* keys);

}  // namespace qv
