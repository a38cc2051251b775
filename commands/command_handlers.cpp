// The command layer: joins every subsystem's command handlers to the script machine's codes. The
// script machine knows its own commands (control flow, variables); the handlers that reach into
// pictures, text, sound and the windows live beside this file, the only place that sees both sides.
#include "commands/command_handlers.h"

#include "commands/cg_process_command.h"
#include "commands/cg_query_commands.h"
#include "commands/cg_set_command.h"
#include "commands/dialog_command.h"
#include "commands/emote_commands.h"
#include "commands/file_commands.h"
#include "commands/flash_commands.h"
#include "commands/frame_sequence_commands.h"
#include "commands/general_commands.h"
#include "commands/input_commands.h"
#include "commands/menu_commands.h"
#include "commands/movie_commands.h"
#include "commands/registry_command.h"
#include "commands/save_commands.h"
#include "commands/shell_icon_commands.h"
#include "commands/sound_commands.h"
#include "commands/text_commands.h"
#include "commands/window_commands.h"
#include "foundation/error_report.h"
#include "graphics/codecs/image_loader.h"
#include "script/bind_args.h"
#include "script/command_table.h"
#include "script/control_flow.h"
#include "script/math_commands.h"
#include "script/script_loader.h"
#include "script/task_commands.h"
#include "script/var_commands.h"

