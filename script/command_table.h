// The command table: script instructions name their command by code; the table maps each of the
// 119 codes to the engine's handler. A handler takes no arguments, reads the current task and the
// bound arguments, and returns 0 to go on with the next instruction or non-zero to end the task's
// turn (for an error and for a yield alike; only the stop flag tells them apart).
#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include "script/command_codes.h"

namespace qv {

using CmdHandler = int8_t (*)();

extern std::array<CmdHandler, kCommandCodes> CommandHandlerTable;

// One byte per command slot, all 1 from engine initialisation on; the enable command changes them.
// The image set command reads its own entry: 1 makes naming an unknown picture without a file an
// error.
inline constexpr int kCommandEnableSlots = 128;
extern std::array<uint8_t, kCommandEnableSlots> CommandEnableTable;

// Fills every slot: the handlers the engine has, CmdUndefined for codes without a command, and
// enters what the handlers add to the script machine's own tables (system variables, the message
// wait). The command floor, which joins the handlers of every subsystem to their codes, has the
// filler; the program installs it at start, and the script machine runs it whenever its tables
// are built again. Without a filler installed the table stays as it is.
using CommandTableFiller = void (*)();
void SetCommandTableFiller(CommandTableFiller filler);
void FillCommandTables();

// The command's name from the command definitions ("" before they are loaded); error reports
// show it.
const char* CommandName(uint8_t code);
// The name of the command's argument with this id ("" when the definitions have none).
const char* ArgName(uint8_t code, uint32_t id);

// A code without a command: error 900050, and the task's turn ends.
int8_t CmdUndefined();
// Does nothing and binds nothing.
int8_t CmdNoOp();

// Codes whose commands only have their arguments bound and checked.
inline constexpr uint8_t kArgsOnlyCodes[] = {
    kCmdCodeArgsOnly0,  kCmdCodeArgsOnly7,  kCmdCodeArgsOnly16,
    kCmdCodeArgsOnly67, kCmdCodeArgsOnly68, kCmdCodeArgsOnly69,
    kCmdCodeArgsOnly74, kCmdCodeArgsOnly86, kCmdCodeArgsOnly99};
inline constexpr uint8_t kNoOpCodes[] = {kCmdCodeNoOp,   kCmdCodeNoOp52, kCmdCodeNoOp75,
                                         kCmdCodeNoOp78, kCmdCodeNoOp80, kCmdCodeNoOp81,
                                         kCmdCodeNoOp82};

}  // namespace qv
