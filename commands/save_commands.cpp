// The save data commands over script/save_data: arguments, the image object of an image item, and
// the choice between file and memory slot.
#include "commands/save_commands.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/engine_state.h"
#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/file_io.h"
#include "foundation/system_objects.h"
#include "graphics/codecs/image_loader.h"
#include "graphics/compositor.h"
#include "graphics/image_payload.h"
#include "graphics/picture/cg_nodes.h"
#include "script/bind_args.h"
#include "script/command_table.h"
#include "script/save_data.h"
#include "script/script_loader.h"

namespace qv {

namespace {

// The image object the command names (ids 4 and 5), or null when it names none. -1 after
// reporting a path that does not resolve or an object that does not exist.
int FindImageArg(uint8_t code, ObjectNode** node, std::string* path = nullptr) {
  *node = nullptr;
  const BoundArg* name = ArgById(kSaveDataImage);
  if (!name) return 0;
  std::string relative = name->text;
  // The number is appended after a dot: name "bg" with number 3 looks up "bg.3".
  if (const BoundArg* number = ArgById(kSaveDataImageNumber))
    relative += "." + std::to_string(number->value);
  std::string resolved;
  if (ResolveObjectPath(&resolved, relative, gObjects.layers.current_folder, false) < 0) return -1;
  *node = FindObjectByPath(&gObjects.layers.root, resolved, FindMode::kEither);
  if (path) *path = resolved;
  if (StopRequested()) return -1;
  // A node without a payload counts as missing too, so after 0 the caller has either null or a
  // node whose PayloadOf is not null; FillDno and SaveRestoreCg read it unchecked.
  if (!*node || !PayloadOf(*node)) {
    ReportScriptErrorF(kErrObjectNotFound, true, {CommandName(code), relative.c_str()});
    return -1;
  }
  return 0;
}

// Ids 6..17 given: the type of the highest row and the attribute of the highest column.
bool GroupOfArgs(uint8_t* type, uint8_t* attribute) {
  // Row and column are maximised separately, four ids to a row. Offsets 3 and 4 give rows 0 and 1
  // and columns 3 and 0, so the result is type 2, attribute 4, though offset 7 was not given. With
  // no id both outputs are 0.
  int row = -1, column = -1;
  for (uint32_t id = kSaveDataFirstGroup; id < kSaveDataArgCount; ++id) {
    if (!ArgById(id)) continue;
    row = std::max<int>(row, (id - kSaveDataFirstGroup) / 4);
    column = std::max<int>(column, (id - kSaveDataFirstGroup) % 4);
  }
  *type = static_cast<uint8_t>(row + 1);
  *attribute = static_cast<uint8_t>(column + 1);
  return row >= 0;
}

// A slot outside 0..499 (the binding has only refused negative ones). 0 or -1 after reporting.
int CheckSlot(uint8_t code, int64_t slot) {
  if (slot >= 0 && slot < kMemorySlotCount) return 0;
  ReportScriptErrorF(
      kErrArgOutOfRange, true,
      {CommandName(code), ArgName(code, kSaveDataSlot), slot, 0, kMemorySlotCount - 1});
  return -1;
}

// Fills one DNO from the first source the command gives: a group, then the image, then a variable;
// later ones are ignored. With no source it returns 0 and the DNO stays empty.
int FillDno(int dno, ObjectNode* image) {
  const char* command = CommandName(kCmdCodeSaveData);
  if (dno < 1 || dno > kDnoCount) return -1;
  // A filled DNO is refused, not overwritten; it has to be emptied before it can take new data.
  if (!gSaveData.dnos[dno].empty()) {
    ReportScriptErrorF(kErrDnoFilled, true,
                       {command, ArgName(kCmdCodeSaveData, kSaveDataDno), dno});
    return -1;
  }
  uint8_t type, attribute;
  if (GroupOfArgs(&type, &attribute)) return DnoStoreGroup(dno, type, attribute);
  if (image) {
    const ImagePayload* picture = PayloadOf(image);
    // A picture without pixels is stored as 0 by 0, so the size passed on never promises data
    // behind a null pointer.
    return DnoStoreImage(dno, picture->pixels ? picture->width : 0,
                         picture->pixels ? picture->height : 0, picture->pixels);
  }
  if (const BoundArg* variable = ArgById(kSaveDataVariable))
    return DnoStoreVariable(dno, variable->variable, variable->whole_variable != 0,
                            variable->element);
  return 0;
}

}  // namespace

int SaveRestoreCg(ObjectNode* node, const std::string& path, const uint8_t* payload, size_t size) {
  std::vector<uint8_t> bytes(payload, payload + size);
  SavedImage saved;
  // Parsed before anything is touched: a payload that is no image leaves the object as it was.
  if (!ParseSavedImage(bytes, &saved)) return -1;
  // Marked here while the old picture is still in place and again after the copy, since the new
  // picture may cover a different area.
  MarkLayerDirty(node);
  // The picture comes back as it was saved, without the properties the object has now: the
  // object is released and made anew at its path. A folder keeps its children and its object.
  if (!node->first_child) {
    // The node passed in is released here, so a caller must not use its pointer again and must
    // pass a path that does not live inside the node.
    ReleaseCgNode(node);
    node = CreateObjectNode(&gObjects.layers.root, path, false, 1);
    if (!node || CreateImagePayload(node) != 0) return -1;
  }
  ImagePayload* image = PayloadOf(node);
  if (SizeCgPicture(image, saved.width, saved.height, "") != 0) return -1;
  // SizeCgPicture has to succeed first, as it gives the buffer this size: 4 bytes a pixel, so 640
  // by 480 copies 1,228,800 bytes.
  std::memcpy(image->pixels, saved.pixels, static_cast<size_t>(saved.width) * 4 * saved.height);
  MarkWholePictureDirty(image);
  MarkLayerDirty(node);
  return 0;
}

int8_t CmdSaveData() {
  if (BindCommandArgs(kCmdCodeSaveData) != 0) return -1;
  ObjectNode* image = nullptr;
  if (FindImageArg(kCmdCodeSaveData, &image) != 0) return -1;
  const BoundArg* file = ArgById(kSaveDataFile);
  std::string path;
  if (file && SaveFilePath(file->text, &path) != 0) return -1;
  const BoundArg* slot = ArgById(kSaveDataSlot);
  // Packing the slots is a command of its own: it returns before the DNO fill and the writes, so a
  // DNO or variable given with it is not stored.
  if (slot && slot->value == kSlotsToDnoValue) return static_cast<int8_t>(DnoCompress());
  // The fill comes before the write, so one command can fill a DNO and save it at once. A failed
  // fill ends the command with nothing written.
  if (const BoundArg* dno = ArgById(kSaveDataDno))
    if (FillDno(static_cast<int>(dno->value), image) != 0) return -1;
  if (!file && !slot) return 0;
  // The slot wins when both a file and a slot are given.
  if (slot) {
    if (CheckSlot(kCmdCodeSaveData, slot->value) != 0) return -1;
    return SaveWriteSlot(static_cast<int>(slot->value)) != 0 ? -1 : 0;
  }
  return SaveWriteFile(path, CommandName(kCmdCodeSaveData)) != 0 ? -1 : 0;
}

// Finds one record in a slot or a file, then lets its number and shape decide where it goes: the
// memory slots, a group restore, an image object or a variable. An image or variable record is
// matched against the target before it is unpacked, so a mismatch changes nothing.
int8_t CmdSaveDataLoad() {
  if (BindCommandArgs(kCmdCodeSaveDataLoad) != 0) return -1;
  const char* command = CommandName(kCmdCodeSaveDataLoad);
  const char* dno_arg = ArgName(kCmdCodeSaveDataLoad, kSaveDataDno);
  ObjectNode* image = nullptr;
  std::string image_path;
  if (FindImageArg(kCmdCodeSaveDataLoad, &image, &image_path) != 0) return -1;
  const BoundArg* file = ArgById(kSaveDataFile);
  const BoundArg* slot = ArgById(kSaveDataSlot);
  const BoundArg* dno_given = ArgById(kSaveDataDno);
  int dno = dno_given ? static_cast<int>(dno_given->value) : 0;
  std::string path;
  std::vector<uint8_t> bytes;
  SavedRecord record;
  int found;
  if (slot) {
    path = "(mem)";
    if (CheckSlot(kCmdCodeSaveDataLoad, slot->value) != 0) return -1;
    found = FindSlotRecord(static_cast<int>(slot->value), dno, command, dno_arg, &record);
  } else if (file) {
    if (SaveFilePath(file->text, &path) != 0) return -1;
    if (ReadWholeFile(path, &bytes) != 0) {
      ReportScriptErrorF(kErrSaveOpenFailed, true,
                         {command, ArgName(kCmdCodeSaveDataLoad, kSaveDataFile), path.c_str()});
      return -1;
    }
    found = FindSavedRecord(bytes.data(), bytes.size(), dno, command, dno_arg, &record);
  } else {
    // Nothing to load from: refused as a file that cannot be opened.
    ReportScriptErrorF(kErrSaveOpenFailed, true,
                       {command, ArgName(kCmdCodeSaveDataLoad, kSaveDataFile), ""});
    return -1;
  }
  // 0 ends the command quietly and a negative result ends the turn; the code below needs a record
  // that was found.
  if (found <= 0) return static_cast<int8_t>(found);
  if (dno == kSlotsDno && !slot) return SaveLoadMemorySlots(record) != 0 ? -1 : 0;
  if (record.shape == kShapeGroup) {
    SaveRestoreGroup(record, command, path.c_str());
    return -1;  // the turn ends; the script goes on at the next instruction next frame
  }
  if (record.shape == kShapeImage && !image) {
    ReportScriptError(kErrSaveImageIntoVariable, true);
    return -1;
  }
  if (record.shape == kShapeVariable && image) {
    ReportScriptError(kErrSaveVariableIntoImage, true);
    return -1;
  }
  if (record.shape != kShapeImage && record.shape != kShapeVariable) {
    ReportScriptError(kErrSaveNotSaveFile, true);
    return -1;
  }
  std::vector<uint8_t> payload;
  if (SaveInflateItem(record, &payload) != 0) return -1;
  if (image) {
    if (SaveRestoreCg(image, image_path, payload.data(), payload.size()) != 0) return -1;
    StampLoadTime();
    return 0;
  }
  const BoundArg* target = ArgById(kSaveDataVariable);
  // A variable record with no variable to receive it is unpacked, then dropped without an error.
  if (!target) return 0;
  return SaveRestoreVariable(target->variable, target->whole_variable != 0, target->element,
                             payload.data(), payload.size(), command, path.c_str()) != 0
             ? -1
             : 0;
}

int8_t CmdDnoFreeAll() {
  if (BindCommandArgs(kCmdCodeDnoFreeAll) != 0) return -1;
  FreeDnoBuffers(-1);
  return 0;
}

}  // namespace qv
