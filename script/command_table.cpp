/*
 * Keeps the command tables and leaves filling them to one installed callback, so this code depends
 * on no handler's subsystem; name lookups read the loaded script definitions instead.
 */
#include "script/command_table.h"

#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "script/script_loader.h"

namespace qv {

// Static storage starts zeroed, so slots hold null until a filler writes them.
std::array<CmdHandler, kCommandCodes> CommandHandlerTable;
std::array<uint8_t, kCommandEnableSlots> CommandEnableTable;

namespace {
CommandTableFiller gCommandTableFiller = nullptr;
}  // namespace

void SetCommandTableFiller(CommandTableFiller filler) { gCommandTableFiller = filler; }

void FillCommandTables() {
  if (gCommandTableFiller) gCommandTableFiller();
}

const char* CommandName(uint8_t code) {
  const std::vector<CommandDef>& commands = gScripts.defs.commands;
  // The pointer borrows the definition's string and dies with it.
  return code < commands.size() ? commands[code].name.c_str() : "";
}

const char* ArgName(uint8_t code, uint32_t id) {
  const std::vector<CommandDef>& commands = gScripts.defs.commands;
  // Testing code first keeps commands[code] in range.
  if (code >= commands.size() || id >= commands[code].args.size()) return "";
  return commands[code].args[id].name.c_str();
}

int8_t CmdUndefined() {
  ReportError(kErrUndefinedCommand, true);
  return -1;
}

int8_t CmdNoOp() { return 0; }

}  // namespace qv
