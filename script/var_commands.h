// Variable commands.
#pragma once

#include <cstdint>

#include "script/command_table.h"

namespace qv {

struct LoadedScript;

// Assignment: position 1 names the target (a variable element, a whole variable or a writable
// system variable), position 2 the value; the first record's operator combines them.
int8_t CmdLet();
// The handler an instruction of a loaded script runs in place of its command's (handlers[i]): an
// assignment whose records IsPlainIntAssignment accepts gets one that skips what they settle.
// Every other instruction keeps its own.
CmdHandler LetHandlerFor(const LoadedScript& script, uint32_t instruction);
// The handler LetHandlerFor gives: the assignments of its kind that follow run in the same step,
// where the scheduler would run them at once.
int8_t CmdLetPlain();

// Declarations: the first record names the variable, its subscript giving the new sizes (none:
// a scalar); every element gets the second record's value.
int8_t CmdVarDeclareInt();
int8_t CmdVarDeclareFloat();
int8_t CmdVarDeclareString();

// Writes 1 or 0 into the output: whether a label of the given name exists.
int8_t CmdLabelExists();

// Conversions between texts and numbers, cuts, width and case changes, and reshaping, inserting,
// deleting and resetting of arrays, on variable A into variable B.
int8_t CmdVarOperation();
// One property of a variable (type, shape, text length, a search) into the output variable.
int8_t CmdVarInfo();

}  // namespace qv
