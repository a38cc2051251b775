// Control flow: the commands that move a task's next instruction. The script writer resolves the
// structure of blocks and loops ahead of time and stores the instruction indices they lead to in
// the length fields of the instructions' argument records; these handlers follow them and keep
// three stacks per task: open conditional blocks, open counted loops and open subroutine calls.
//
// The block and loop stacks are independent: a block remembers the loop depth at which it opened
// and a loop the block depth, so that leaving either (break, continue, leave, retry) puts the other
// stack back where it stood. A label records the depths at which it stands in its script; a jump
// inside a subroutine counts them from the caller's depths. A call keeps its parameters in the
// frame of the depth it enters; a return hands its values back in the caller's frame and puts
// the caller's block and loop depths back.
//
// Every index taken from a compiled script or the label table is checked against the script and
// the table before it is followed, and no stack grows past its 64 frames: at most 63 blocks, 63
// loops and 63 calls can be open.
#pragma once

#include <cstdint>

#include "script/command_table.h"

namespace qv {

struct LoadedScript;

// A jump whose label was a constant holds the label index plus this in its record's length.
inline constexpr uint32_t kResolvedJumpLabel = 0x10000000;

int8_t CmdIf();
int8_t CmdElse();
int8_t CmdIfBranchEnd();
int8_t CmdIfBreak();
int8_t CmdIfContinue();
int8_t CmdIfEnd();
int8_t CmdLoopBegin();
int8_t CmdLoopBreak();
int8_t CmdLoopContinue();
int8_t CmdLoopEnd();
int8_t CmdJump();
int8_t CmdGosub();
int8_t CmdReturn();
int8_t CmdWait();

// The handler an instruction of a loaded script runs in place of its command's (handlers[i]):
// an if without an else whose end is the block's end command gets one that, when its condition
// is false, also closes the block where the scheduler would run the end at once. Every other
// instruction keeps its own.
CmdHandler IfHandlerFor(const LoadedScript& script, uint32_t instruction);

// Installs the getters of the system variables that read the running call's parameters and the
// values the last return handed back (53 to 66), over whatever those slots held.
void RegisterCallFrameSysVars();

}  // namespace qv
