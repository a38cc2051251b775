// The general commands. Putting text waits for the clipboard while another program holds it open:
// the instruction runs again in the next frame, so the text is not lost. Reading never waits: with
// no text there, or the clipboard held elsewhere, the string keeps its value and the script goes on
// with the next instruction in the next frame; a script that wants text to arrive polls for it.
#include "commands/general_commands.h"

#include "foundation/engine_state.h"
#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/file_locator.h"
#include "foundation/frame_pacing.h"
#include "foundation/sjis_text.h"
#include "foundation/startup.h"
#include "media/emote_binding.h"
#include "script/bind_args.h"
#include "script/command_table.h"
#include "script/scheduler.h"
#include "script/script_loader.h"
#include "script/text_array.h"
#include "script/variables.h"
#include "system/clipboard.h"

#include <vector>

namespace qv {

namespace {

// Ends the task's turn so that the same instruction runs again in the next frame.
int8_t RetryNextFrame() {
  if (CurrentTask.task) CurrentTask.task->next_instruction = CurrentTask.instruction;
  return -1;
}

struct FieldStore {
  uint32_t variable;
  int64_t next_element = 0;
  bool stopped = false;  // past the array's end, or not a string variable (reported once)
};

void StoreField(void* context, const char* text, size_t length) {
  auto* store = static_cast<FieldStore*>(context);
  if (store->stopped) return;
  store->stopped = VarSetStringBytes(store->variable, store->next_element++, text, length) != 0;
}

}  // namespace

std::string ClipboardTextForScript(std::string_view text) {
  std::string result;
  for (size_t pos = 0; pos < text.size() && pos < kClipboardReadBytes;) {
    const size_t length = SjisCharLength(text, pos);
    if (length == 2 || static_cast<uint8_t>(text[pos]) >= 0x20) result.append(text, pos, length);
    pos += length;
  }
  return result;
}

int8_t CmdClipboardSet() {
  if (BindCommandArgs(kCmdCodeClipboardSet) != 0) return -1;
  const BoundArg* text = ArgById(kClipboardText);
  if (!ArgById(kClipboardGo) || !text) return 0;
  switch (ClipboardPutText(text->text.data(), text->text.size())) {
    case ClipboardResult::kNoMemory:
      ReportScriptError(kErrOutOfMemory, true);
      return -1;
    case ClipboardResult::kBusy:
      return RetryNextFrame();
    default:
      return 0;
  }
}

int8_t CmdClipboardGet() {
  if (BindCommandArgs(kCmdCodeClipboardGet) != 0) return -1;
  if (!ArgById(kClipboardGo)) return 0;
  std::string text;
  // One byte more than a script reads: the second byte of a character that starts at its end.
  if (ClipboardGetText(&text, kClipboardReadBytes + 1) != ClipboardResult::kDone) return -1;
  const std::string kept = ClipboardTextForScript(text);
  if (const BoundArg* out = ArgById(kClipboardText))
    VarSetStringBytes(out->variable, out->element, kept.data(), kept.size());
  return StopRequested() ? -1 : 0;
}

int8_t CmdLoadTextArray() {
  if (BindCommandArgs(kCmdCodeLoadTextArray) != 0) return -1;
  const BoundArg* file = ArgById(kLoadTextArrayFile);
  const BoundArg* count = ArgById(kLoadTextArrayCount);
  const BoundArg* load = ArgById(kLoadTextArrayLoad);
  const BoundArg* variable = ArgById(kLoadTextArrayVariable);
  // Without a file name there is nothing to read.
  if (!file || (!count && !load)) return 0;
  std::string name = file->text;
  ToLowerPath(&name);
  ReplaceCharSjis(&name, '/', '\\');
  std::vector<uint8_t> bytes;
  if (LoadDataFile(name, &bytes) != 0) return -1;
  const size_t file_size = bytes.size();
  if (load) {
    // The last line needs its line end to be taken as a line.
    bytes.push_back('\r');
    bytes.push_back('\n');
    FieldStore store{variable ? variable->variable : 0};
    ScanTextArray(reinterpret_cast<const char*>(bytes.data()), bytes.size(),
                  variable ? StoreField : nullptr, &store);
  }
  if (count) {
    const TextArrayScan scan =
        ScanTextArray(reinterpret_cast<const char*>(bytes.data()), file_size, nullptr, nullptr);
    if (variable)
      VarSetIntElement(variable->variable, variable->element,
                       static_cast<int64_t>(scan.fields + 1));
  }
  return StopRequested() ? -1 : 0;
}

int8_t CmdEndProgram() {
  if (BindCommandArgs(kCmdCodeEndProgram) != 0) return -1;
  if (const BoundArg* restart = ArgById(kEndProgramRestart))
    gStartup.restart_requested = static_cast<uint8_t>(restart->value);
  StopFlag.store(1, std::memory_order_release);
  return 0;
}

int8_t CmdEnableCommands() {
  if (BindCommandArgs(kCmdCodeEnableCommands) != 0) return -1;
  for (uint32_t id = kEnableCommandsFirstSlot; id < kEnableCommandsArgCount; ++id)
    if (const BoundArg* value = ArgById(id))
      CommandEnableTable[id - 1] = static_cast<uint8_t>(value->value);
  return 0;
}

int8_t CmdFrameRate() {
  if (BindCommandArgs(kCmdCodeFrameRate) != 0) return -1;
  if (const BoundArg* rate = ArgById(kFrameRateRate))
    SetFrameRate(&gFramePacing, static_cast<int32_t>(rate->value));
  if (const BoundArg* skip = ArgById(kFrameRateSkip))
    gFramePacing.skip_enabled = static_cast<uint32_t>(skip->value);
  return 0;
}

int8_t CmdScriptListQuery() {
  if (BindCommandArgs(kCmdCodeScriptListQuery) != 0) return -1;
  const BoundArg* out = ArgById(kScriptListOutput);
  if (!out) return 0;
  const ScriptList& list = gScripts.list;
  const uint64_t script_count = list.names.size();
  // Entries are numbered from 1; 0 and numbers past the count name no entry.
  const BoundArg* entry = ArgById(kScriptListEntry);
  const uint64_t index = entry ? static_cast<uint64_t>(entry->value) - 1 : UINT64_MAX;
  if (ArgById(kScriptListCount)) {
    VarSetIntElement(out->variable, out->element, static_cast<int64_t>(script_count));
  } else if (ArgById(kScriptListValue)) {
    const int64_t value =
        index < list.values.size() && index < script_count ? list.values[index] : 0;
    VarSetIntElement(out->variable, out->element, value);
  } else if (ArgById(kScriptListName)) {
    VarSetString(out->variable, out->element,
                 index < script_count ? list.names[index].c_str() : "");
  } else {
    VarSetIntElement(out->variable, out->element,
                     ArgById(kScriptListEmote) && gEmote.available ? 1 : 0);
  }
  return StopRequested() ? -1 : 0;
}

}  // namespace qv
