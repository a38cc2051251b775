/*
 * Fills gScripts from the data files, brings compiled scripts in on demand and gives the main task
 * its first position. LoadScriptData runs the steps in a fixed order and ends with -1 at the first
 * that fails. LoadScript decodes one script, binds its instructions to handlers, settles constant
 * labels, compiles the argument expressions and initialises that script's variables.
 * ReadScriptDataAhead keeps its own image and label table, so it leaves gScripts alone.
 */
#include "script/script_loader.h"

#include "foundation/byte_reader.h"
#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/error_texts.h"
#include "foundation/file_locator.h"
#include "foundation/file_read_ahead.h"
#include "foundation/startup.h"
#include "foundation/system_objects.h"
#include "script/command_codes.h"
#include "script/control_flow.h"
#include "script/expr_eval.h"
#include "script/scheduler.h"
#include "script/var_commands.h"
#include "script/variables.h"

namespace qv {

ScriptSet gScripts;

namespace {

constexpr size_t kLabelNameBytes = 1024;

// The label a constant label expression names, or -1 (not constant, or not a label).
int ResolveConstantLabel(const uint8_t* expr, uint32_t length) {
  // Cleared first because the evaluator's flag outlives a call: one left set by an earlier
  // expression would make a constant label look variable.
  gExprEval.variable_met = 0;
  char name[kLabelNameBytes];
  int64_t text_length = ExprEvalString(name, sizeof name, expr, length);
  if (gExprEval.variable_met) return -1;
  return FindLabel(gScripts.labels, std::string_view(name, static_cast<size_t>(text_length)));
}

// Labels given as constants are found once, when the script loads, so a running jump or call
// costs no lookup.
void ResolveLabels(DecodedScript* code) {
  // Mode 0 holds for the evaluations in this loop and the call with 1 after it ends that, so a
  // return added inside the loop would leave mode 0 in force.
  RegisterExprOps(0);
  for (uint32_t i = 0; i < code->instruction_count; ++i) {
    uint8_t command = code->command_codes[i];
    if (command != kCmdCodeJump && command != kCmdCodeGosub) continue;
    uint32_t first = code->first_arg[i];
    for (uint32_t a = 0; a < code->arg_counts[i]; ++a) {
      ArgRecord& arg = code->args[first + a];
      if (command == kCmdCodeJump && a > 0) break;
      if (command == kCmdCodeGosub && arg.id != kGosubLabel) continue;
      // Label 0 stores the same two zero bytes as an unresolved label, so these bytes alone do not
      // tell the two apart.
      if (command == kCmdCodeGosub) arg.evaluator_type = arg.assign_op = 0;
      int label = ResolveConstantLabel(code->expr_pool.data() + arg.expr_offset, arg.expr_length);
      if (label < 0) continue;
      // A call keeps the index in two bytes; a label beyond them is looked up by its text.
      if (command == kCmdCodeGosub && label > 0xFFFF) continue;
      if (command == kCmdCodeJump) {
        // The length field now carries the label: index 5 is stored as kResolvedJumpLabel + 5, and
        // the record no longer tells how long its expression is.
        arg.expr_length = kResolvedJumpLabel + static_cast<uint32_t>(label);
      } else {
        // Low byte here, high byte in assign_op: label 300 (0x012C) is stored as 44 and 1.
        arg.evaluator_type = static_cast<uint8_t>(label);
        arg.assign_op = static_cast<uint8_t>(label >> 8);
      }
    }
  }
  RegisterExprOps(1);
}

}  // namespace

void ResetScriptSet() { gScripts = ScriptSet(); }

int LoadScript(uint32_t script_number) {
  // Script numbers are 16 bits wide, as in the label records: 65537 becomes 1.
  script_number &= 0xFFFF;
  if (script_number >= gScripts.scripts.size()) gScripts.scripts.resize(script_number + 1);
  std::unique_ptr<LoadedScript>& slot = gScripts.scripts[script_number];
  if (slot) return 1;
  // The record enters its slot before the file is read. After a failure it stays there with
  // present false, so the file is not tried again and ScriptAt answers null.
  slot = std::make_unique<LoadedScript>();

  std::string name = ScriptFileName(script_number);
  FileLocator locator;
  if (LocateResource(&locator, name, false) <= 0) return 0;
  if (ReadLocatedFile(&locator, name) != 0) return 0;
  if (DecodeScriptFile(std::move(locator.data), gDataKeys.script_key, name, &slot->code) != 0)
    return 0;

  DecodedScript& code = slot->code;
  slot->handlers.resize(code.instruction_count);
  // The handler table is filled by LoadCommandDefs, so the command definitions have to be loaded
  // before the first script.
  for (uint32_t i = 0; i < code.instruction_count; ++i)
    slot->handlers[i] = CommandHandlerTable[code.command_codes[i]];
  // Labels are settled before the expressions are compiled, because ResolveLabels rewrites the
  // argument records that CompileArgExprs reads.
  ResolveLabels(&code);
  slot->compiled_args = CompileArgExprs(code.args, code.expr_pool);
  // The commonest instructions take handlers that skip what their records settle once.
  for (uint32_t i = 0; i < code.instruction_count; ++i) {
    // The second call overwrites what the first stored, so each must hand back the handler already
    // in place for an instruction it does not serve.
    slot->handlers[i] = IfHandlerFor(*slot, i);
    slot->handlers[i] = LetHandlerFor(*slot, i);
  }
  slot->present = true;
  InitScriptVariables(static_cast<int32_t>(script_number));
  return 1;
}

// Walks all definitions on each call and applies the matching ones: -1 takes kinds 1 and 3, script
// 7 takes those of kind 2 whose owner is 7.
int InitScriptVariables(int32_t script) {
  VariableDefWalk walk = BeginVariableDefs(gScripts.variable_defs);
  VariableDef def;
  std::vector<char> text;
  int status;
  while ((status = NextVariableDef(&walk, &def)) > 0) {
    const bool apply = (script == -1 && (def.kind == 1 || def.kind == 3)) ||
                       (def.kind == 2 && def.owner == script);
    if (!apply) continue;
    Variable* variable = FindVariable(def.number);
    // The shape is written first, since the VarInit calls below receive only the variable and its
    // value.
    variable->attribute = def.attribute;
    variable->type = def.type;
    variable->dimension_count = static_cast<int8_t>(def.dimension_count);
    for (int d = 0; d < kMaxDimensions; ++d) variable->dimensions[d] = def.dimensions[d];
    int result = 0;
    if (def.type == kVarTypeInt) {
      result = VarInitInt(variable, def.int_value);
    } else if (def.type == kVarTypeFloat) {
      result = VarInitFloat(variable, def.float_value);
    } else if (def.type == kVarTypeString) {
      const size_t length = EvaluateVariableDefText(def, &text);
      result = VarInitString(variable, text.data(), length);
    }
    if (result != 0) return -1;
  }
  // 0 when the walk reached its end, or the negative status that stopped it.
  return status;
}

int LoadCommandDefs() {
  std::vector<uint8_t> image;
  // Counted before the load, so results worked out from the old definitions are dropped even when
  // parsing fails halfway.
  CommandDefsChanged();
  if (LoadDataFile(kCommandDefsFile, &image) != 0 || ParseCommandDefs(image, &gScripts.defs) != 0)
    return -1;
  FillCommandTables();
  return 0;
}

int LoadVariableTable() {
  std::vector<uint8_t> image;
  if (LoadDataFile(kVariableHeaderFile, &image) != 0 ||
      ParseVariableHeader(image, &gScripts.header) != 0)
    return -1;
  return AllocVariableTable(gScripts.header.highest_variable);
}

int LoadScriptList() {
  std::vector<uint8_t> image;
  if (LoadDataFile(kScriptListFile, &image) != 0 || ParseScriptList(image, &gScripts.list) != 0)
    return -1;
  // Clearing destroys the scripts loaded so far, and with them what any LoadedScript pointer
  // refers to.
  gScripts.scripts.clear();
  gScripts.scripts.resize(gScripts.list.names.size());
  return 0;
}

int LoadVariableDefs() { return LoadDataFile(kVariableDefsFile, &gScripts.variable_defs); }

int LoadLabelTable() {
  // A missing label file ends the sequence without a message of its own.
  FileLocator locator;
  if (LocateResource(&locator, kLabelFile, false) <= 0 ||
      ReadLocatedFile(&locator, kLabelFile) != 0 ||
      ParseLabelTable(locator.data, &gScripts.labels) != 0)
    return -1;
  return 0;
}

void ReadScriptDataAhead() {
  for (const char* name :
       {kErrorTextFile, kCommandDefsFile, kVariableHeaderFile, kScriptListFile, kVariableDefsFile})
    ReadFileAhead(name);
  std::vector<uint8_t> image;
  LabelTable labels;
  if (!ReadFileAhead(kLabelFile, &image) || ParseLabelTable(image, &labels) != 0) return;
  const int start = FindLabel(labels, "SYSTEM_START");
  if (start >= 0) ReadFileAhead(ScriptFileName(labels.labels[start].script));
}

int LoadScriptData() {
  if (LoadErrorTexts() != 0 || LoadCommandDefs() != 0 || LoadVariableTable() != 0 ||
      LoadScriptList() != 0 || LoadVariableDefs() != 0 || InitScriptVariables(-1) != 0 ||
      LoadLabelTable() != 0)
    return -1;

  int start = FindLabel(gScripts.labels, "SYSTEM_START");
  ObjectNode* system = FindObjectByPath(&gObjects.tasks.root, "SYSTEM", FindMode::kObject);
  if (start < 0 || !system) {
    // The start label is the one thing every game must have; say so rather than stop silently.
    ErrorBox("エラー", "ラベル SYSTEM_START が見つかりません。");
    return -1;
  }
  const LabelRecord& label = gScripts.labels.labels[start];
  LoadScript(label.script);
  auto* task = static_cast<ScriptTask*>(system->payload);
  SwitchTaskScript(task, label.script, label.instruction);
  // Set from the label, because a start inside open blocks or loops has to count them as open.
  task->block_depth = label.block_depth;
  task->loop_depth = label.loop_depth;
  return 0;
}

}  // namespace qv
