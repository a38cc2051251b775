/*
 * Works out what the engine needs before it runs: its paths, its arguments, facts about the
 * system, and the tables for reading its data. The results live in globals that other code reads.
 * Most functions are plain calculations on what they are given; the DirectX check alone runs in
 * the background and writes into gSystemCaps, so WaitForDirectXVersion must come before its result
 * is read or that record is replaced.
 */
#include "foundation/startup.h"

#include <cstdlib>
#include <utility>

#include "foundation/background_task.h"
#include "foundation/hashes.h"
#include "foundation/sjis_text.h"

namespace qv {

EnginePaths gPaths;
CommandArgs gCommandArgs;
StartupState gStartup;
SystemCaps gSystemCaps;
DataKeys gDataKeys;

namespace {
BackgroundTask gDirectXVersionCheck;
}  // namespace

// The callback writes straight into gSystemCaps.directx_major from the task, so it must stay
// callable until the wait returns.
void StartDirectXVersionCheck(void (*find_major)(uint32_t* major)) {
  gDirectXVersionCheck.Start([find_major] { find_major(&gSystemCaps.directx_major); });
}

void WaitForDirectXVersion() { gDirectXVersionCheck.Wait(); }

void ResetStartupState() {
  WaitForDirectXVersion();  // it writes SystemCaps
  gPaths = EnginePaths();
  gCommandArgs = CommandArgs();
  gStartup = StartupState();
  gSystemCaps = SystemCaps();
}

// "C:\Game\App.exe" gives exe_path "c:\game\app.exe", data_folder "c:\game\", instance_name
// "c::game:app.exe" and folder_instance_name "c::game:". An empty or overlong path fails before
// anything is written.
int DeriveEnginePaths(const std::string& module_path, EnginePaths* paths) {
  if (module_path.empty() || module_path.size() > kMaxPathBytes) return -1;
  paths->exe_path = module_path;
  ToLowerPath(&paths->exe_path);

  std::string folder = paths->exe_path;
  ReplaceCharSjis(&folder, '/', '\\');
  size_t cut = 0;
  // A colon also ends the folder, so "c:app.exe" is cut to "c:" and the next step makes it "c:\".
  for (size_t i = 0; i < folder.size(); i += SjisCharLength(folder, i))
    if (folder[i] == '\\' || folder[i] == ':') cut = i + 1;
  folder.resize(cut);
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  paths->data_folder = folder;

  paths->instance_name = paths->exe_path;
  ReplaceCharSjis(&paths->instance_name, '\\', ':');
  paths->folder_instance_name = paths->data_folder;
  ReplaceCharSjis(&paths->folder_instance_name, '\\', ':');
  return 0;
}

// Unlike DeriveEnginePaths, this keeps the case of the folder. The last two folders get no closing
// backslash, as ApplySaveLocation expects.
void SetNativeEnginePaths(const std::string& folder, const char* program, EnginePaths* paths) {
  std::string data_folder = folder;
  ReplaceCharSjis(&data_folder, '/', '\\');
  if (data_folder.empty() || data_folder.back() != '\\') data_folder += '\\';
  paths->data_folder = data_folder;
  paths->working_folder = data_folder;
  paths->exe_path = data_folder + program;
  paths->instance_name = paths->exe_path;
  ReplaceCharSjis(&paths->instance_name, '\\', ':');
  paths->folder_instance_name = data_folder;
  ReplaceCharSjis(&paths->folder_instance_name, '\\', ':');
  paths->appdata_folder = data_folder + "appdata";
  paths->documents_folder = data_folder + "documents";
}

void CopyCommandLine(int argc, char** argv, CommandArgs* out) {
  *out = CommandArgs();
  int taken = argc < kMaxCommandArgs ? argc : kMaxCommandArgs;
  for (int i = 0; i < taken; ++i) out->args[i] = argv[i] ? argv[i] : "";
  // The program name stays in args[0] but is not counted: argc 3 gives a count of 2, with the
  // arguments at 1 and 2. Arguments beyond the array are dropped.
  out->count = taken > 0 ? taken - 1 : 0;
}

namespace {

// The letter of a switch ('/' or '-' and at least one more character), lower-cased, or 0.
char SwitchLetter(const std::string& arg) {
  if (arg.size() < 2 || (arg[0] != '/' && arg[0] != '-')) return 0;
  char c = arg[1];
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

// Only the first letter after the sign matters, and the count must match too. "/p 1234" previews
// with parent 1234, "/c" alone shows the version box, and "/p" alone runs. The parent is written
// only for a preview.
ScreenSaverAction ParseScreenSaverArgs(const CommandArgs& args, int64_t* parent) {
  if (args.count == 0) return ScreenSaverAction::kVersionBox;
  char letter = SwitchLetter(args.args[1]);
  if (args.count == 2 && letter == 'p') {
    *parent = std::atol(args.args[2].c_str());
    return ScreenSaverAction::kPreview;
  }
  if (args.count == 2 && letter == 'a') return ScreenSaverAction::kExit;
  if (args.count == 1 && letter == 'c') return ScreenSaverAction::kVersionBox;
  return ScreenSaverAction::kRun;
}

StartSwitch ParseStartSwitch(const CommandArgs& args) {
  // Needs no count check, since CopyCommandLine leaves unused slots empty and an empty string
  // matches neither switch.
  const std::string& first = args.args[1];
  if (EqualsNoCase(first, "/qvcfg")) return StartSwitch::kSettingsTool;
  if (EqualsNoCase(first, "/info")) return StartSwitch::kLibraryNotices;
  return StartSwitch::kNone;
}

uint8_t OsVersionCodeForBuild(uint32_t build) {
  static constexpr std::pair<uint16_t, uint8_t> kBuilds[] = {
      {950, 1},   {1111, 2},  {1212, 3},  {1214, 4},  {1057, 12}, {1381, 13}, {1998, 20},
      {2222, 21}, {3000, 30}, {2195, 40}, {2211, 45}, {2223, 45}, {2239, 45}, {2247, 45},
      {2250, 45}, {2257, 45}, {2600, 50}, {3790, 60}, {5219, 65}, {5260, 65}, {5270, 65},
      {5381, 65}, {5384, 65}, {5536, 65}, {5568, 65}, {5600, 65}, {5743, 65}, {6000, 70},
      {6001, 70}, {6002, 70}, {6801, 80}, {7000, 80}, {7100, 80}, {7600, 80}, {8158, 90},
      {8250, 90}, {8375, 90}, {9200, 90}, {9374, 91}, {9600, 91},
  };
  // Only the low 16 bits count, so 68136 (65536 + 2600) is looked up as 2600 and gives 50. Matches
  // are exact; a build between two listed ones gives 255.
  uint16_t low = static_cast<uint16_t>(build & 0xFFFF);
  for (const auto& [listed, code] : kBuilds)
    if (listed == low) return code;
  return 255;
}

int32_t WorkerCountFor(int32_t processors, int32_t worker_min, int32_t worker_max) {
  int32_t count = processors < worker_min ? worker_min : processors;
  // The maximum is applied last and wins over the minimum: 1 processor with minimum 2 and maximum
  // 1 gives 1.
  return count > worker_max ? worker_max : count;
}

void FrameSizeFor(int32_t client_width, int32_t client_height, int32_t screen_width,
                  int32_t screen_height, int32_t* frame_width, int32_t* frame_height) {
  // One side too large is enough to replace both: a 1000 x 900 client on a 1920 x 800 screen gets
  // a 960 x 400 frame.
  if (client_width <= screen_width && client_height <= screen_height) {
    *frame_width = client_width;
    *frame_height = client_height;
  } else {
    *frame_width = screen_width / 2;
    *frame_height = screen_height / 2;
  }
}

void BuildPackNameTableAndScriptKey(DataKeys* keys) {
  for (int i = 0; i < 256; ++i) keys->pack_name_length_table[i] = static_cast<uint8_t>(i);
  // Twelve fixed exchanges; pack files written by our pack builder depend on them.
  static constexpr std::pair<uint8_t, uint8_t> kExchanges[] = {
      {3, 200}, {7, 41},   {12, 180}, {19, 77},  {26, 133},  {34, 251},
      {48, 99}, {55, 164}, {63, 222}, {88, 141}, {107, 239}, {120, 190},
  };
  // No value occurs in two pairs, so the order of the exchanges does not matter and the table is
  // its own inverse: 3 maps to 200 and 200 to 3.
  for (const auto& [a, b] : kExchanges)
    std::swap(keys->pack_name_length_table[a], keys->pack_name_length_table[b]);
  // The compiled scripts' key: CRC-32 of a fixed name, most significant byte first.
  static constexpr char kKeyName[] = "KAZAMI";
  // The length of 6 leaves out the closing NUL, which would change the key.
  uint32_t crc = Crc32(kKeyName, 6);
  for (int i = 0; i < 4; ++i) keys->script_key[i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
}

}  // namespace qv
