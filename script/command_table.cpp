#include "script/command_table.h"

#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "graphics/cg_set_command.h"
#include "script/bind_args.h"
#include "script/control_flow.h"
#include "script/script_loader.h"
#include "script/var_commands.h"

namespace qv {

std::array<CmdHandler, kCommandSlots> CommandHandlerTable;
std::array<uint8_t, kCommandEnableSlots> CommandEnableTable;

namespace {

// Commands whose arguments are bound and checked and nothing else.
template <uint8_t Code>
int8_t CmdArgsOnly() {
  return BindCommandArgs(Code) != 0 ? -1 : 0;
}

template <size_t... I>
constexpr std::array<CmdHandler, sizeof...(I)> ArgsOnlyHandlers(std::index_sequence<I...>) {
  return {CmdArgsOnly<kArgsOnlyCodes[I]>...};
}

}  // namespace

const char* CommandName(uint8_t code) {
  const std::vector<CommandDef>& commands = gScripts.defs.commands;
  return code < commands.size() ? commands[code].name.c_str() : "";
}

int8_t CmdUndefined() {
  ReportError(kErrUndefinedCommand, true);
  return -1;
}

int8_t CmdNoOp() { return 0; }

void FillCommandHandlerTable() {
  CommandHandlerTable.fill(CmdUndefined);
  for (uint8_t code : kNoOpCodes) CommandHandlerTable[code] = CmdNoOp;
  constexpr auto kArgsOnly =
      ArgsOnlyHandlers(std::make_index_sequence<sizeof kArgsOnlyCodes / sizeof kArgsOnlyCodes[0]>());
  for (size_t i = 0; i < kArgsOnly.size(); ++i) CommandHandlerTable[kArgsOnlyCodes[i]] = kArgsOnly[i];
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
  CommandHandlerTable[kCmdCodeCgSet] = CmdCgSet;
}

}  // namespace qv
