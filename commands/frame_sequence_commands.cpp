#include "commands/frame_sequence_commands.h"

#include <string>

#include "foundation/engine_state.h"
#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/object_tree.h"
#include "foundation/sjis_text.h"
#include "foundation/system_objects.h"
#include "graphics/codecs/frame_sequence.h"
#include "graphics/image_payload.h"
#include "script/bind_args.h"
#include "script/command_codes.h"
#include "script/command_table.h"
#include "script/variables.h"

namespace qv {

namespace {

// The picture the command names by ids 0 and 1 (ids 0 and 1 of all three commands), or null after
// reporting: a path that does not resolve, or no picture there (101250). Without a name the
// command names no picture.
ObjectNode* FindSequencePicture(uint8_t code) {
  static_assert(int{kFrameSequenceFreeName} == kFrameSequenceName &&
                int{kFrameSequenceInfoName} == kFrameSequenceName &&
                int{kFrameSequenceFreeNumber} == kFrameSequenceNumber &&
                int{kFrameSequenceInfoNumber} == kFrameSequenceNumber);
  const BoundArg* name = ArgById(kFrameSequenceName);
  const BoundArg* number = ArgById(kFrameSequenceNumber);
  std::string relative = name ? name->text : std::string();
  if (number) relative += "." + std::to_string(number->value);
  std::string path;
  if (ResolveObjectPath(&path, relative, gObjects.layers.current_folder, false) < 0) return nullptr;
  ObjectNode* node = FindObjectByPath(&gObjects.layers.root, path, FindMode::kObject);
  if (StopRequested()) return nullptr;  // a folder on the way is missing (reported)
  if (!PayloadOf(node)) {
    ReportScriptErrorF(kErrObjectNotFound, true, {CommandName(code), relative.c_str()});
    return nullptr;
  }
  return node;
}

}  // namespace

int8_t CmdFrameSequence() {
  if (BindCommandArgs(kCmdCodeFrameSequence) != 0) return -1;
  ObjectNode* node = FindSequencePicture(kCmdCodeFrameSequence);
  if (!node) return -1;
  if (const BoundArg* file = ArgById(kFrameSequenceFile)) {
    std::string name = file->text;
    ToLowerPath(&name);
    ReplaceCharSjis(&name, '/', '\\');
    if (LoadFrameSequence(node, name) != 0) return -1;
  }
  // The frame number is taken as a 32-bit value.
  if (const BoundArg* frame = ArgById(kFrameSequenceFrame))
    ShowSequenceFrame(node, static_cast<int32_t>(frame->value));
  return 0;
}

int8_t CmdFrameSequenceFree() {
  if (BindCommandArgs(kCmdCodeFrameSequenceFree) != 0) return -1;
  ObjectNode* node = FindSequencePicture(kCmdCodeFrameSequenceFree);
  if (!node) return -1;
  FreeFrameSequence(PayloadOf(node));
  return 0;
}

int8_t CmdFrameSequenceInfo() {
  if (BindCommandArgs(kCmdCodeFrameSequenceInfo) != 0) return -1;
  ObjectNode* node = FindSequencePicture(kCmdCodeFrameSequenceInfo);
  if (!node) return -1;
  const BoundArg* out = ArgById(kFrameSequenceInfoResult);
  if (!out) return 0;
  const FrameSequence* sequence = FrameSequenceOf(PayloadOf(node));
  int64_t value = 0;
  if (sequence) {
    if (ArgById(kFrameSequenceInfoCount)) {
      value = sequence->frame_count;
    } else if (ArgById(kFrameSequenceInfoValue1)) {
      value = sequence->header_values[0];
    } else if (ArgById(kFrameSequenceInfoValue2)) {
      value = sequence->header_values[1];
    } else if (ArgById(kFrameSequenceInfoValue3)) {
      value = sequence->header_values[2];
    } else {
      return 0;  // nothing asked
    }
  }
  // A number into a text variable is refused (101140); an element outside the variable is not
  // written.
  VarSetIntElement(out->variable, out->element, value);
  return StopRequested() ? -1 : 0;
}

}  // namespace qv
