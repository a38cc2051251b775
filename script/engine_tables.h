// The tables of functions the script engine chooses its behaviour from, filled once at start-up:
// the evaluator entries, the expression opcodes, the system-variable getters, the compound
// assignments and the command handlers (through the filler the program installs).
#pragma once

namespace qv {

void InitEngineTables();

}  // namespace qv
