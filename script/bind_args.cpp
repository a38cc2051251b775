#include "script/bind_args.h"

#include "foundation/engine_config.h"
#include "foundation/engine_state.h"
#include "script/arg_checks.h"
#include "script/command_codes.h"
#include "script/expr_compiled.h"
#include "script/expr_eval.h"
#include "script/scheduler.h"
#include "script/script_loader.h"

namespace qv {

BoundArgsState BoundArgs;

void ResetBoundArgs() { BoundArgs = BoundArgsState(); }

namespace {

constexpr size_t kArgTextBytes = 4096;

// The texts of a call or a return bound on their own path, kept between bindings so that their
// room is reused.
std::string gCallTexts[kCallValuesPerKind];

// Whether an argument id is one of the 16 values of a kind that start at first.
bool InCallRow(uint8_t id, uint8_t first) { return id >= first && id < first + kCallValuesPerKind; }

// Only the ids of the last binding can be set: clearing those clears them all, without a store
// over the whole table at every command.
void ClearBinding() {
  for (uint32_t p = 1; p <= BoundArgs.count && p <= kMaxArgs; ++p)
    if (BoundArgs.at[p].id < kMaxArgIds) BoundArgs.position_of_id[BoundArgs.at[p].id] = 0;
}

// A call's label that the loader resolved: the record's type and operator bytes hold its index.
bool IsResolvedLabel(bool call, const ArgRecord& record) {
  return call && record.id == kGosubLabel && (record.evaluator_type | record.assign_op);
}

int Bind(uint8_t code, bool call) {
  ClearBinding();
  ScriptTask* task = CurrentTask.task;
  LoadedScript* script = task ? task->script : nullptr;
  if (!script) return -1;
  const DecodedScript& code_of = script->code;
  uint32_t instruction = CurrentTask.instruction;
  uint32_t count = code_of.arg_counts[instruction];
  CurrentTask.arg_count = count;
  BoundArgs.count = count;
  const CommandDef* command =
      code < gScripts.defs.commands.size() ? &gScripts.defs.commands[code] : nullptr;
  const uint8_t* pool = code_of.expr_pool.data();

  for (uint32_t p = 1; p <= count; ++p) {
    const size_t record_index = code_of.first_arg[instruction] + p - 1;
    const ArgRecord& record = code_of.args[record_index];
    BoundArg& arg = BoundArgs.at[p];
    arg.id = record.id;
    arg.evaluator_type = record.evaluator_type;
    arg.assign_op = record.assign_op;
    arg.length = record.expr_length;
    arg.offset = record.expr_offset;
    BoundArgs.position_of_id[record.id] = static_cast<uint8_t>(p);

    // An argument the definitions do not describe is bound but neither evaluated nor checked.
    const ArgDef* def =
        command && record.id < command->args.size() ? &command->args[record.id] : nullptr;
    uint8_t value_kind = def ? def->value_kind : 255;
    const uint8_t* expr = pool + record.expr_offset;
    // Nothing of the previous instruction's binding stays in the record: a handler that reads
    // a field its argument's kind does not fill sees this instruction's expression or nothing.
    arg.raw = expr;
    arg.value = 0;
    arg.text.clear();
    if (value_kind == 0 || value_kind == 1) {
      if (value_kind == 0) {
        arg.value = ExprEvalIntCompiled(CompiledArg(script, record_index), record.evaluator_type,
                                        expr, record.expr_length);
      } else if (IsResolvedLabel(call, record)) {
        // A call's label found when the script loaded: its text, a constant evaluated then, is
        // not needed again. Only what evaluating it would leave of the last variable is kept.
        gExprEval.last.sigil_kind = 0;
        gExprEval.last.whole_variable = 0;
      } else if (call) {
        static char text[kArgTextBytes];
        int64_t length = ExprEvalStringCompiled(CompiledArg(script, record_index), text,
                                                kArgTextBytes, expr, record.expr_length);
        arg.text.assign(text, static_cast<size_t>(length));
      } else {
        // The length first: the text's place is only known once the evaluation has run (the
        // order in which a call's arguments are worked out is the compiler's choice).
        const char* text = "";
        const size_t length =
            ExprEvalStringViewCompiled(CompiledArg(script, record_index), record.evaluator_type,
                                       expr, record.expr_length, &text);
        arg.text.assign(text, length);
      }
      const ExprLastVariable& last = ExprGetLastVariable();
      arg.variable = last.number;
      arg.element = last.element;
      arg.whole_variable = last.whole_variable;
    }
    // An expression that failed has reported its error: the handler must not run on its value.
    if (StopRequested()) return -1;
    if (def && def->check_kind != 0 &&
        CheckArgumentValue(def->check_kind, arg.value, command->name.c_str(), def->name.c_str(),
                           gEngineConfig.client_width, gEngineConfig.client_height) != 0)
      return -1;
  }
  return 0;
}

// Whether every argument of this instruction is a call's or a return's integer or text value
// that the definitions give without a range check (or a call's label resolved at load). It
// depends only on the instruction's records and the definitions, both fixed until the
// definitions change.
bool CallValuesFit(uint8_t code, uint8_t first_int, uint8_t first_text, const ArgRecord* records,
                   uint32_t count) {
  const bool call = code == kCmdCodeGosub;
  if (code >= gScripts.defs.commands.size()) return false;
  const std::vector<ArgDef>& defs = gScripts.defs.commands[code].args;
  const size_t def_count = defs.size();
  for (uint32_t p = 0; p < count; ++p) {
    const ArgRecord& record = records[p];
    if (record.id >= def_count) return false;
    const ArgDef& def = defs[record.id];
    if (def.check_kind != 0) return false;
    const bool fits = IsResolvedLabel(call, record) || InCallRow(record.id, first_text)
                          ? def.value_kind == 1
                          : def.value_kind == 0 && InCallRow(record.id, first_int);
    if (!fits) return false;
  }
  return true;
}

}  // namespace

int BindCallValues(uint8_t code, uint8_t first_int, uint8_t first_text, CallValues* values) {
  LoadedScript* script = CurrentTask.task->script;
  const DecodedScript& code_of = script->code;
  const uint32_t instruction = CurrentTask.instruction;
  const uint32_t count = code_of.arg_counts[instruction];
  const ArgRecord* records = &code_of.args[code_of.first_arg[instruction]];
  const bool call = code == kCmdCodeGosub;
  // Every argument is looked at before any is evaluated, so that the binder, when it must run,
  // evaluates each one once. The answer is kept per instruction for the command it holds (the
  // value ids each command's handler passes are its own constants).
  bool fits;
  if (code_of.command_codes[instruction] == code) {
    std::vector<uint8_t>& known = script->call_values_fit;
    if (script->call_values_defs != gScripts.defs_serial ||
        known.size() != code_of.instruction_count) {
      known.assign(code_of.instruction_count, 0);
      script->call_values_defs = gScripts.defs_serial;
    }
    uint8_t& verdict = known[instruction];
    if (verdict == 0) verdict = CallValuesFit(code, first_int, first_text, records, count) ? 2 : 1;
    fits = verdict == 2;
  } else {
    fits = CallValuesFit(code, first_int, first_text, records, count);
  }
  if (!fits) return 0;
  ClearBinding();
  BoundArgs.count = 0;
  CurrentTask.arg_count = count;
  const size_t first = code_of.first_arg[instruction];
  const CompiledExpr* compiled_forms =
      first + count <= script->compiled_args.size() ? script->compiled_args.data() + first : nullptr;
  const uint8_t* pool = code_of.expr_pool.data();
  for (uint32_t p = 0; p < count; ++p) {
    const ArgRecord& record = records[p];
    const CompiledExpr* compiled = compiled_forms ? compiled_forms + p : nullptr;
    const uint8_t* expr = pool + record.expr_offset;
    // Every record was found to be one of the three kinds: the rows are told apart by their ids
    // alone, the commonest first, and what is in neither row is the resolved label.
    const unsigned int_k = static_cast<unsigned>(record.id - first_int);
    const unsigned text_k = static_cast<unsigned>(record.id - first_text);
    if (int_k < kCallValuesPerKind) {
      values->ints[int_k] =
          ExprEvalIntCompiled(compiled, record.evaluator_type, expr, record.expr_length);
      values->int_given |= static_cast<uint16_t>(1u << int_k);
    } else if (text_k < kCallValuesPerKind) {
      // As the binder reads them: a call's texts always in integer arithmetic, cut to its room.
      static_assert(kArgTextBytes == kExprStringBytes, "a call's text taken where it is made");
      const unsigned k = text_k;
      const char* text = "";
      const size_t length =
          call ? ExprEvalStringWholeCompiled(compiled, expr, record.expr_length, &text)
               : ExprEvalStringViewCompiled(compiled, record.evaluator_type, expr,
                                            record.expr_length, &text);
      // The evaluation of a later argument may write over where this one's text lies (the
      // evaluator's buffers): it is kept aside then, and the last one is read where it is.
      if (p + 1 < count) {
        gCallTexts[k].assign(text, length);
        text = gCallTexts[k].data();
      }
      values->texts[k] = text;
      values->text_lengths[k] = length;
      values->text_given |= static_cast<uint16_t>(1u << k);
    } else {
      values->label = record.evaluator_type | (record.assign_op << 8);
      // What evaluating its constant text would leave of the last variable.
      gExprEval.last.sigil_kind = 0;
      gExprEval.last.whole_variable = 0;
    }
    if (StopRequested()) return -1;
  }
  return 1;
}

int BindCommandArgs(uint8_t code) { return Bind(code, false); }

int BindCallArgs(uint8_t code) { return Bind(code, true); }

}  // namespace qv