namespace qv {

namespace {

// Commands whose arguments are bound and checked and nothing else.
template <uint8_t Code>
int8_t CmdArgsOnly() {
  // A handler takes no arguments, so the code to bind is fixed at compile time and each code gets
  // its own instance. A binding failure ends the task's turn with -1; otherwise the command
  // succeeds with no effect beyond the binding itself.
  return BindCommandArgs(Code) != 0 ? -1 : 0;
}

// Builds the handler array at compile time from the indices 0 to N-1, since a template argument
// such as the code must be a constant and a run-time loop could not supply it.
template <size_t... I>
constexpr std::array<CmdHandler, sizeof...(I)> ArgsOnlyHandlers(std::index_sequence<I...>) {
  // The pack expands in index order, so element i is the instance for kArgsOnlyCodes[i].
  // FillCommandHandlerTable relies on this pairing.
  return {CmdArgsOnly<kArgsOnlyCodes[I]>...};
}

}  // namespace

// Works in layers, from the general to the particular: a default in every slot, then the two code
// lists, then the individual handlers. The last write to a slot wins, so the order of the layers
// matters.
void FillCommandHandlerTable() {
  // Must come first, because it overwrites the whole table. A code that nothing below claims keeps
  // CmdUndefined, so no slot is left without a handler.
  CommandHandlerTable.fill(CmdUndefined);
  // Codes in this list share one handler, so accepting another code as a no-op takes a new list
  // entry and no line here.
  for (uint8_t code : kNoOpCodes) CommandHandlerTable[code] = CmdNoOp;
  // The array length is the byte size of the code list divided by the size of one element: a list
  // of 12 one-byte codes gives the indices 0 to 11. Adding a code to the list therefore lengthens
  // the handler array by itself.
  constexpr auto kArgsOnly = ArgsOnlyHandlers(
      std::make_index_sequence<sizeof kArgsOnlyCodes / sizeof kArgsOnlyCodes[0]>());
  // Joins the two parallel arrays by index. The code picks the table slot and the same position in
  // kArgsOnly gives its handler, so neither array may be reordered apart from the other.
  for (size_t i = 0; i < kArgsOnly.size(); ++i)
    CommandHandlerTable[kArgsOnlyCodes[i]] = kArgsOnly[i];
  // From here each line claims one code. If that code also stands in a list above, the handler
  // named here replaces the earlier one. A new command needs its line here and its header above;
  // without the line the script still reaches CmdUndefined.
  CommandHandlerTable[kCmdCodeElse] = CmdElse;
  CommandHandlerTable[kCmdCodeJump] = CmdJump;
  CommandHandlerTable[kCmdCodeGosub] = CmdGosub;
  CommandHandlerTable[kCmdCodeIf] = CmdIf;
  CommandHandlerTable[kCmdCodeIfBranchEnd] = CmdIfBranchEnd;
  CommandHandlerTable[kCmdCodeIfBreak] = CmdIfBreak;
  CommandHandlerTable[kCmdCodeIfContinue] = CmdIfContinue;
  CommandHandlerTable[kCmdCodeIfEnd] = CmdIfEnd;
  CommandHandlerTable[kCmdCodeLoopBegin] = CmdLoopBegin;
  CommandHandlerTable[kCmdCodeLoopBreak] = CmdLoopBreak;
  CommandHandlerTable[kCmdCodeLoopContinue] = CmdLoopContinue;
  CommandHandlerTable[kCmdCodeLoopEnd] = CmdLoopEnd;
  CommandHandlerTable[kCmdCodeReturn] = CmdReturn;
  CommandHandlerTable[kCmdCodeWait] = CmdWait;
  CommandHandlerTable[kCmdCodeLet] = CmdLet;
  CommandHandlerTable[kCmdCodeVarDeclareInt] = CmdVarDeclareInt;
  CommandHandlerTable[kCmdCodeVarDeclareFloat] = CmdVarDeclareFloat;
  CommandHandlerTable[kCmdCodeVarDeclareString] = CmdVarDeclareString;
  CommandHandlerTable[kCmdCodeLabelExists] = CmdLabelExists;
  CommandHandlerTable[kCmdCodeVarOperation] = CmdVarOperation;
  CommandHandlerTable[kCmdCodeVarInfo] = CmdVarInfo;
  CommandHandlerTable[kCmdCodeTaskStart] = CmdTaskStart;
  CommandHandlerTable[kCmdCodeTaskDelete] = CmdTaskDelete;
  CommandHandlerTable[kCmdCodeTaskQuery] = CmdTaskQuery;
  CommandHandlerTable[kCmdCodeCgSet] = CmdCgSet;
  CommandHandlerTable[kCmdCodeCgProcess] = CmdCgProcess;
  CommandHandlerTable[kCmdCodeCgDelete] = CmdCgDelete;
  CommandHandlerTable[kCmdCodeCgInfo] = CmdCgInfo;
  CommandHandlerTable[kCmdCodeFrameSequence] = CmdFrameSequence;
  CommandHandlerTable[kCmdCodeFrameSequenceFree] = CmdFrameSequenceFree;
  CommandHandlerTable[kCmdCodeFrameSequenceInfo] = CmdFrameSequenceInfo;
  CommandHandlerTable[kCmdCodeMouse] = CmdMouse;
  // The text commands are entered by their own function instead of by lines here. The call has to
  // stay below the fill, which would wipe out whatever had been put in the table before it.
  RegisterTextCommands();
  CommandHandlerTable[kCmdCodeSoundSet] = CmdSoundSet;
  CommandHandlerTable[kCmdCodeSoundDelete] = CmdSoundDelete;
  CommandHandlerTable[kCmdCodeSoundInfo] = CmdSoundInfo;
  CommandHandlerTable[kCmdCodeWindowControl] = CmdWindowControl;
  CommandHandlerTable[kCmdCodeWindowHide] = CmdWindowHide;
  CommandHandlerTable[kCmdCodeScreenSettings] = CmdScreenSettings;
  CommandHandlerTable[kCmdCodeSaveData] = CmdSaveData;
  CommandHandlerTable[kCmdCodeSaveDataLoad] = CmdSaveDataLoad;
  CommandHandlerTable[kCmdCodeDnoFreeAll] = CmdDnoFreeAll;
  CommandHandlerTable[kCmdCodeMath] = CmdMath;
  CommandHandlerTable[kCmdCodeParamBlockTransform] = CmdParamBlockTransform;
  CommandHandlerTable[kCmdCodeClipboardSet] = CmdClipboardSet;
  CommandHandlerTable[kCmdCodeClipboardGet] = CmdClipboardGet;
  CommandHandlerTable[kCmdCodeLoadTextArray] = CmdLoadTextArray;
  CommandHandlerTable[kCmdCodeEndProgram] = CmdEndProgram;
  CommandHandlerTable[kCmdCodeEnableCommands] = CmdEnableCommands;
  CommandHandlerTable[kCmdCodeFrameRate] = CmdFrameRate;
  CommandHandlerTable[kCmdCodeScriptListQuery] = CmdScriptListQuery;
  CommandHandlerTable[kCmdCodeFile] = CmdFile;
  CommandHandlerTable[kCmdCodeFileQuery] = CmdFileQuery;
  CommandHandlerTable[kCmdCodeMenuItemDefine] = CmdMenuItemDefine;
  CommandHandlerTable[kCmdCodeMenuPopup] = CmdMenuPopup;
  CommandHandlerTable[kCmdCodeMenuItemDelete] = CmdMenuItemDelete;
  CommandHandlerTable[kCmdCodeMenuItemQuery] = CmdMenuItemQuery;
  CommandHandlerTable[kCmdCodeRegistryRead] = CmdRegistryRead;
  CommandHandlerTable[kCmdCodeDialog] = CmdDialog;
  CommandHandlerTable[kCmdCodeCursor] = CmdCursor;
  CommandHandlerTable[kCmdCodeTrayIcon] = CmdTrayIcon;
  CommandHandlerTable[kCmdCodeFlashOpen] = CmdFlashOpen;
  CommandHandlerTable[kCmdCodeFlashClose] = CmdFlashClose;
  CommandHandlerTable[kCmdCodeFlashInfo] = CmdFlashInfo;
  CommandHandlerTable[kCmdCodeMoviePlay] = CmdMoviePlay;
  CommandHandlerTable[kCmdCodeMovieStop] = CmdMovieStop;
  CommandHandlerTable[kCmdCodeMovieQuery] = CmdMovieQuery;
  CommandHandlerTable[kCmdCodeEmote] = CmdEmote;
  CommandHandlerTable[kCmdCodeEmoteInfo] = CmdEmoteInfo;
}

}  // namespace qv
