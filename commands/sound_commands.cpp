/*
 * Creates, changes, deletes and answers questions about the sounds and folders of the sound tree.
 * Each command binds its arguments, resolves the path through FindSoundNode and works on the
 * node's SoundRecord. Playback is changed by requests posted to the sound thread, and the code
 * waits for those whose result the next step relies on. Record fields are accessed and tree links
 * changed under EngineLock, which is let go before a request is posted or waited for.
 */
#include "commands/sound_commands.h"

#include <mutex>
#include <string>

#include "foundation/engine_config.h"
#include "foundation/engine_state.h"
#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/file_locator.h"
#include "foundation/object_tree.h"
#include "foundation/system_objects.h"
#include "media/sound_mixer.h"
#include "media/sound_system.h"
#include "script/bind_args.h"
#include "script/command_codes.h"
#include "script/command_table.h"
#include "script/variables.h"

namespace qv {

namespace {

// The node a command's path names, or null: *failed after a reported path error, *folder when
// the path names a folder; *path gets the normalised path.
ObjectNode* FindSoundNode(std::string* path, bool* folder, bool* failed) {
  *failed = false;
  *folder = false;
  const BoundArg* name = ArgById(0);
  const int kind =
      ResolveObjectPath(path, name ? name->text : "", gObjects.sounds.current_folder, false);
  if (kind < 0) {
    *failed = true;
    return nullptr;
  }
  *folder = kind == 1;
  ObjectNode* node = FindObjectByPath(&gObjects.sounds.root, *path,
                                      *folder ? FindMode::kFolder : FindMode::kObject);
  // Null with *failed false means plain absence, which CmdSoundSet can take as a request to create
  // the node; a stop raised by the lookup is the error case.
  if (!node && StopRequested()) *failed = true;
  return node;
}

// Keeps the low 32 bits, so 4294967297 becomes 1. arg must not be null.
int32_t Low32(const BoundArg* arg) { return static_cast<int32_t>(arg->value); }

int32_t Post(ObjectNode* node, uint8_t opcode, int32_t parameter = 0) {
  return PostSoundCommand(node, opcode, "", parameter);
}

// The field comes in by reference and is copied while the lock is held, so the read itself is
// covered. Not to be called with EngineLock already held: std::mutex is not recursive.
template <typename T>
T ReadLocked(const T& field) {
  std::lock_guard<std::mutex> guard(EngineLock);
  return field;
}

// Stops whatever the node plays and opens the new file. 0 go on, 1 the file was not found (the
// command ends quietly), -1 failed.
int OpenSoundFile(ObjectNode* node, SoundRecord* record, const std::string& resource) {
  // The old sound must be idle before a new file is opened on the record; there is no wait when
  // the stop was not posted.
  if (ReadLocked(record->state) != 0) {
    if (Post(node, kSoundOpStop) != kSoundNotPosted) WaitSoundIdle(record);
  }
  FileLocator locator;
  std::string file_name;
  const int found = ResolveResourceFile(&locator, &file_name, resource, kResourceSound);
  if (found != 0) return found < 0 ? -1 : 1;
  // kind is 1 for Ogg and 2 for WAV, by locator.type; 0 stands for no usable file, which is also
  // what kSoundInfoHasFile tests.
  int8_t kind = 0;
  if (locator.type == kTypeWav) kind = 2;
  if (locator.type == kTypeOgg) kind = 1;
  if (kind == 0) {
    ReportScriptErrorF(kErrUnknownFileType, true,
                       {CommandName(kCmdCodeSoundSet), file_name.c_str()});
    return -1;
  }
  // A name the ring cannot hold whole is refused: cut, it would name another file.
  if (file_name.size() >= kSoundRingNameBytes) {
    ReportScriptErrorF(kErrFileMissing, false, {file_name.c_str()});
    return 1;
  }
  {
    std::lock_guard<std::mutex> guard(EngineLock);
    record->kind = kind;
  }
  // Waits for the open to finish, so that the settings CmdSoundSet posts next meet the new file.
  WaitSoundCommandDone(PostSoundCommand(node, kSoundOpOpen, file_name, 0));
  return 0;
}

// Writes a number into the result variable's element (a text variable takes nothing but text).
void WriteNumber(int64_t value) {
  if (const BoundArg* out = ArgById(kSoundInfoResult))
    VarSetIntElement(out->variable, out->element, value);
}

// One lock covers the whole switch, so a case must not call something that takes EngineLock again;
// the level functions run with it held.
int64_t InfoValue(uint32_t id, ObjectNode* node, SoundRecord* r) {
  std::lock_guard<std::mutex> guard(EngineLock);
  switch (id) {
    case kSoundInfoHasFile:
      return r->kind != 0;
    case kSoundInfoEnabled:
      return r->enabled;
    case kSoundInfoSounding:
      return r->state >= 2 && r->state <= 4;
    case kSoundInfoPaused:
      return r->paused;
    case kSoundInfoVolume:
      return r->volume;
    case kSoundInfoPan:
      return r->pan;
    case kSoundInfoSpeed:
      return r->speed;
    case kSoundInfoKind:
      return r->kind;
    case kSoundInfoStart:
      return r->start_ms;
    case kSoundInfoLoopStart:
      return r->loop_back_ms;
    case kSoundInfoLoopEnd:
      return r->loop_end_ms;
    case kSoundInfoRepeat:
      return r->pass_limit;
    case kSoundInfoPasses:
      return r->passes;
    case kSoundInfoPosition:
      // Milliseconds from bytes: 264600 bytes at 176400 a second give 1500. A rate of 0 gives 0
      // instead of a division by zero.
      return r->bytes_per_second ? r->bytes_played * 1000 / r->bytes_per_second : 0;
    case kSoundInfoLength:
      return r->length_ms;
    case kSoundInfoChannels:
      return r->format.channels;
    case kSoundInfoBits:
      return r->format.bits;
    case kSoundInfoRate:
      return r->format.rate;
    case kSoundInfoLevelLeft:
      return SoundLevelLeft(r);
    case kSoundInfoLevelRight:
      return SoundLevelRight(r);
    case kSoundInfoForm:
      return r->form;
    default:
      return 0;
  }
}

void Answer(uint32_t id, ObjectNode* node, SoundRecord* record) {
  if (id == kSoundInfoFile) {
    std::string name;
    {
      std::lock_guard<std::mutex> guard(EngineLock);
      name = record->name;
    }
    if (const BoundArg* out = ArgById(kSoundInfoResult))
      VarSetString(out->variable, out->element, name.c_str());
    return;
  }
  WriteNumber(InfoValue(id, node, record));
}

}  // namespace

int8_t CmdSoundSet() {
  if (BindCommandArgs(kCmdCodeSoundSet) != 0) return -1;
  if (gEngineConfig.sound_switch == 0) return 0;
  std::string path;
  bool folder = false, failed = false;
  ObjectNode* node = FindSoundNode(&path, &folder, &failed);
  if (failed) return -1;
  const BoundArg* file = ArgById(kSoundSetFile);
  if (file && folder) {
    ReportScriptErrorF(kErrFileForSoundFolder, true, {CommandName(kCmdCodeSoundSet)});
    return -1;
  }
  if (!node) {
    // A missing sound is created when a file comes with it; a missing folder is created from its
    // path alone.
    if (!folder && !file) return 0;
    std::lock_guard<std::mutex> guard(EngineLock);  // the sound thread walks the tree
    // The lock spans both calls, so the sound thread cannot meet the new node before its record is
    // made; it ends with this block, before OpenSoundFile takes it again.
    node = CreateObjectNode(&gObjects.sounds.root, path, folder, 1);
    if (!node || !CreateSoundRecord(node)) return -1;
  }
  SoundRecord* record = SoundRecordOf(node);
  if (!record) return -1;
  if (file) {
    const int opened = OpenSoundFile(node, record, file->text);
    // A file not found also ends here, with 0: the other arguments are not applied.
    if (opened != 0) return opened < 0 ? -1 : 0;
  }
  if (const BoundArg* enabled = ArgById(kSoundSetEnabled)) {
    {
      std::lock_guard<std::mutex> guard(EngineLock);
      record->enabled = static_cast<uint8_t>(enabled->value);
    }
    // The volumes applied again (a folder's to all its sounds) without touching a running ramp.
    Post(node, kSoundOpApplyVolume);
  }
  if (const BoundArg* arg = ArgById(kSoundSetStart)) Post(node, kSoundOpSetStartPos, Low32(arg));
  if (const BoundArg* arg = ArgById(kSoundSetLoopStart))
    Post(node, kSoundOpSetLoopStart, Low32(arg));
  if (const BoundArg* arg = ArgById(kSoundSetLoopEnd)) Post(node, kSoundOpSetLoopEnd, Low32(arg));
  if (const BoundArg* arg = ArgById(kSoundSetRepeat)) {
    {
      std::lock_guard<std::mutex> guard(EngineLock);
      record->pass_limit = Low32(arg);
    }
    Post(node, kSoundOpSetRepeat, Low32(arg));
  }
  if (const BoundArg* arg = ArgById(kSoundSetPan)) Post(node, kSoundOpSetPan, Low32(arg));
  if (const BoundArg* arg = ArgById(kSoundSetSpeed)) Post(node, kSoundOpSetSpeed, Low32(arg));
  const BoundArg* play = ArgById(kSoundSetPlay);
  // With play, the volume is posted as the fade target and before the play itself: volume 50, play
  // 1, time 2000 queues target 50, then play with 2000. Without play the volume is set directly.
  if (const BoundArg* arg = ArgById(kSoundSetVolume))
    Post(node, play ? kSoundOpSetFadeTarget : kSoundOpSetVolume, Low32(arg));
  if (play) {
    const BoundArg* time = ArgById(kSoundSetTime);
    const int32_t ms = time ? Low32(time) : 0;
    if (play->value == 1) {
      WaitSoundCommandDone(Post(node, kSoundOpPlay, ms));
    } else {
      Post(node, kSoundOpFadeOut, ms);
    }
  }
  if (const BoundArg* pause = ArgById(kSoundSetPause))
    WaitSoundCommandDone(Post(node, kSoundOpPause, pause->value == 1 ? 1 : 0));
  return 0;
}

// Order matters: stop and wait, unlink under the lock, then free. Once unlinked, the node is out
// of reach of the sound thread's walk. If the stop cannot be posted, or the sound still has a
// state other than 0 while no stop is requested, the node stays in the tree.
void DeleteSoundNode(ObjectNode* node) {
  const int32_t stop = Post(node, kSoundOpStop);
  if (stop == kSoundNotPosted) return;
  WaitSoundCommandDone(stop);
  {
    std::lock_guard<std::mutex> guard(EngineLock);
    // A sound thread that ended early never ran the stop; nothing walks the tree any more.
    SoundRecord* record = SoundRecordOf(node);
    if (record && record->state != 0 && !StopRequested()) return;
    RetireSoundNode(node);  // may still play, and be decoding
    TreeNodeUnlink(node);
  }
  FreeObjectNode(node);
}

void DeleteSoundChildren(ObjectNode* folder) { DeleteChildNodes(folder, DeleteSoundNode); }

// Children go first: each needs its own stop and wait, and the folder must still exist while they
// are unlinked from it.
void DeleteSoundFolder(ObjectNode* folder) {
  DeleteSoundChildren(folder);
  DeleteSoundNode(folder);
}

int8_t CmdSoundDelete() {
  if (BindCommandArgs(kCmdCodeSoundDelete) != 0) return -1;
  std::string path;
  bool folder = false, failed = false;
  ObjectNode* node = FindSoundNode(&path, &folder, &failed);
  if (failed) return -1;
  if (!node) return 0;
  if (folder) {
    DeleteSoundFolder(node);
  } else {
    DeleteSoundNode(node);
  }
  return 0;
}

int8_t CmdSoundInfo() {
  if (BindCommandArgs(kCmdCodeSoundInfo) != 0) return -1;
  std::string path;
  bool folder = false, failed = false;
  ObjectNode* node = FindSoundNode(&path, &folder, &failed);
  if (failed) return -1;
  SoundRecord* record = SoundRecordOf(node);
  // No such sound is an answer, not an error: the result variable gets nothing and the script goes
  // on.
  if (!record) {
    if (const BoundArg* out = ArgById(kSoundInfoResult)) VarSetNothing(out->variable, out->element);
    return 0;
  }
  // Of these ids the lowest one given is answered and the rest are ignored.
  for (uint32_t id = kSoundInfoHasFile; id <= kSoundInfoSpeed; ++id) {
    if (ArgById(id)) {
      Answer(id, node, record);
      return 0;
    }
  }
  // Of the others every given one is written, so the last in this order wins.
  static constexpr uint8_t kOrder[] = {kSoundInfoKind,      kSoundInfoFile,       kSoundInfoStart,
                                       kSoundInfoLoopStart, kSoundInfoLoopEnd,    kSoundInfoRepeat,
                                       kSoundInfoPasses,    kSoundInfoPosition,   kSoundInfoLength,
                                       kSoundInfoChannels,  kSoundInfoBits,       kSoundInfoRate,
                                       kSoundInfoLevelLeft, kSoundInfoLevelRight, kSoundInfoForm};
  for (uint8_t id : kOrder)
    if (ArgById(id)) Answer(id, node, record);
  return StopRequested() ? -1 : 0;
}

}  // namespace qv
