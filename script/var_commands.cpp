#include "script/var_commands.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/engine_state.h"
#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/key_counters.h"
#include "foundation/sjis_text.h"
#include "foundation/system_objects.h"
#include "foundation/window.h"
#include "script/assign_ops.h"
#include "script/bind_args.h"
#include "script/command_codes.h"
#include "script/expr_eval.h"
#include "script/scheduler.h"
#include "script/script_loader.h"
#include "script/system_vars.h"
#include "script/variables.h"

namespace qv {

namespace {

constexpr size_t kTextBytes = 4096;
constexpr uint32_t kSysVarIntParam = 53;
constexpr uint32_t kSysVarFloatParam = 54;
constexpr uint32_t kSysVarLayerFolder = 128;
constexpr uint32_t kSysVarMenuFolder = 131;

struct Operand {
  uint8_t type;
  const uint8_t* expr;
  uint32_t length;
  const CompiledExpr* compiled = nullptr;
};

int64_t IntOf(const Operand& o) {
  return ExprEvalIntCompiled(o.compiled, o.type, o.expr, o.length);
}
double FloatOf(const Operand& o) { return ExprEvalFloatOfType(o.type, o.expr, o.length); }
double DoubleOf(const Operand& o) { return ExprEvalDoubleOfType(o.type, o.expr, o.length); }
// The value as a text where the evaluator left it: NUL-terminated, valid until the next evaluation.
std::string_view TextOf(const Operand& o) {
  const char* text;
  const size_t length = ExprEvalStringViewCompiled(o.compiled, o.type, o.expr, o.length, &text);
  return {text, length};
}

CallFrame* RunningCallFrame() {
  ScriptTask* task = CurrentTask.task;
  if (!task || task->call_depth < 0) return nullptr;
  return task->call_frames[task->call_depth];
}

// The variable a reference code names, when it holds the wanted type.
Variable* Dereferenced(int64_t code, uint8_t type, int64_t* element) {
  uint32_t number = static_cast<uint32_t>(static_cast<uint64_t>(code) >> 32);
  *element = static_cast<uint32_t>(code);
  Variable* variable = FindVariable(number);
  if (!variable || variable->type != type) {
    ReportScriptErrorF(kErrDerefType, true, {});
    return nullptr;
  }
  return variable;
}

int AssignScriptVariable(uint32_t n, int64_t e, bool whole, uint8_t op, const Operand& value) {
  Variable* variable = FindVariable(n);
  uint8_t type = variable ? variable->type : 0;
  if (whole) {
    switch (type) {
      case kVarTypeInt:
        return VarInitInt(variable, IntOf(value));
      case kVarTypeFloat:
        return VarInitFloat(variable, DoubleOf(value));
      case kVarTypeString: {
        const std::string_view text = TextOf(value);
        return VarInitString(variable, text.data(), text.size());
      }
    }
    ReportScriptErrorF(kErrWrongVariableType, true, {});
    return -1;
  }
  switch (type) {
    case kVarTypeInt:
      AssignOpTable[op](n, e, IntOf(value), 0.0);
      return 0;
    case kVarTypeFloat:
      AssignOpTable[kAssignFloatOps + op](n, e, 0, FloatOf(value));
      return 0;
    case kVarTypeString: {
      if (op > kAssignAdd) break;
      const std::string_view text = TextOf(value);
      // A joined text is cut as the evaluator cuts every text, so that it still loads.
      if (op == kAssignAdd)
        return VarAppendStringBytes(n, e, text.data(), text.size(), kTextBytes - 1);
      return VarSetStringBytes(n, e, text.data(), text.size());
    }
  }
  ReportScriptErrorF(kErrWrongVariableType, true, {});
  return -1;
}

// The key counters and press counts, the window procedure's event values and the number of dropped
// names. False for any other number.
bool AssignInputVariable(uint32_t n, int64_t e, int64_t v) {
  int64_t code = 0;
  bool press_count = false;
  if (SysVarKeyTarget(n, e, &code, &press_count)) {
    if (press_count)
      SetKeyPressCount(code, v);
    else
      SetKeyStateCounter(code, v);
    return true;
  }
  const uint8_t low_byte = static_cast<uint8_t>(v);
  switch (n) {
    case 15: {
      // The count says how many of the held names are read: a larger one would read names that
      // were never dropped, so it is refused (a script clears the list with 0).
      std::lock_guard<std::mutex> guard(EngineLock);
      if (v >= 0 && static_cast<uint64_t>(v) <= DroppedFiles.names.size())
        DroppedFiles.count = static_cast<uint32_t>(v);
      return true;
    }
    case 117:
      gWindowEvents.maximize_request = low_byte;
      return true;
    case 118:
      gWindowEvents.minimize_request = low_byte;
      return true;
    case 119:
      gWindowEvents.close_request = low_byte;
      return true;
    case 120:
      gWindowEvents.title_double_click = low_byte;
      return true;
    case 132:
      gWindowEvents.menu_command_id = v;
      return true;
    case 145:
      gWindowEvents.last_key_down = static_cast<int32_t>(v);
      return true;
    case 146:
      gWindowEvents.last_mouse_button = static_cast<int32_t>(v);
      return true;
  }
  return false;
}

int AssignSystemVariable(uint32_t n, int64_t e, uint8_t op, uint8_t target_type,
                         const Operand& value) {
  if (target_type == kVarTypeInt) {
    int64_t v = IntOf(value);
    if (n == kSysVarDerefInt) {
      int64_t element = 0;
      if (!Dereferenced(e, kVarTypeInt, &element)) return -1;
      AssignOpTable[op](static_cast<uint32_t>(static_cast<uint64_t>(e) >> 32), element, v, 0.0);
      return 0;
    }
    if (n == kSysVarIntParam) {
      CallFrame* frame = RunningCallFrame();
      if (frame && e >= 1 && e <= frame->int_param_count && e < kTaskParameters)
        frame->int_params[e] = CombineInt(op, frame->int_params[e], v);
      return 0;
    }
    if (AssignInputVariable(n, e, v)) return 0;
    ReportScriptErrorF(kErrNotWritable, true, {});
    return -1;
  }
  if (target_type == kVarTypeFloat) {
    double v = DoubleOf(value);
    if (n == kSysVarDerefFloat) {
      int64_t element = 0;
      if (!Dereferenced(e, kVarTypeFloat, &element)) return -1;
      VarSetFloatElement(static_cast<uint32_t>(static_cast<uint64_t>(e) >> 32), element, v);
    } else if (n == kSysVarFloatParam) {
      CallFrame* frame = RunningCallFrame();
      if (frame && e >= 1 && e <= frame->double_param_count && e < kTaskParameters &&
          op <= kAssignDivide)
        frame->double_params[e] = CombineFloat(op, frame->double_params[e], v);
    }
    return 0;
  }
  const std::string_view text = TextOf(value);
  switch (n) {
    case kSysVarLayerFolder:
      gObjects.layers.current_folder = text;
      return 0;
    case kSysVarMenuFolder:
      gObjects.menus.current_folder = text;
      return 0;
    case kSysVarDerefString: {
      int64_t element = 0;
      if (!Dereferenced(e, kVarTypeString, &element)) return -1;
      return VarSetStringBytes(static_cast<uint32_t>(static_cast<uint64_t>(e) >> 32), element,
                               text.data(), text.size());
    }
  }
  if (SysVarStringSetter setter = SysVarSetterOf(n)) return setter(text.data(), text.size());
  ReportScriptErrorF(kErrNotWritable, true, {});
  return -1;
}

}  // namespace

namespace {

uint8_t AssignOperatorOf(const ArgRecord& target) {
  return target.assign_op < kAssignOperators ? target.assign_op : static_cast<uint8_t>(kAssignSet);
}

// Every assignment the compact step does not take: the target is named (or evaluated), then the
// value is evaluated as its target's kind wants and stored.
[[gnu::noinline]] int8_t LetGeneral() {
  ScriptTask* task = CurrentTask.task;
  const DecodedScript& code = task->script->code;
  uint32_t i = CurrentTask.instruction;
  if (code.arg_counts[i] < 2) {
    ReportErrorF(kErrFileUnreadable, true, {ScriptFileName(task->script_number).c_str()});
    return -1;
  }
  const uint32_t first = code.first_arg[i];
  const ArgRecord& target_record = code.args[first];
  const ArgRecord& value_record = code.args[first + 1];
  const uint8_t* pool = code.expr_pool.data();
  // The compact forms of both records, found with one check (none: both are walked).
  const CompiledExpr* compiled = CompiledArg(task->script, first + 1);
  Operand target{target_record.evaluator_type, pool + target_record.expr_offset,
                 target_record.expr_length, compiled ? compiled - 1 : nullptr};
  Operand value{value_record.evaluator_type, pool + value_record.expr_offset,
                value_record.expr_length, compiled};
  const uint8_t op = AssignOperatorOf(target_record);

  if (!ExprNameCompiledVariable(target.compiled, target.type)) IntOf(target);
  ExprLastVariable last = ExprGetLastVariable();
  if (StopRequested()) return -1;
  int result =
      last.number >= kFirstScriptVariable
          ? AssignScriptVariable(last.number, last.element, last.whole_variable != 0, op, value)
      : last.whole_variable
          ? 0
          : AssignSystemVariable(last.number, last.element, op,
                                 FindVariable(last.number) ? FindVariable(last.number)->type : 0,
                                 value);
  return result != 0 || StopRequested() ? -1 : 0;
}

// Whether a target's compact form names a text variable or an element of one: only those can be
// stored by the text step, and only the others by the integer step.
bool NamesText(const CompiledExpr& target) {
  const Variable* v = FindVariable(target.steps[0].variable);
  return v && v->type == kVarTypeString;
}

}  // namespace

int8_t CmdLet() {
  // Integer targets with integer values in compact form, the assignments loops are made of, in
  // one step, and text targets named in compact form likewise; anything else, and whatever those
  // steps give way on, takes the general path.
  const LoadedScript* script = CurrentTask.task->script;
  const DecodedScript& code = script->code;
  const uint32_t i = CurrentTask.instruction;
  if (code.arg_counts[i] >= 2) {
    const uint32_t first = code.first_arg[i];
    const CompiledExpr* value = CompiledArg(script, first + 1);
    const ArgRecord* records = &code.args[first];
    const uint8_t op = AssignOperatorOf(records[0]);
    if (value && NamesText(value[-1])) {
      int stored = 0;
      if (ExprAssignCompiledText(value - 1, records[0].evaluator_type, value,
                                 records[1].evaluator_type, op,
                                 code.expr_pool.data() + records[1].expr_offset,
                                 records[1].expr_length, kTextBytes - 1, &stored))
        return stored != 0 || StopRequested() ? -1 : 0;
    } else if (value && ExprAssignCompiledInt(value - 1, records[0].evaluator_type, value,
                                              records[1].evaluator_type, op)) {
      return StopRequested() ? -1 : 0;
    }
  }
  return LetGeneral();
}

int8_t CmdLetPlain() {
  ScriptTask* task = CurrentTask.task;
  const LoadedScript* script = task->script;
  const DecodedScript& code = script->code;
  for (;;) {
    const uint32_t first = code.first_arg[CurrentTask.instruction];
    const ArgRecord* records = &code.args[first];
    const CompiledExpr* target = &script->compiled_args[first];
    // Whatever the plain step gives way on (a text target among them) goes where any assignment
    // goes, so the text step still takes what it can.
    if (!ExprAssignPlainInt(target[0], target[1], records[1].evaluator_type,
                            AssignOperatorOf(records[0])))
      return CmdLet();
    // Assignments of this kind that follow run in the same step (never once the run stops).
    const uint32_t next = task->next_instruction;
    if (next >= code.instruction_count || script->handlers[next] != CmdLetPlain ||
        !StepOnTo(task, next, code.instruction_count))
      return StopRequested() ? -1 : 0;
  }
}

CmdHandler LetHandlerFor(const LoadedScript& script, uint32_t instruction) {
  const CmdHandler own = script.handlers[instruction];
  const DecodedScript& code = script.code;
  if (own != CmdLet || code.arg_counts[instruction] < 2) return own;
  const uint32_t first = code.first_arg[instruction];
  const CompiledExpr* target = CompiledArg(&script, first);
  return target && IsPlainIntAssignment(target[0], target[1], code.args[first + 1].evaluator_type)
             ? CmdLetPlain
             : own;
}

namespace {

int8_t DeclareVariable(uint8_t code, uint8_t type) {
  if (BindCommandArgs(code) != 0) return -1;
  const BoundArg* target = ArgById(kVarDeclareVariable);
  const BoundArg* value = ArgById(kVarDeclareValue);
  if (!target || !value) {
    ReportScriptErrorF(kErrFileUnreadable, true,
                       {ScriptFileName(CurrentTask.task->script_number).c_str()});
    return -1;
  }
  ExprSetDeclaring(true);
  ExprEvalIntOfType(static_cast<uint8_t>(target->evaluator_type), target->raw, target->length);
  ExprSetDeclaring(false);
  if (StopRequested()) return -1;
  const ExprLastVariable last = ExprGetLastVariable();
  Variable* variable = FindVariable(last.number);
  if (!variable || last.number < kFirstScriptVariable) {
    ReportScriptErrorF(kErrWrongVariableType, true, {});
    return -1;
  }
  // The sizes are checked by the fill below, which leaves the old storage when they fail; the
  // header takes them only when that succeeds.
  Variable saved = *variable;
  variable->dimension_count = static_cast<int8_t>(gExprEval.index_count);
  for (int d = 0; d < kMaxDimensions; ++d)
    variable->dimensions[d] =
        d < gExprEval.index_count ? static_cast<uint32_t>(gExprEval.indices[d]) : 0;
  const Operand v{static_cast<uint8_t>(value->evaluator_type), value->raw, value->length};
  int result = -1;
  if (type == kVarTypeInt) {
    result = VarInitInt(variable, IntOf(v));
  } else if (type == kVarTypeFloat) {
    const double initial = DoubleOf(v);
    result = StopRequested() ? -1 : VarInitFloat(variable, initial);
  } else {
    const std::string_view text = TextOf(v);
    result = StopRequested() ? -1 : VarInitString(variable, text.data(), text.size());
  }
  if (result != 0) {
    variable->dimension_count = saved.dimension_count;
    std::copy(std::begin(saved.dimensions), std::end(saved.dimensions), variable->dimensions);
    return -1;
  }
  return StopRequested() ? -1 : 0;
}

}  // namespace

int8_t CmdVarDeclareInt() { return DeclareVariable(kCmdCodeVarDeclareInt, kVarTypeInt); }
int8_t CmdVarDeclareFloat() { return DeclareVariable(kCmdCodeVarDeclareFloat, kVarTypeFloat); }
int8_t CmdVarDeclareString() { return DeclareVariable(kCmdCodeVarDeclareString, kVarTypeString); }

int8_t CmdLabelExists() {
  if (BindCommandArgs(kCmdCodeLabelExists) != 0) return -1;
  const BoundArg* name = ArgById(kLabelExistsName);
  const BoundArg* out = ArgById(kLabelExistsOutput);
  if (!ArgById(kLabelExistsTest) || !out) return 0;
  const bool found = FindLabel(gScripts.labels, name ? name->text : std::string()) >= 0;
  const Variable* variable = FindVariable(out->variable);
  const uint8_t type = variable ? variable->type : 0;
  if (type == kVarTypeString) {
    ReportScriptErrorF(kErrWrongVariableType, true, {});
    return -1;
  }
  // An element outside the variable is left as it is (the setters refuse it silently).
  if (type == kVarTypeFloat)
    VarSetFloatElement(out->variable, out->element, found ? 1.0 : 0.0);
  else
    VarSetIntElement(out->variable, out->element, found ? 1 : 0);
  return StopRequested() ? -1 : 0;
}

}  // namespace qv
