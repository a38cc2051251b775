// The compact form of integer expressions: decoding at load, and the run on registers that stands
// in for the record walk when every operand turns out to be what it was taken for.
#include "script/expr_compiled.h"

#include <algorithm>
#include <cstring>

#include "foundation/engine_state.h"
#include "foundation/sjis_text.h"
#include "script/assign_ops.h"
#include "script/call_frame_values.h"
#include "script/expr_eval_internal.h"
#include "script/expr_int_ops.h"
#include "script/script_data.h"
#include "script/system_vars.h"
#include "script/variables.h"

namespace qv {

namespace {

ExprEvalState& S = gExprEval;

template <typename T>
bool ReadLiteral(const uint8_t* payload, size_t payload_length, int64_t* value) {
  if (payload_length < sizeof(T)) return false;
  T literal;
  std::memcpy(&literal, payload, sizeof(T));
  *value = static_cast<int64_t>(literal);
  return true;
}

// One record as a step; false when it has no compact form. depth is the stack depth it leaves.
bool CompileStep(uint8_t opcode, const uint8_t* payload, size_t payload_length,
                 CompiledExprStep* step, int* depth) {
  *step = CompiledExprStep{opcode, 0, 0, 0};
  static_assert(sizeof(CompiledExprStep) == 16, "four steps to a cache line");
  switch (opcode) {
    case kExprInt8:
      ++*depth;
      return ReadLiteral<int8_t>(payload, payload_length, &step->value);
    case kExprInt16:
      ++*depth;
      return ReadLiteral<int16_t>(payload, payload_length, &step->value);
    case kExprInt32:
      ++*depth;
      return ReadLiteral<int32_t>(payload, payload_length, &step->value);
    case kExprInt64:
      ++*depth;
      return ReadLiteral<int64_t>(payload, payload_length, &step->value);
    case kExprVariable:
      if (payload_length < kExprVariablePayload || ExprSigilKind(payload[0]) != 0) return false;
      step->variable = static_cast<uint32_t>(payload[1] | (payload[2] << 8));
      ++*depth;
      // System variables are computed when read: they keep the record walk.
      return step->variable >= kFirstScriptVariable;
    case kExprNegate:
      return *depth >= 1;
    default: {
      int64_t unused;
      if (*depth < 2 || !expr::IntegerOperator(opcode, 0, 0, &unused)) return false;
      --*depth;
      return true;
    }
  }
}

// The records of an expression, one at a time.
struct RecordReader {
  const uint8_t* expr;
  size_t length;
  size_t pos = 0;

