#include "script/script_loader.h"

#include "foundation/byte_reader.h"
#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/error_texts.h"
#include "foundation/file_locator.h"
#include "foundation/startup.h"
#include "foundation/system_objects.h"
#include "script/expr_eval.h"
#include "script/scheduler.h"
#include "script/variables.h"

namespace qv {

ScriptSet gScripts;

namespace {

constexpr uint8_t kJumpCode = 43;
constexpr uint8_t kCallCode = 44;
constexpr uint32_t kResolvedJump = 0x10000000;
constexpr size_t kLabelNameBytes = 1024;
constexpr size_t kInitTextBytes = 4096;

// The label a constant label expression names, or -1 (not constant, or not a label).
int ResolveConstantLabel(const uint8_t* expr, uint32_t length) {
  gExprEval.variable_met = 0;
  char name[kLabelNameBytes];
  int64_t text_length = ExprEvalString(name, sizeof name, expr, length);
  if (gExprEval.variable_met) return -1;
  return FindLabel(gScripts.labels, std::string_view(name, static_cast<size_t>(text_length)));
}

// Labels given as constants are found once, when the script loads, so a running jump or call
// costs no lookup.
void ResolveLabels(DecodedScript* code) {
  RegisterExprOps(0);
  for (uint32_t i = 0; i < code->instruction_count; ++i) {
    uint8_t command = code->command_codes[i];
    if (command != kJumpCode && command != kCallCode) continue;
    uint32_t first = code->first_arg[i];
    for (uint32_t a = 0; a < code->arg_counts[i]; ++a) {
      ArgRecord& arg = code->args[first + a];
      if (command == kJumpCode && a > 0) break;
      if (command == kCallCode && arg.id != 0) continue;
      if (command == kCallCode) arg.evaluator_type = arg.assign_op = 0;
      int label = ResolveConstantLabel(code->expr_pool.data() + arg.expr_offset, arg.expr_length);
      if (label < 0) continue;
      // A call keeps the index in two bytes; a label beyond them is looked up by its text.
      if (command == kCallCode && label > 0xFFFF) continue;
      if (command == kJumpCode) {
        arg.expr_length = kResolvedJump + static_cast<uint32_t>(label);
      } else {
        arg.evaluator_type = static_cast<uint8_t>(label);
        arg.assign_op = static_cast<uint8_t>(label >> 8);
      }
    }
  }
  RegisterExprOps(1);
}

int Damaged(const char* file_name) {
  ReportErrorF(kErrFileUnreadable, true, {file_name});
  return -1;
}

}  // namespace

void ResetScriptSet() { gScripts = ScriptSet(); }

LoadedScript* ScriptAt(uint32_t script_number) {
  if (script_number >= gScripts.scripts.size()) return nullptr;
  LoadedScript* script = gScripts.scripts[script_number].get();
  return script && script->present ? script : nullptr;
}

int LoadScript(uint32_t script_number) {
  script_number &= 0xFFFF;
  if (script_number >= gScripts.scripts.size()) gScripts.scripts.resize(script_number + 1);
  std::unique_ptr<LoadedScript>& slot = gScripts.scripts[script_number];
  if (slot) return 1;
  slot = std::make_unique<LoadedScript>();

  std::string name = ScriptFileName(script_number);
  FileLocator locator;
  if (LocateResource(&locator, name, false) <= 0) return 0;
  if (ReadLocatedFile(&locator, name) != 0) return 0;
  if (DecodeScriptFile(std::move(locator.data), gDataKeys.script_key, name, &slot->code) != 0)
    return 0;

  DecodedScript& code = slot->code;
  slot->handlers.resize(code.instruction_count);
  for (uint32_t i = 0; i < code.instruction_count; ++i)
    slot->handlers[i] = CommandHandlerTable[code.command_codes[i]];
  ResolveLabels(&code);
  slot->present = true;
  InitScriptVariables(static_cast<int32_t>(script_number));
  return 1;
}

int InitScriptVariables(int32_t script) {
  const std::vector<uint8_t>& defs = gScripts.variable_defs;
  ByteReader in(defs.data(), defs.size(), 8);
  uint16_t count = in.U16();
  std::vector<char> text(kInitTextBytes);
  for (uint32_t r = 0; r < count; ++r) {
    uint8_t kind = in.U8();
    uint8_t attribute = in.U8();
    uint16_t owner = in.U16();
    uint16_t number = in.U16();
    uint8_t type = in.U8();
    uint8_t dimension_count = in.U8();
    uint32_t dimensions[kMaxDimensions] = {};
    if (dimension_count > kMaxDimensions) return Damaged(kVariableDefsFile);
    for (int d = 0; d < dimension_count; ++d) dimensions[d] = in.U32();
    if (in.failed) return Damaged(kVariableDefsFile);
    if (number >= gVariables.count) {
      ReportError(kErrBadVariableNumber, true);
      return -1;
    }
    bool apply = (script == -1 && (kind == 1 || kind == 3)) || (kind == 2 && owner == script);
    Variable* variable = FindVariable(number);
    if (apply) {
      variable->attribute = attribute;
      variable->type = type;
      variable->dimension_count = static_cast<int8_t>(dimension_count);
      for (int d = 0; d < kMaxDimensions; ++d) variable->dimensions[d] = dimensions[d];
    }
    int result = 0;
    if (type == kVarTypeInt) {
      int64_t value = static_cast<int64_t>(in.U64());
      if (apply && !in.failed) result = VarInitInt(variable, value);
    } else if (type == kVarTypeFloat) {
      double value = in.F64();
      if (apply && !in.failed) result = VarInitFloat(variable, value);
    } else if (type == kVarTypeString) {
      uint16_t length = in.U16();
      size_t at = in.pos;
      in.Skip(length);
      if (apply && !in.failed) {
        int64_t text_length = ExprEvalString(text.data(), text.size(), defs.data() + at, length);
        result = VarInitString(variable, text.data(), static_cast<size_t>(text_length));
      }
    }
    if (in.failed) return Damaged(kVariableDefsFile);
    if (result != 0) return -1;
  }
  return 0;
}

int LoadScriptData() {
  if (LoadErrorTexts() != 0) return -1;

  std::vector<uint8_t> image;
  if (LoadDataFile(kCommandDefsFile, &image) != 0 || ParseCommandDefs(image, &gScripts.defs) != 0)
    return -1;
  FillCommandHandlerTable();

  if (LoadDataFile(kVariableHeaderFile, &image) != 0 ||
      ParseVariableHeader(image, &gScripts.header) != 0 ||
      AllocVariableTable(gScripts.header.highest_variable) != 0)
    return -1;
  if (LoadDataFile(kScriptListFile, &image) != 0 || ParseScriptList(image, &gScripts.list) != 0)
    return -1;
  gScripts.scripts.clear();
  gScripts.scripts.resize(gScripts.list.names.size());
  if (LoadDataFile(kVariableDefsFile, &gScripts.variable_defs) != 0) return -1;
  if (InitScriptVariables(-1) != 0) return -1;

  // A missing label file ends the sequence without a message of its own.
  FileLocator locator;
  if (LocateResource(&locator, kLabelFile, false) <= 0 ||
      ReadLocatedFile(&locator, kLabelFile) != 0 ||
      ParseLabelTable(locator.data, &gScripts.labels) != 0)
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
  task->block_depth = label.block_depth;
  task->loop_depth = label.loop_depth;
  return 0;
}

}  // namespace qv
