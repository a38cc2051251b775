// The loaded script set: command definitions, variable header, script list, labels, variable
// definitions, and the compiled scripts, each loaded the first time a jump, call, return or task
// start reaches it and kept for the run. Loading binds every instruction to its command handler.
#pragma once

#include <memory>
#include <vector>

#include "script/command_table.h"
#include "script/expr_compiled.h"
#include "script/script_data.h"

namespace qv {

struct LoadedScript {
  bool present = false;  // false: the file was missing or unreadable
  DecodedScript code;
  std::vector<CmdHandler> handlers;         // per instruction, from the command table at load time
  std::vector<CompiledExpr> compiled_args;  // per argument record, once labels are resolved
  // Per instruction, whether a call's or a return's values can be bound on their own path, as
  // worked out the first time it runs (0: not yet, 1: no, 2: yes) under the command definitions
  // of call_values_defs (ScriptSet::defs_serial).
  std::vector<uint8_t> call_values_fit;
  uint32_t call_values_defs = 0;
};

// The compact form of an argument record's expression, or null (none kept for the script).
inline const CompiledExpr* CompiledArg(const LoadedScript* script, size_t arg_index) {
  return arg_index < script->compiled_args.size() ? &script->compiled_args[arg_index] : nullptr;
}

struct ScriptSet {
  CommandDefs defs;
  uint32_t defs_serial = 0;  // changes whenever defs may have changed
  VariableHeader header;
  ScriptList list;
  LabelTable labels;
  std::vector<uint8_t> variable_defs;  // kept: variables are initialised from it again later
  std::vector<std::unique_ptr<LoadedScript>> scripts;  // by script number; null until loaded
};

extern ScriptSet gScripts;

void ResetScriptSet();

// To be called by whatever changes gScripts.defs in place: what was worked out from them is
// worked out again.
inline void CommandDefsChanged() { ++gScripts.defs_serial; }

// Loads script n once: 1 when it is loaded (now or before), 0 when its file is missing, unreadable
// or damaged (an empty record then stays, so later calls answer at once).
int LoadScript(uint32_t script_number);

// The start-up sequence: error texts, command definitions (which also fill the command table),
// the variable table, the script list, the variable definitions and the start-up variables, the
// labels, then the script of "SYSTEM_START" for the main task. 0, or -1 after reporting.
int LoadScriptData();

// Reads ahead (foundation/file_read_ahead.h) the files LoadScriptData reads, in its order, the
// start label's script included: for the read-ahead's thread, which reads files and changes
// nothing that is loaded.
void ReadScriptDataAhead();

// Its steps, one file each into gScripts. 0, or -1 after reporting (a missing label file is not
// reported here).
int LoadCommandDefs();    // "qvbin\qvc.qbn", and fills the command table
int LoadVariableTable();  // "qvbin\qvt.qbn", and allocates the variables
int LoadScriptList();     // "qvbin\qvt_list.qbn", and makes room for every script
int LoadVariableDefs();   // "qvbin\qvv.qbn", kept whole
int LoadLabelTable();     // "qvbin\qvl.qbn"

// Initialises the variables of script s from the variable definitions (-1: those set at
// start-up). 0, or -1 after reporting.
int InitScriptVariables(int32_t script);

// The loaded script n, or null when it was never loaded or its file was missing. Inline: every
// call and return looks its script up.
inline LoadedScript* ScriptAt(uint32_t script_number) {
  if (script_number >= gScripts.scripts.size()) return nullptr;
  LoadedScript* script = gScripts.scripts[script_number].get();
  return script && script->present ? script : nullptr;
}

}  // namespace qv