  // The next record, or false when none is whole.
  bool Next(uint8_t* opcode, const uint8_t** payload, size_t* payload_length) {
    if (length - pos < kExprRecordHeaderBytes) return false;
    *payload_length = expr[pos + 1] | (expr[pos + 2] << 8);
    if (*payload_length > length - pos - kExprRecordHeaderBytes) return false;
    *opcode = expr[pos];
    *payload = expr + pos + kExprRecordHeaderBytes;
    pos += kExprRecordHeaderBytes + *payload_length;
    return true;
  }
};

// One record of an expression being compiled.
struct Record {
  uint8_t opcode;
  const uint8_t* payload;
  size_t length;
};

// The next record, when there is room for its step and the record is whole.
bool NextStep(RecordReader* records, int count, Record* record) {
  return count < kCompiledExprSteps &&
         records->Next(&record->opcode, &record->payload, &record->length);
}

// An element with one index, from its three records (the opening 'V', a literal or a plain script
// variable, ')') as one step. False when the records are anything else.
bool CompileElement(const uint8_t* payload, size_t payload_length, RecordReader* records,
                    CompiledExprStep* step, int* depth) {
  if (payload_length < kExprVariablePayload || ExprSigilKind(payload[0]) != 0) return false;
  const auto number = static_cast<uint32_t>(payload[1] | (payload[2] << 8));
  if (IsDereferenceVariable(number)) return false;
  uint8_t opcode;
  const uint8_t* index_payload;
  size_t index_length;
  int index_depth = 0;
  if (!records->Next(&opcode, &index_payload, &index_length) || opcode == kExprNegate ||
      !CompileStep(opcode, index_payload, index_length, step, &index_depth) || index_depth != 1)
    return false;
  const uint8_t* close_payload;
  size_t close_length;
  if (!records->Next(&opcode, &close_payload, &close_length) || opcode != kExprCloseSubscript)
    return false;
  step->index_variable = static_cast<uint16_t>(step->opcode == kExprVariable ? step->variable : 0);
  step->opcode = kExprCloseSubscript;
  step->variable = number;
  ++*depth;
  return true;
}

bool IsOperand(uint8_t opcode) {
  switch (opcode) {
    case kExprInt8:
    case kExprInt16:
    case kExprInt32:
    case kExprInt64:
    case kExprVariable:
    case kExprCloseSubscript:
      return true;
    default:
      return false;
  }
}

// An operator step that takes two values (the compact form holds no other kind but negation).
bool IsBinaryStep(uint8_t opcode) {
  return !IsOperand(opcode) && opcode != kExprNegate && opcode != kExprVariableRef;
}

// Whether the compact form may stand in for the record walk at all: not while a declaration reads
// names only, nor while the variable opcodes are switched off.
bool CompactAllowed() { return !S.declaring && ExprOpTable[kExprVariable] == expr::ExprOpVariable; }

// A declared integer variable's element 0 as the walk reads it; false for anything else.
[[gnu::always_inline]] inline bool ReadIntVariable(uint32_t number, int64_t* value) {
  const Variable* v = FindVariable(number);
  if (!v || v->type != kVarTypeInt) return false;
  *value = v->ints && v->element_count > 0 ? v->ints[0] : 0;
  return true;
}

// The element an element step names, when its index checks: false where the walk would report
// an error or take another path. *index is the index it was given.
[[gnu::always_inline]] inline bool ElementAt(uint32_t number, const int64_t* index,
                                             const Variable** variable, int64_t* element) {
  const Variable* v = *variable = FindVariable(number);
  if (!v) return false;
  if (v->dimension_count != 1) return VarElementIndexValid(number, v, index, 1, element);
  // One dimension, the common case: the index is the element.
  *element = *index;
  return *index >= 0 && *index < static_cast<int64_t>(v->dimensions[0]) &&
         (number < kFirstScriptVariable || *index < v->element_count);
}

[[gnu::always_inline]] inline bool ElementOf(const CompiledExprStep& step,
                                             const Variable** variable, int64_t* index,
                                             int64_t* element) {
  *index = step.value;
  if (step.index_variable != 0 && !ReadIntVariable(step.index_variable, index)) return false;
  return ElementAt(step.variable, index, variable, element);
}

// A checked element of an integer script variable: its value.
[[gnu::always_inline]] inline int64_t ScriptElement(const Variable* v, int64_t element) {
  return v->ints && element < v->element_count ? v->ints[element] : 0;
}

// A checked element of an integer system variable, through its getter or, for the call frame's
// integers while their getter is installed, read where that getter reads it.
[[gnu::always_inline]] inline int64_t SystemElement(uint32_t number, int64_t element) {
  if (IsCallFrameIntNumber(number) && CallFrameIntsInstalled())
    return CallFrameIntValue(number, element);
  return SysVarGetInt(number, element);
}

// A subscript of one index, as the walk leaves it: that index, the others 0.
void LeaveIndex(int64_t index) {
  // Stores the compiler writes out: a string instruction's start-up would cost more than they do.
  static_assert(kExprMaxIndices == 8, "every index written below");
  int64_t* indices = S.indices.data();
  indices[0] = index;
  if (!S.indices_tail_clear) {
    indices[1] = indices[2] = indices[3] = indices[4] = indices[5] = indices[6] = indices[7] = 0;
    S.indices_tail_clear = 1;
  }
  S.index_count = 1;
  S.int_run_left = 0;
}

// What the walk leaves of the operands it read: the last variable, and the indices of the last
// element.
struct ReadState {
  const CompiledExprStep* last_variable = nullptr;
  int64_t last_element = 0;
  const CompiledExprStep* last_subscript = nullptr;
  int64_t last_index = 0;
};

// Every operand checked before any is read, so that a system variable's getter runs once, as in
// the walk, or not at all when the walk must run instead. elements[k] receives step k's element.
bool CheckOperands(const CompiledExpr& c, int64_t* elements, ReadState* state) {
  for (int k = 0; k < c.step_count; ++k) {
    const CompiledExprStep& step = c.steps[k];
    int64_t unused;
    if (step.opcode == kExprVariable) {
      if (!ReadIntVariable(step.variable, &unused)) return false;
      state->last_variable = &step;
      state->last_element = 0;
    } else if (step.opcode == kExprCloseSubscript) {
      const Variable* v;
      if (!ElementOf(step, &v, &state->last_index, &elements[k]) || v->type != kVarTypeInt)
        return false;
      state->last_variable = state->last_subscript = &step;
      state->last_element = elements[k];
    }
  }
  return true;
}

// A checked operand's value.
[[gnu::always_inline]] inline int64_t ReadOperand(const CompiledExprStep& step, int64_t element) {
  int64_t value = step.value;
  if (step.opcode == kExprVariable) {
    ReadIntVariable(step.variable, &value);
  } else if (step.opcode == kExprCloseSubscript) {
    if (step.variable < kFirstScriptVariable) return SystemElement(step.variable, element);
    value = ScriptElement(FindVariable(step.variable), element);
  }
  return value;
}

// A literal or plain variable's value, read and checked at once (no getter runs for either);
// last_variable follows the variables read.
[[gnu::always_inline]] inline bool ReadPlainOperand(const CompiledExprStep& step, int64_t* value,
                                                    const CompiledExprStep** last_variable) {
  if (step.opcode != kExprVariable) {
    *value = step.value;
    return true;
  }
  *last_variable = &step;
  return ReadIntVariable(step.variable, value);
}

// The step of the third operand of kChain (`a op b op c`) or kNested (`a op (b op c)`).
[[gnu::always_inline]] inline int ThirdOperand(const CompiledExpr& c) {
  return c.shape == CompiledExprShape::kChain ? 3 : 2;
}

// kChain's or kNested's operands combined as their two operators take them.
[[gnu::always_inline]] inline int64_t CombineThree(const CompiledExpr& c, int64_t a, int64_t b,
                                                   int64_t third) {
  int64_t result;
  if (c.shape == CompiledExprShape::kChain) {
    expr::IntegerOperator(c.steps[2].opcode, a, b, &a);
    expr::IntegerOperator(c.steps[4].opcode, a, third, &result);
  } else {
    expr::IntegerOperator(c.steps[3].opcode, b, third, &b);
    expr::IntegerOperator(c.steps[4].opcode, a, b, &result);
  }
  return result;
}

// Runs the steps on registers, each operand read by `read`: false when one is not what it was
// taken for.
template <typename ReadFn>
[[gnu::always_inline]] inline bool RunShape(const CompiledExpr& c, ReadFn read, int64_t* result) {
  switch (c.shape) {
    case CompiledExprShape::kOperand:
      return read(0, result);
    case CompiledExprShape::kBinary: {
      int64_t a, b;
      if (!read(0, &a) || !read(1, &b)) return false;
      expr::IntegerOperator(c.steps[2].opcode, a, b, result);
      return true;
    }
    case CompiledExprShape::kChain:
    case CompiledExprShape::kNested: {
      int64_t a, b, third;
      if (!read(0, &a) || !read(1, &b) || !read(ThirdOperand(c), &third)) return false;
      *result = CombineThree(c, a, b, third);
      return true;
    }
    default:
      break;
  }
  int64_t registers[kCompiledExprSteps];
  int depth = 0;
  for (int k = 0; k < c.step_count; ++k) {
    const CompiledExprStep& step = c.steps[k];
    if (IsOperand(step.opcode)) {
      if (!read(k, &registers[depth++])) return false;
    } else if (step.opcode == kExprNegate) {
      registers[depth - 1] = expr::WrapSub(0, registers[depth - 1]);
    } else {
      --depth;
      expr::IntegerOperator(step.opcode, registers[depth - 1], registers[depth],
                            &registers[depth - 1]);
    }
  }
  *result = registers[0];
  return true;
}

// Leaves the state as the record walk in integer arithmetic would, with its result.
[[gnu::always_inline]] inline void FinishRun(const CompiledExpr& c, int64_t result,
                                             const CompiledExprStep* last_variable,
                                             int64_t last_element) {
  // What every run leaves alike is written only when something else may have changed it since.
  if (!S.int_run_left) {
    expr::BeginEvaluation(kExprModeInt, nullptr, 0);
    expr::ResetRunState();
    S.depth = 1;
    S.payload = nullptr;
    S.payload_length = 0;
    S.int_run_left = 1;
  }
  if (last_variable) {
    S.last.number = last_variable->variable;
    S.last.element = last_element;
  }
  S.opcode = c.last_opcode;
  expr::SetInt(&S.stack[0], result);
}

// Literals and plain variables only: each read once, the first that is not a declared integer
// giving way to the walk.
// named: the variable an assignment's target named just before, which stays the last one unless
// the value reads one.
bool RunPlain(const CompiledExpr& c, const CompiledExprStep* named = nullptr) {
  int64_t result = 0;
  const CompiledExprStep* last_variable = named;
  const auto read = [&](int k, int64_t* value) {
    return ReadPlainOperand(c.steps[k], value, &last_variable);
  };
  if (!RunShape(c, read, &result)) return false;
  FinishRun(c, result, last_variable, 0);
  return true;
}

// RunPlain with the two commonest shapes written out, which the general form's register loop
// would otherwise weigh down.
[[gnu::always_inline]] inline bool RunPlainShort(const CompiledExpr& c,
                                                 const CompiledExprStep* named = nullptr) {
  int64_t result = 0;
  const CompiledExprStep* last_variable = named;
  if (c.shape == CompiledExprShape::kOperand) {
    if (!ReadPlainOperand(c.steps[0], &result, &last_variable)) return false;
  } else if (c.shape == CompiledExprShape::kBinary) {
    int64_t a, b;
    if (!ReadPlainOperand(c.steps[0], &a, &last_variable) ||
        !ReadPlainOperand(c.steps[1], &b, &last_variable))
      return false;
    expr::IntegerOperator(c.steps[2].opcode, a, b, &result);
  } else if (c.shape == CompiledExprShape::kChain) {
    int64_t a, b, third;
    if (!ReadPlainOperand(c.steps[0], &a, &last_variable) ||
        !ReadPlainOperand(c.steps[1], &b, &last_variable) ||
        !ReadPlainOperand(c.steps[3], &third, &last_variable))
      return false;
    result = CombineThree(c, a, b, third);
  } else {
    return RunPlain(c, named);  // its register loop, or kNested
  }
  FinishRun(c, result, last_variable, 0);
  return true;
}

// With an element whose index is worked out, or with the call frame's integers for the only system
// elements while their getter is installed: no getter runs, so each operand is checked as it is
// read, in the walk's order, and a check that fails leaves nothing changed.
[[gnu::noinline]] bool RunInOnePass(const CompiledExpr& c) {
  int64_t registers[kCompiledExprSteps];
  registers[0] = 0;  // a form always has steps; the compiler cannot know it
  int depth = 0;
  const CompiledExprStep* last_variable = nullptr;
  int64_t last_element = 0;
  bool subscript = false;
  int64_t last_index = 0;
  for (int k = 0; k < c.step_count; ++k) {
    const CompiledExprStep& step = c.steps[k];
    const Variable* v = nullptr;
    int64_t element = 0;
    switch (step.opcode) {
      case kExprVariable:
        if (!ReadIntVariable(step.variable, &registers[depth++])) return false;
        last_variable = &step;
        last_element = 0;
        continue;
      case kExprCloseSubscript:
        if (!ElementOf(step, &v, &last_index, &element)) return false;
        ++depth;
        break;
      case kExprVariableRef:
        last_index = registers[depth - 1];
        if (!ElementAt(step.variable, &last_index, &v, &element)) return false;
        break;
      case kExprNegate:
        registers[depth - 1] = expr::WrapSub(0, registers[depth - 1]);
        continue;
      default:
        if (IsOperand(step.opcode)) {
          registers[depth++] = step.value;
        } else {
          --depth;
          expr::IntegerOperator(step.opcode, registers[depth - 1], registers[depth],
                                &registers[depth - 1]);
        }
        continue;
    }
    // An element: its value in place of its index.
    if (v->type != kVarTypeInt) return false;
    registers[depth - 1] = step.variable < kFirstScriptVariable
                               ? CallFrameIntValue(step.variable, element)
                               : ScriptElement(v, element);
    last_variable = &step;
    last_element = element;
    subscript = true;
  }
  FinishRun(c, registers[0], last_variable, last_element);
  if (subscript) LeaveIndex(last_index);
  return true;
}

// One operand read and checked at once, as RunInOnePass reads it: false when it is not what it was
// taken for; read receives what the walk leaves of it.
[[gnu::always_inline]] inline bool ReadInOnePass(const CompiledExprStep& step, int64_t* value,
                                                 ReadState* read) {
  if (step.opcode == kExprVariable) {
    if (!ReadIntVariable(step.variable, value)) return false;
    read->last_variable = &step;
    read->last_element = 0;
    return true;
  }
  if (step.opcode != kExprCloseSubscript) {
    *value = step.value;
    return true;
  }
  const Variable* v = nullptr;
  int64_t element = 0;
  if (!ElementOf(step, &v, &read->last_index, &element) || v->type != kVarTypeInt) return false;
  *value = step.variable < kFirstScriptVariable ? CallFrameIntValue(step.variable, element)
                                                : ScriptElement(v, element);
  read->last_variable = read->last_subscript = &step;
  read->last_element = element;
  return true;
}

// Two operands and their operator, with the call frame's integers read in one pass: a parameter
// or a return value worked into another number.
[[gnu::noinline]] bool RunBinaryInOnePass(const CompiledExpr& c) {
  ReadState read;
  int64_t a = 0, b = 0, result = 0;
  if (!ReadInOnePass(c.steps[0], &a, &read) || !ReadInOnePass(c.steps[1], &b, &read))
    return false;
  expr::IntegerOperator(c.steps[2].opcode, a, b, &result);
  FinishRun(c, result, read.last_variable, read.last_element);
  if (read.last_subscript) LeaveIndex(read.last_index);
  return true;
}

// Three operands and two operators (kChain or kNested) likewise: `a + b * 2` of parameters.
[[gnu::noinline]] bool RunThreeInOnePass(const CompiledExpr& c) {
  ReadState read;
  int64_t a = 0, b = 0, third = 0;
  if (!ReadInOnePass(c.steps[0], &a, &read) || !ReadInOnePass(c.steps[1], &b, &read) ||
      !ReadInOnePass(c.steps[ThirdOperand(c)], &third, &read))
    return false;
  FinishRun(c, CombineThree(c, a, b, third), read.last_variable, read.last_element);
  if (read.last_subscript) LeaveIndex(read.last_index);
  return true;
}

// One element alone, as a parameter or a return value is read.
[[gnu::noinline]] bool RunOneElement(const CompiledExpr& c) {
  const CompiledExprStep& step = c.steps[0];
  const Variable* v = nullptr;
  int64_t index = 0, element = 0;
  if (!ElementOf(step, &v, &index, &element) || v->type != kVarTypeInt) return false;
  FinishRun(c, ReadOperand(step, element), &step, element);
  LeaveIndex(index);
  return true;
}

// Every operand checked first, then read, each getter once.
[[gnu::noinline]] bool RunCheckedThenRead(const CompiledExpr& c) {
  int64_t elements[kCompiledExprSteps];
  ReadState read;
  if (!CheckOperands(c, elements, &read)) return false;
  int64_t result = 0;
  RunShape(
      c,
      [&](int k, int64_t* value) {
        *value = ReadOperand(c.steps[k], elements[k]);
        return true;
      },
      &result);
  FinishRun(c, result, read.last_variable, read.last_element);
  if (read.last_subscript) LeaveIndex(read.last_index);
  return true;
}

// With elements: the runner that fits the form, chosen before the large ones' frames are set up.
[[gnu::always_inline]] inline bool RunWithElements(const CompiledExpr& c) {
  if (c.computed_index) return RunInOnePass(c);
  if (c.shape == CompiledExprShape::kOperand) return RunOneElement(c);
  if (c.frame_reads && CallFrameIntsInstalled()) {
    if (c.shape == CompiledExprShape::kBinary) return RunBinaryInOnePass(c);
    return c.shape == CompiledExprShape::kSteps ? RunInOnePass(c) : RunThreeInOnePass(c);
  }
  return RunCheckedThenRead(c);
}

// Runs the compact form and, when every operand is what it was taken for, leaves the state as the
// record walk in integer arithmetic would. False, with nothing changed, otherwise.
bool RunCompiled(const CompiledExpr& c) {
  if (!CompactAllowed()) return false;
  return c.has_element ? RunWithElements(c) : RunPlainShort(c);
}

// Reading a target changes nothing but the value left on the stack, which the evaluation of the
// value resets: a text is not copied out only to be dropped.
bool NamedWithoutReading(const Variable& v) {
  return v.type == kVarTypeInt || v.type == kVarTypeFloat || v.type == kVarTypeString;
}

// The last variable as the walk of the target leaves it, and its last record, which an entry that
// refuses a damaged type before running any record reports.
void SetNamed(uint32_t number, int64_t element, uint8_t opcode) {
  S.last.number = number;
  S.last.element = element;
  S.last.sigil_kind = 0;
  S.last.whole_variable = 0;
  S.opcode = opcode;
}

// An element target of a script variable, named as the walk leaves it; false where the walk must
// run (an index that fails its check reports there).
[[gnu::noinline]] bool NameElement(const CompiledExprStep& step) {
  const Variable* v = nullptr;
  int64_t index = 0;
  int64_t element = 0;
  if (step.variable < kFirstScriptVariable || !ElementOf(step, &v, &index, &element) ||
      !NamedWithoutReading(*v))
    return false;
  SetNamed(step.variable, element, kExprCloseSubscript);
  LeaveIndex(index);
  return true;
}

// An assignment's target of one plain script variable, or one element of a script variable under
// an evaluator type the walk accepts, holding `kind`: named as the walk leaves it, with its
// element. False, with nothing changed, for any other.
[[gnu::always_inline]] inline bool NameTarget(const CompiledExprStep& step, uint8_t target_type,
                                              uint8_t kind, int64_t* element) {
  if (step.opcode == kExprVariable) {
    const Variable* v = FindVariable(step.variable);
    if (!v || v->type != kind) return false;
    SetNamed(step.variable, 0, kExprVariable);
    return true;
  }
  const Variable* v = nullptr;
  int64_t index = 0;
  if (step.opcode != kExprCloseSubscript || target_type < kExprTypeMin ||
      target_type > kExprTypeMax || step.variable < kFirstScriptVariable ||
      !ElementOf(step, &v, &index, element) || v->type != kind)
    return false;
  SetNamed(step.variable, *element, kExprCloseSubscript);
  LeaveIndex(index);
  return true;
}

// --- The text form. ---

// A part of the text form, checked: the step, the variable it reads, whether it is read as a
// number (then made text by the 's' after it), and an element's place.
struct TextPart {
  const CompiledExprStep* step;
  const Variable* v;
  bool number;
  int64_t index;
  int64_t element;
};

// Every part checked before any is read: false where the walk would take another path (a variable
// of another kind, a number not made text or in floating arithmetic, an index that fails).
[[gnu::always_inline]] inline bool CheckTextParts(const CompiledExpr& c, bool floating,
                                                TextPart* parts) {
  for (int k = 0; k < c.text_parts; ++k) {
    const CompiledExprStep& step = c.steps[c.text_part_steps[k]];
    TextPart& part = parts[k];
    part = TextPart{&step, nullptr, false, 0, 0};
    uint8_t type = kVarTypeString;
    if (step.opcode == kExprVariable) {
      part.v = FindVariable(step.variable);
      type = part.v ? part.v->type : static_cast<uint8_t>(kVarTypeNone);
    } else if (step.opcode == kExprCloseSubscript) {
      if (!ElementOf(step, &part.v, &part.index, &part.element)) return false;
      type = part.v->type;
    } else if (step.opcode != kExprStringLiteral) {
      type = kVarTypeInt;  // an integer literal
    }
    if (type == kVarTypeInt) {
      if (!((c.text_made >> k) & 1) || floating) return false;
      part.number = true;
    } else if (type != kVarTypeString) {
      return false;
    }
  }
  return true;
}

// A script text element as the walk reads it, where it is kept (the element is checked; a
// variable without storage reads empty).
[[gnu::always_inline]] inline const char* StoredText(const Variable& v, int64_t element) {
  return v.strings && element < v.element_count ? v.strings[element] : "";
}

// A checked part's text, read as the walk reads it: names its variable and runs its getter once.
// A getter's text and a number's digits are written into *own, the buffer the walk gives the
// part; a variable's or the call frame's text is left where it is kept (NUL-terminated, not cut
// yet), a literal's bytes where the expression holds them (no NUL after them).
[[gnu::always_inline]] inline size_t ReadTextPart(const TextPart& part, const uint8_t* expr,
                                                 char* own, const char** text) {
  const CompiledExprStep& step = *part.step;
  int64_t number = step.value;
  switch (step.opcode) {
    case kExprStringLiteral:
      *text = reinterpret_cast<const char*>(expr) + step.variable;
      return static_cast<size_t>(step.value);
    case kExprVariable:
      S.last.number = step.variable;
      S.last.element = 0;
      if (part.number) {
        ReadIntVariable(step.variable, &number);
        break;
      }
      *text = StoredText(*part.v, 0);
      return std::strlen(*text);
    case kExprCloseSubscript:
      S.last.number = step.variable;
      S.last.element = part.element;
      LeaveIndex(part.index);
      if (part.number) {
        number = ReadOperand(step, part.element);
        break;
      }
      if (step.variable >= kFirstScriptVariable) {
        *text = StoredText(*part.v, part.element);
      } else if (IsCallFrameTextNumber(step.variable) && CallFrameTextsInstalled()) {
        *text = CallFrameTextValue(step.variable, part.element);
      } else {
        SysVarGetString(step.variable, part.element, own, kExprStringBytes);
        *text = own;
      }
      return std::strlen(*text);
    default:
      break;
  }
  *text = own;
  return ExprFormatInt(number, own);
}

// A text run's start, as the walk's text entries start: the mode, where the text goes, an empty
// stack entry 0.
[[gnu::always_inline]] inline void StartText(uint8_t mode, char* output, size_t capacity) {
  expr::BeginEvaluation(mode, output, capacity);
  if (capacity > 0) output[0] = '\0';
  expr::ResetRunState();
  S.stack[0] = ExprStackEntry{};
}

// The next part read as the walk reads it, each part taking a buffer as the walk's push does.
// A part longer than a buffer is cut, unless it is the first (which the caller cuts as it
// copies it), as its own push cuts it before it is joined. False when no buffer is left (the
// stop flag is set): the walk fails there too, and its state is left.
[[gnu::always_inline]] inline bool ReadNextPart(const TextPart& part, bool first,
                                                const uint8_t* expr, int* buffer,
                                                const char** text, size_t* length) {
  *buffer = expr::TakeBuffer();
  if (*buffer < 0) {
    S.depth = 0;
    S.output = nullptr;
    return false;
  }
  char* own = S.buffers[*buffer];
  *length = ReadTextPart(part, expr, own, text);
  if (!first && *length >= kExprStringBytes && *text != own) {
    *length = CopyTextCut(own, kExprStringBytes, *text, *length);
    *text = own;
  }
  return true;
}

// A text run's end: stack entry 0 holds the joined text in the first part's buffer.
[[gnu::always_inline]] inline void FinishText(const CompiledExpr& c, int first, size_t used) {
  S.depth = 1;
  expr::MakeText(&S.stack[0], static_cast<uint16_t>(first), used);
  S.opcode = c.last_opcode;
  S.payload = nullptr;
  S.payload_length = 0;
}

// Runs the text form as the walk runs the records in a text mode, leaving the same state and the
// same text in stack entry 0 (and in output, as the walk writes it). With a view, *view receives
// where the text lies: a lone variable's or call frame's text that needs no cut is not copied into
// the entry's buffer, which nothing reads but through the view before the next evaluation. False,
// with nothing changed, where a part is not what it was taken for.
bool RunText(const CompiledExpr& c, const uint8_t* expr, uint8_t mode, char* output,
             size_t capacity, const char** view) {
  TextPart parts[kCompiledTextParts];
  if (!CheckTextParts(c, mode == kExprModeStringFloat, parts)) return false;
  StartText(mode, output, capacity);
  int first = -1;
  const char* joined = nullptr;
  size_t used = 0;
  for (int k = 0; k < c.text_parts; ++k) {
    int buffer = 0;
    const char* text = nullptr;
    size_t length = 0;
    if (!ReadNextPart(parts[k], k == 0, expr, &buffer, &text, &length)) return true;
    if (k > 0) {
      used += CopyTextCut(S.buffers[first] + used, kExprStringBytes - used, text, length);
      continue;
    }
    // The first part's buffer holds the joined text.
    first = buffer;
    char* own = S.buffers[buffer];
    joined = own;
    if (text == own) {
      used = length;
    } else if (view && c.text_parts == 1 && length < kExprStringBytes &&
               parts[0].step->opcode != kExprStringLiteral) {
      joined = text;
      used = length;
    } else {
      used = CopyTextCut(own, kExprStringBytes, text, length);
    }
  }
  FinishText(c, first, used);
  if (S.output && S.output_capacity > 0)
    S.output_length = static_cast<int64_t>(CopyTextCut(S.output, S.output_capacity, joined, used));
  S.output = nullptr;
  if (view) *view = joined;
  return true;
}

// `s = s + ...`: the text form run as RunText runs it, its first part the target's own text, the
// others joined onto that text where it is kept rather than into the entry's buffer and back. The
// evaluator's state is the walk's, and the target receives the text the walk's would give it.
// False, with nothing changed, where a part is not what it was taken for. No later part may read
// the target.
bool RunTextOnto(const CompiledExpr& c, const uint8_t* expr, uint8_t mode, uint32_t number,
                 int* stored) {
  TextPart parts[kCompiledTextParts];
  if (!CheckTextParts(c, mode == kExprModeStringFloat, parts)) return false;
  StartText(mode, nullptr, 0);
  const char* pieces[kCompiledTextParts];
  size_t lengths[kCompiledTextParts];
  int first = -1;
  size_t keep = 0;
  size_t used = 0;
  for (int k = 0; k < c.text_parts; ++k) {
    int buffer = 0;
    const char* text = nullptr;
    size_t length = 0;
    if (!ReadNextPart(parts[k], k == 0, expr, &buffer, &text, &length)) {
      // As the walk fails: no text, which the target receives.
      *stored = VarSetStringBytes(number, 0, "", 0);
      return true;
    }
    if (k == 0) {
      first = buffer;
      keep = used = TextCutLength(text, length, kExprStringBytes);
      continue;
    }
    pieces[k - 1] = text;
    lengths[k - 1] = TextCutLength(text, length, kExprStringBytes - used);
    used += lengths[k - 1];
  }
  FinishText(c, first, used);
  S.output = nullptr;
  *stored = VarJoinOntoString(number, 0, keep, pieces, lengths, c.text_parts - 1);
  return true;
}

// Whether a text form starts with the plain variable `number` and reads it nowhere else.
bool JoinsOntoItself(const CompiledExpr& c, uint32_t number) {
  if (c.text_parts < 2) return false;
  const CompiledExprStep& head = c.steps[c.text_part_steps[0]];
  if (head.opcode != kExprVariable || head.variable != number) return false;
  for (int k = 1; k < c.text_parts; ++k) {
    const CompiledExprStep& step = c.steps[c.text_part_steps[k]];
    if ((step.opcode == kExprVariable || step.opcode == kExprCloseSubscript) &&
        step.variable == number)
      return false;
  }
  return true;
}

// The text form applies under the walk's own text entries, with variables read as they are.
bool TextFormApplies(const CompiledExpr* compiled, uint8_t type, uint8_t* mode) {
  if (!compiled || compiled->text_count == 0 || type < kExprTypeMin || type > kExprTypeMax ||
      !CompactAllowed())
    return false;
  const ExprStringEntry entry = ExprEvalTable[kExprFamilyString + type].as_string;
  if (entry != ExprEvalString && entry != ExprEvalStringFloat) return false;
  *mode = entry == ExprEvalString ? kExprModeString : kExprModeStringFloat;
  return true;
}


// A string literal whose text is its bytes as they stand (no escape, no NUL, nothing cut): the
// part's variable holds where the text starts in the expression, its value the length.
bool CompileLiteral(const uint8_t* expr, const uint8_t* payload, size_t n, CompiledExprStep* step) {
  if (n < 2) return false;
  const uint8_t delimiter = payload[0];
  size_t pos = 1;
  while (pos < n && payload[pos] != delimiter) {
    const uint8_t c = payload[pos];
    if (c == kExprEscape || c == 0) return false;
    // A lead byte takes the next byte with it, whatever it is, as the walk reads it.
    if (IsSjisLeadByte(c) && pos + 1 < n) {
      if (payload[pos + 1] == 0) return false;
      pos += 2;
      continue;
    }
    ++pos;
  }
  if (pos >= n || pos - 1 > kExprStringMaxBytes) return false;
  *step = CompiledExprStep{kExprStringLiteral, 0, static_cast<uint32_t>(payload + 1 - expr),
                           static_cast<int64_t>(pos - 1)};
  return true;
}

// The text form's steps: the first part, then each further part followed by the '+' that joins
// it, any part followed by the 's' that makes it text. Count, or 0 when the expression is anything
// else.
int CompileTextSteps(const uint8_t* expr, size_t length, CompiledExprStep* steps) {
  enum State { kFirst, kAfterFirst, kJoined, kAfterPart } state = kFirst;
  int count = 0;
  RecordReader records{expr, length};
  while (records.pos < length) {
    Record record;
    if (!NextStep(&records, count, &record)) return 0;
    const uint8_t opcode = record.opcode;
    CompiledExprStep& step = steps[count];
    const bool after_part = count > 0 && steps[count - 1].opcode != kExprToString &&
                            steps[count - 1].opcode != kExprAdd;
    if (opcode == kExprToString) {
      if (!after_part) return 0;
      step = CompiledExprStep{opcode, 0, 0, 0};
    } else if (opcode == kExprAdd) {
      if (state != kAfterPart) return 0;
      step = CompiledExprStep{opcode, 0, 0, 0};
      state = kJoined;
    } else {
      if (state == kAfterPart) return 0;
      int depth = 0;
      const bool compiled =
          opcode == kExprStringLiteral ? CompileLiteral(expr, record.payload, record.length, &step)
          : opcode == kExprVariableRef
              ? CompileElement(record.payload, record.length, &records, &step, &depth)
              : IsOperand(opcode) && opcode != kExprCloseSubscript &&
                    CompileStep(opcode, record.payload, record.length, &step, &depth);
      if (!compiled) return 0;
      state = state == kFirst ? kAfterFirst : kAfterPart;
    }
    ++count;
  }
  return state == kAfterFirst || state == kJoined ? count : 0;
}

// An element of a script variable whose index is worked out by records of the integer form (no
// element among them): the index's steps, then a kExprVariableRef step that takes the index from
// the top register. False when the records are anything else.
bool CompileComputedElement(const uint8_t* payload, size_t payload_length, RecordReader* records,
                            CompiledExprStep* steps, int* count, int* depth) {
  if (payload_length < kExprVariablePayload || ExprSigilKind(payload[0]) != 0) return false;
  const auto number = static_cast<uint32_t>(payload[1] | (payload[2] << 8));
  if (number < kFirstScriptVariable) return false;
  int index_depth = 0;
  for (;;) {
    Record record;
    if (!NextStep(records, *count, &record)) return false;
    if (record.opcode == kExprCloseSubscript) break;
    if (!CompileStep(record.opcode, record.payload, record.length, &steps[*count], &index_depth))
      return false;
    ++*count;
  }
  if (index_depth != 1 || *count >= kCompiledExprSteps) return false;
  steps[(*count)++] = CompiledExprStep{kExprVariableRef, 0, number, 0};
  ++*depth;
  return true;
}

CompiledExpr CompileIntForm(const uint8_t* expr, size_t length) {
  CompiledExpr c;
  int depth = 0;
  int count = 0;
  RecordReader records{expr, length};
  while (records.pos < length) {
    Record record;
    if (!NextStep(&records, count, &record)) return {};
    if (record.opcode != kExprVariableRef) {
      if (!CompileStep(record.opcode, record.payload, record.length, &c.steps[count], &depth))
        return {};
      ++count;
      continue;
    }
    const size_t index_start = records.pos;
    if (CompileElement(record.payload, record.length, &records, &c.steps[count], &depth)) {
      ++count;
      continue;
    }
    records.pos = index_start;
    if (!CompileComputedElement(record.payload, record.length, &records, c.steps, &count, &depth))
      return {};
    c.computed_index = true;
  }
  // One value left: anything else keeps the record walk.
  if (depth != 1) return {};
  c.step_count = static_cast<uint8_t>(count);
  const uint8_t last = c.steps[count - 1].opcode;
  c.last_opcode = last == kExprVariableRef ? static_cast<uint8_t>(kExprCloseSubscript) : last;
  bool other_getter = false;
  for (int k = 0; k < count; ++k) {
    const CompiledExprStep& step = c.steps[k];
    c.has_element |= step.opcode == kExprCloseSubscript || step.opcode == kExprVariableRef;
    if (step.opcode == kExprCloseSubscript && step.variable < kFirstScriptVariable) {
      c.frame_reads |= IsCallFrameIntNumber(step.variable);
      other_getter |= !IsCallFrameIntNumber(step.variable);
    }
    // A worked-out index reads each operand as it checks it: no getter may run before a check
    // that gives way.
    if (c.computed_index && step.opcode == kExprCloseSubscript &&
        step.variable < kFirstScriptVariable)
      return {};
  }
  c.frame_reads &= !other_getter;
  if (count == 1) {
    c.shape = CompiledExprShape::kOperand;
  } else if (count == 3 && IsOperand(c.steps[0].opcode) && IsOperand(c.steps[1].opcode) &&
             c.steps[2].opcode != kExprNegate) {
    c.shape = CompiledExprShape::kBinary;
  } else if (count == 5 && IsOperand(c.steps[0].opcode) && IsOperand(c.steps[1].opcode) &&
             IsBinaryStep(c.steps[2].opcode) && IsOperand(c.steps[3].opcode) &&
             IsBinaryStep(c.steps[4].opcode)) {
    c.shape = CompiledExprShape::kChain;
  } else if (count == 5 && IsOperand(c.steps[0].opcode) && IsOperand(c.steps[1].opcode) &&
             IsOperand(c.steps[2].opcode) && IsBinaryStep(c.steps[3].opcode) &&
             IsBinaryStep(c.steps[4].opcode)) {
    c.shape = CompiledExprShape::kNested;
  } else {
    c.shape = CompiledExprShape::kSteps;
  }
  return c;
}

}  // namespace

CompiledExpr CompileExpr(const uint8_t* expr, size_t length) {
  CompiledExpr c = CompileIntForm(expr, length);
  CompiledExprStep text[kCompiledExprSteps];
  const int count = CompileTextSteps(expr, length, text);
  if (count == 0) return c;
  if (c.step_count == 0) {
    std::copy(text, text + count, c.steps);
    c.last_opcode = text[count - 1].opcode;
  } else if (count != c.step_count) {
    return c;  // both forms share the steps; they always agree where both exist
  }
  c.text_count = static_cast<uint8_t>(count);
  for (int k = 0; k < count; ++k) {
    if (text[k].opcode == kExprToString || text[k].opcode == kExprAdd) continue;
    if (k + 1 < count && text[k + 1].opcode == kExprToString)
      c.text_made |= static_cast<uint8_t>(1u << c.text_parts);
    c.text_part_steps[c.text_parts++] = static_cast<uint8_t>(k);
  }
  return c;
}

std::vector<CompiledExpr> CompileArgExprs(const std::vector<ArgRecord>& args,
                                          const std::vector<uint8_t>& pool) {
  std::vector<CompiledExpr> compiled(args.size());
  for (size_t k = 0; k < args.size(); ++k) {
    const ArgRecord& arg = args[k];
    if (arg.expr_offset > pool.size() || arg.expr_length > pool.size() - arg.expr_offset) continue;
    compiled[k] = CompileExpr(pool.data() + arg.expr_offset, arg.expr_length);
  }
  return compiled;
}

bool ExprNameCompiledVariable(const CompiledExpr* compiled, uint8_t type) {
  if (!compiled || compiled->shape != CompiledExprShape::kOperand || !CompactAllowed())
    return false;
  const CompiledExprStep& step = compiled->steps[0];
  const bool valid_type = type >= kExprTypeMin && type <= kExprTypeMax;
  if (step.opcode == kExprVariable) {
    const Variable* v = FindVariable(step.variable);
    // Numbers as always; a text only under a type the walk accepts.
    if (!v || !(v->type == kVarTypeInt || v->type == kVarTypeFloat ||
                (v->type == kVarTypeString && valid_type)))
      return false;
    SetNamed(step.variable, 0, kExprVariable);
    return true;
  }
  return step.opcode == kExprCloseSubscript && valid_type && NameElement(step);
}

bool IsPlainIntAssignment(const CompiledExpr& target, const CompiledExpr& value,
                          uint8_t value_type) {
  return target.shape == CompiledExprShape::kOperand && target.step_count != 0 &&
         target.steps[0].opcode == kExprVariable && value.step_count != 0 && !value.has_element &&
         value_type >= kExprTypeMin && value_type <= kExprTypeMax;
}

bool ExprAssignPlainInt(const CompiledExpr& target, const CompiledExpr& value, uint8_t value_type,
                        uint8_t op) {
  if (ExprEvalTable[kExprFamilyInt + value_type].as_int != ExprEvalInt || !CompactAllowed() ||
      StopRequested())
    return false;
  Variable* v = FindVariable(target.steps[0].variable);
  if (!v || v->type != kVarTypeInt) return false;
  // The target named as its walk names it (a value that reads a variable names that one after),
  // with the run's state: what naming it alone would leave, the run overwrites.
  if (!RunPlainShort(value, &target.steps[0])) return false;
  if (v->ints && v->element_count > 0) v->ints[0] = CombineInt(op, v->ints[0], S.stack[0].i);
  return true;
}

bool ExprAssignCompiledInt(const CompiledExpr* target, uint8_t target_type,
                           const CompiledExpr* value, uint8_t value_type, uint8_t op) {
  if (target && IsPlainIntAssignment(*target, *value, value_type))
    return ExprAssignPlainInt(*target, *value, value_type, op);
  if (!target || target->shape != CompiledExprShape::kOperand || value->step_count == 0 ||
      value_type < kExprTypeMin || value_type > kExprTypeMax ||
      ExprEvalTable[kExprFamilyInt + value_type].as_int != ExprEvalInt || !CompactAllowed() ||
      StopRequested())
    return false;
  const CompiledExprStep& step = target->steps[0];
  int64_t element = 0;
  if (!NameTarget(step, target_type, kVarTypeInt, &element)) return false;
  // Naming again, as the general path would after a value without a compact form, changes
  // nothing: the names above stay right.
  if (!(value->has_element ? RunWithElements(*value) : RunPlainShort(*value))) return false;
  Variable* v = FindVariable(step.variable);
  if (v->ints && element >= 0 && element < v->element_count)
    v->ints[element] = CombineInt(op, v->ints[element], S.stack[0].i);
  return true;
}

bool ExprTryPlainInt(const CompiledExpr& compiled, uint8_t type, int64_t* value) {
  if (compiled.step_count == 0 || compiled.has_element || type < kExprTypeMin ||
      type > kExprTypeMax || ExprEvalTable[kExprFamilyInt + type].as_int != ExprEvalInt ||
      !CompactAllowed() || !RunPlainShort(compiled))
    return false;
  *value = S.stack[0].i;
  return true;
}

bool ExprAssignCompiledText(const CompiledExpr* target, uint8_t target_type,
                            const CompiledExpr* value, uint8_t value_type, uint8_t op,
                            const uint8_t* expr, size_t length, size_t join_limit, int* stored) {
  if (!target || target->shape != CompiledExprShape::kOperand) return false;
  // The target's kind first: an integer target that its own step gave way on goes on at once.
  const CompiledExprStep& step = target->steps[0];
  const Variable* v = FindVariable(step.variable);
  if (!v || v->type != kVarTypeString || op > kAssignAdd || target_type < kExprTypeMin ||
      target_type > kExprTypeMax || !CompactAllowed() || StopRequested())
    return false;
  int64_t element = 0;
  if (!NameTarget(step, target_type, kVarTypeString, &element)) return false;
  // The value as ExprEvalStringViewCompiled evaluates it, its text form looked at once.
  uint8_t mode = 0;
  const bool compact = TextFormApplies(value, value_type, &mode);
  if (compact && op == kAssignSet && step.opcode == kExprVariable && v->element_count > 0 &&
      JoinsOntoItself(*value, step.variable) &&
      RunTextOnto(*value, expr, mode, step.variable, stored))
    return true;
  const char* text = "";
  size_t n = 0;
  if (compact && RunText(*value, expr, mode, nullptr, 0, &text)) {
    if (S.depth > 0) n = S.stack[0].length;
    else text = "";
  } else {
    n = ExprEvalStringViewOfType(value_type, expr, length, &text);
  }
  *stored = op == kAssignAdd ? VarAppendStringBytes(step.variable, element, text, n, join_limit)
                             : VarSetStringBytes(step.variable, element, text, n);
  return true;
}

bool ExprTryCompiledInt(const CompiledExpr* compiled, uint8_t type, int64_t* value) {
  // The compact form stands in for the integer-arithmetic entry only.
  if (!compiled || compiled->step_count == 0 || type < kExprTypeMin || type > kExprTypeMax ||
      ExprEvalTable[kExprFamilyInt + type].as_int != ExprEvalInt || !RunCompiled(*compiled))
    return false;
  *value = S.stack[0].i;
  return true;
}

int64_t ExprEvalIntCompiled(const CompiledExpr* compiled, uint8_t type, const uint8_t* expr,
                            size_t length) {
  int64_t value;
  return ExprTryCompiledInt(compiled, type, &value) ? value : ExprEvalIntOfType(type, expr, length);
}

size_t ExprEvalStringViewCompiled(const CompiledExpr* compiled, uint8_t type, const uint8_t* expr,
                                  size_t length, const char** text) {
  uint8_t mode = 0;
  const char* view = "";
  if (TextFormApplies(compiled, type, &mode) &&
      RunText(*compiled, expr, mode, nullptr, 0, &view)) {
    *text = S.depth > 0 ? view : "";
    return S.depth > 0 ? S.stack[0].length : 0;
  }
  return ExprEvalStringViewOfType(type, expr, length, text);
}

size_t ExprEvalStringWholeCompiled(const CompiledExpr* compiled, const uint8_t* expr,
                                   size_t length, const char** text) {
  const char* view = "";
  if (compiled && compiled->text_count != 0 && CompactAllowed() &&
      RunText(*compiled, expr, kExprModeString, nullptr, 0, &view)) {
    // What writing into the buffer would leave: its room, and the bytes it received.
    const size_t used = S.depth > 0 ? S.stack[0].length : 0;
    S.output_capacity = kExprStringBytes;
    S.output_length = static_cast<int64_t>(used);
    *text = S.depth > 0 ? view : "";
    return used;
  }
  static char buffer[kExprStringBytes];
  *text = buffer;
  return static_cast<size_t>(ExprEvalString(buffer, sizeof buffer, expr, length));
}

int64_t ExprEvalStringCompiled(const CompiledExpr* compiled, char* buffer, size_t capacity,
                               const uint8_t* expr, size_t length) {
  if (compiled && compiled->text_count != 0 && CompactAllowed() &&
      RunText(*compiled, expr, kExprModeString, buffer, capacity, nullptr))
    return S.output_length;
  return ExprEvalString(buffer, capacity, expr, length);
}

}  // namespace qv
