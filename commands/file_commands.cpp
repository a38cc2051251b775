/*
 * Carries out the script's file work: caching, saving pictures, making, copying and deleting,
 * starting programs, and answering questions about files. Paths pass through PathArg first, so the
 * rest of the code meets lower-case names with '\' as separator. Targets that are written or
 * deleted then go through ConfineScriptPath, and the work uses the full path it gives back.
 * CmdFile can do several jobs in one command, in a fixed order, while CmdFileQuery answers a
 * single question.
 */
#include "commands/file_commands.h"

#include <algorithm>
#include <string>

#include "foundation/confined_path.h"
#include "foundation/engine_state.h"
#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/file_io.h"
#include "foundation/file_locator.h"
#include "foundation/object_tree.h"
#include "foundation/sjis_text.h"
#include "foundation/system_objects.h"
#include "graphics/codecs/image_encoders.h"
#include "graphics/image_payload.h"
#include "script/bind_args.h"
#include "script/command_table.h"
#include "script/variables.h"
#include "system/program_start.h"

namespace qv {

namespace {

// The values also index the extension table in SavePicture, so the two must change together.
enum class ImageFormat : uint8_t { kBmp = 1, kPng = 2, kJpeg = 3 };

// A text argument as the file commands use it: ASCII letters lower-cased, '/' turned into '\'.
// Empty when not given.
std::string PathArg(uint32_t id) {
  const BoundArg* arg = ArgById(id);
  if (!arg) return std::string();
  std::string path = arg->text;
  // Shift-JIS characters can have a second byte equal to an ASCII letter or '\', so path text is
  // changed through helpers and not byte by byte.
  ToLowerPath(&path);
  ReplaceCharSjis(&path, '/', '\\');
  return path;
}

// An id given with another value counts the same as one left out.
bool IsOne(uint32_t id) {
  const BoundArg* arg = ArgById(id);
  return arg && arg->value == 1;
}

// The later of ids 12..14 set to 1 wins; PNG without any.
ImageFormat ChosenFormat() {
  // Each test overrides the one before: with BMP and JPEG both set to 1 the result is JPEG.
  ImageFormat format = ImageFormat::kPng;
  if (IsOne(kFileBmp)) format = ImageFormat::kBmp;
  if (IsOne(kFilePng)) format = ImageFormat::kPng;
  if (IsOne(kFileJpeg)) format = ImageFormat::kJpeg;
  return format;
}

void CacheArg(uint32_t id, const std::string& path, uint8_t kind) {
  const BoundArg* group = ArgById(id);
  // Groups are 1..4; the binding's range check leaves 0, which caches nothing.
  if (!group || group->value < 1 || group->value > kFileCacheGroups || path.empty()) return;
  // The script counts groups from 1 and the cache from 0, so group 1 goes in as 0 and group 4 as
  // 3.
  FileCacheAdd(static_cast<uint32_t>(group->value - 1), path, kind);  // a failure goes on
}

// Writes the picture of the image object of ids 10 and 11 as `path` (its extension added). 0, or
// -1 after an error.
int SavePicture(const std::string& path) {
  // Read without a null test: the caller must have checked that kFileImage was given, as CmdFile
  // does.
  std::string relative = ArgById(kFileImage)->text;
  if (const BoundArg* number = ArgById(kFileImageNumber))
    relative += "." + std::to_string(number->value);
  std::string resolved;
  if (ResolveObjectPath(&resolved, relative, gObjects.layers.current_folder, false) < 0) return -1;
  ObjectNode* node = FindObjectByPath(&gObjects.layers.root, resolved, FindMode::kEither);
  if (StopRequested()) return -1;
  ImagePayload* image = node ? PayloadOf(node) : nullptr;
  // A missing object and one without a picture end in the same error. This runs before the test
  // for an empty path, so a wrong object name is reported even when no file is named.
  if (!image) {
    ReportScriptErrorF(kErrObjectNotFound, true, {CommandName(kCmdCodeFile), relative.c_str()});
    return -1;
  }
  if (path.empty()) return 0;  // nothing names the file
  const ImageFormat format = ChosenFormat();
  // The format numbers start at 1, so entry 0 is a filler.
  static constexpr const char* kExtensions[] = {"", ".bmp", ".png", ".jpg"};
  std::string file = path;
  const char* extension = kExtensions[static_cast<int>(format)];
  // Only the chosen format's own extension counts: saved as PNG, "shot.png" stays as it is and
  // "shot.jpg" becomes "shot.jpg.png".
  if (!EndsWithNoCase(file, extension)) file += extension;
  std::string full;
  if (!ConfineScriptPath(file, &full)) {
    // Outside the engine's folders: refused as a file that cannot be made.
    ErrorBox(nullptr, "File Create Error.");
    return -1;
  }
  // The meaning depends on the format. PNG limits it to 0..9 with 5 as default, JPEG to 1..100
  // with 90, and BMP ignores it: a level of 12 becomes 9 for PNG and stays 12 for JPEG.
  const BoundArg* level = ArgById(kFileLevel);
  switch (format) {
    case ImageFormat::kBmp:
      return WriteBmpFile(image, full) == 0 ? 0 : -1;
    case ImageFormat::kPng:
      return WritePngFile(image, full, level ? std::clamp<int64_t>(level->value, 0, 9) : 5) == 0
                 ? 0
                 : -1;
    case ImageFormat::kJpeg:
      return WriteJpegFile(image, full, level ? std::clamp<int64_t>(level->value, 1, 100) : 90) == 0
                 ? 0
                 : -1;
  }
  return -1;
}

// Runs `act` on the full path when the path may be written, else nothing (refused like a failure,
// which the command ignores).
template <typename Act>
void IfConfined(const std::string& path, Act act) {
  // An empty path is dropped before it is resolved, so an argument that was left out never reaches
  // the action.
  std::string full;
  if (!path.empty() && ConfineScriptPath(path, &full)) act(full);
}

void WriteNumber(int64_t value) {
  if (const BoundArg* out = ArgById(kFileQueryOutput))
    VarSetIntElement(out->variable, out->element, value);
}

// Tries the name as given first, then with each extension added in turn, so "title" is found when
// only "title.png" exists.
bool AnyExists(const std::string& name, std::initializer_list<const char*> extensions) {
  if (DataFileExists(name)) return true;
  for (const char* extension : extensions)
    if (DataFileExists(name + extension)) return true;
  return false;
}

// A folder is found by its name without a closing '\'.
std::string WithoutTrailingSeparator(std::string name) {
  // Steps by whole characters to find where the last one starts. If that is the final byte, the
  // '\' there is a real separator and not the second half of a two-byte character. A lone "\" is
  // kept, and "save\" becomes "save".
  size_t last = 0;
  for (size_t i = 0; i < name.size(); i += SjisCharLength(name, i)) last = i;
  if (name.size() > 1 && last == name.size() - 1 && name[last] == '\\') name.pop_back();
  return name;
}

bool Exists(uint32_t kind, const std::string& name) {
  switch (kind) {
    case kFileQueryFolder:
      return FindDiskEntry(WithoutTrailingSeparator(name)).is_folder;
    case kFileQueryFile:
      return DataFileExists(name);
    case kFileQueryImage:
      return AnyExists(name, {".bmp", ".png", ".jpg", ".gif", ".psd"});
    case kFileQuerySound:
      return AnyExists(name, {".ogg", ".wav"});
  }
  return false;
}

void WriteProgram(uint32_t kind, const std::string& name) {
  const BoundArg* out = ArgById(kFileQueryOutput);
  const Variable* variable = out ? FindVariable(out->variable) : nullptr;
  if (!variable) return;
  // The result is text, so a variable of another type gets 0 instead.
  if (variable->type != kVarTypeString) {
    VarSetIntElement(out->variable, out->element, 0);
    return;
  }
  const std::string program =
      kind == kFileQueryFolder || name.empty() ? std::string() : ProgramForFile(name);
  VarSetString(out->variable, out->element, program.c_str());
}

}  // namespace

// Creates the folders from the outermost inwards, one at each '\'. For "c:\save\data\" it skips
// the drive's separator, then makes "c:\save" and "c:\save\data". Text after the last '\' is not
// made into a folder, so a path must end in one for its last part to count.
void MakeFolderPath(const std::string& path) {
  for (size_t i = 0; i < path.size(); i += SjisCharLength(path, i)) {
    if (path[i] != '\\' || i == 0 || path[i - 1] == ':') continue;
    CreateFolder(path.substr(0, i));
  }
}

int8_t CmdFile() {
  if (BindCommandArgs(kCmdCodeFile) != 0) return -1;
  const std::string a = PathArg(kFilePathA);
  const std::string b = PathArg(kFilePathB);
  std::string folder = PathArg(kFileFolder);
  // Closes the folder name so that MakeFolderPath also meets a '\' after the last part:
  // "save\data" becomes "save\data\".
  if (!folder.empty() && !EndsWithNoCase(folder, "\\")) folder += '\\';
  const BoundArg* parameters = ArgById(kFileParameters);

  CacheArg(kFileCacheImage, a, kResourcePicture);
  CacheArg(kFileCacheSound, a, kResourceSound);
  // A failed save ends the command, so none of the steps below run. Those steps do not report
  // their own failures.
  if (ArgById(kFileImage) && SavePicture(a) != 0) return -1;
  if (ArgById(kFileMakeFolders)) IfConfined(folder, MakeFolderPath);
  if (ArgById(kFileCopy) && !a.empty())
    IfConfined(b, [&](const std::string& to) { CopyFileAtomically(a, to); });
  if (ArgById(kFileDelete)) {
    // Only save files are deleted.
    if (!a.empty()) IfConfined(EndsWithNoCase(a, ".sd") ? a : a + ".sd", RemoveFile);
    // Comes after the file's deletion, so one command can remove a save file and then the folder.
    IfConfined(folder, RemoveFolder);
  }
  const std::string program_parameters = parameters ? parameters->text : std::string();
  // Returns at once, so when both start ids are given the program is started without waiting, and
  // only once.
  if (ArgById(kFileStart)) {
    if (!a.empty()) StartProgram(a, program_parameters, false);
    return 0;
  }
  if (ArgById(kFileStartAndWait) && !a.empty()) StartProgram(a, program_parameters, true);
  return 0;
}

int8_t CmdFileQuery() {
  if (BindCommandArgs(kCmdCodeFileQuery) != 0) return -1;
  // The highest of ids 0..3 given names what is asked about; none names nothing, which exists
  // nowhere.
  int kind = -1;
  // Counts down and stops at the first id given, so with both a folder and a sound named the sound
  // is asked about.
  for (int id = kFileQuerySound; id >= kFileQueryFolder && kind < 0; --id)
    if (ArgById(id)) kind = id;
  const std::string name = kind < 0 ? std::string() : PathArg(static_cast<uint32_t>(kind));
  // The questions are tested in the order existence, size, program, and the first one given is the
  // only one answered.
  if (ArgById(kFileQueryExists)) {
    WriteNumber(kind >= 0 && !name.empty() && Exists(static_cast<uint32_t>(kind), name) ? 1 : 0);
    return 0;
  }
  if (ArgById(kFileQuerySize)) {
    DiskEntry entry;
    // Only the file kind is looked up for its size. A folder or a missing file gives 0.
    if (kind == kFileQueryFile && !name.empty()) entry = FindDiskEntry(name);
    WriteNumber(entry.exists && !entry.is_folder ? static_cast<int64_t>(entry.size) : 0);
    return 0;
  }
  // With nothing named, kind is still -1 and turns into a large number in the cast. That does no
  // harm, because the name is then empty and WriteProgram stores an empty text before kind
  // matters.
  if (ArgById(kFileQueryProgram)) WriteProgram(static_cast<uint32_t>(kind), name);
  return 0;
}

}  // namespace qv
