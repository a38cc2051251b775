// The compact form of integer expressions: decoding at load, and the run on registers that stands
// in for the record walk when every operand turns out to be what it was taken for.
#include "script/expr_compiled.h"

#include <cstring>

#include "script/expr_eval_internal.h"
#include "script/expr_int_ops.h"
#include "script/script_data.h"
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
  *step = CompiledExprStep{opcode, 0, 0};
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

bool IsOperand(uint8_t opcode) {
  switch (opcode) {
    case kExprInt8:
    case kExprInt16:
    case kExprInt32:
    case kExprInt64:
    case kExprVariable:
      return true;
    default:
      return false;
  }
}

// Whether the compact form may stand in for the record walk at all: not while a declaration reads
// names only, nor while the variable opcodes are switched off.
bool CompactAllowed() { return !S.declaring && ExprOpTable[kExprVariable] == expr::ExprOpVariable; }

// A declared integer variable's element 0 as the walk reads it; false for anything else.
bool ReadIntVariable(uint32_t number, int64_t* value) {
  const Variable* v = FindVariable(number);
  if (!v || v->type != kVarTypeInt) return false;
  *value = v->ints && v->element_count > 0 ? v->ints[0] : 0;
  return true;
}

// A literal or variable step's value; last_variable follows the variables read.
bool ReadOperand(const CompiledExprStep& step, int64_t* value,
                 const CompiledExprStep** last_variable) {
  if (step.opcode != kExprVariable) {
    *value = step.value;
    return true;
  }
  *last_variable = &step;
  return ReadIntVariable(step.variable, value);
}

bool RunSteps(const CompiledExpr& c, int64_t* result, const CompiledExprStep** last_variable) {
  int64_t registers[kCompiledExprSteps];
  int depth = 0;
  for (int k = 0; k < c.step_count; ++k) {
    const CompiledExprStep& step = c.steps[k];
    if (IsOperand(step.opcode)) {
      if (!ReadOperand(step, &registers[depth++], last_variable)) return false;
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

// Runs the compact form and, when every variable is a declared integer, leaves the state as the
// record walk in integer arithmetic would. False, with nothing changed, otherwise.
bool RunCompiled(const CompiledExpr& c) {
  if (!CompactAllowed()) return false;
  int64_t result = 0;
  const CompiledExprStep* last_variable = nullptr;
  switch (c.shape) {
    case CompiledExprShape::kOperand:
      if (!ReadOperand(c.steps[0], &result, &last_variable)) return false;
      break;
    case CompiledExprShape::kBinary: {
      int64_t a, b;
      if (!ReadOperand(c.steps[0], &a, &last_variable) ||
          !ReadOperand(c.steps[1], &b, &last_variable))
        return false;
      expr::IntegerOperator(c.steps[2].opcode, a, b, &result);
      break;
    }
    default:
      if (!RunSteps(c, &result, &last_variable)) return false;
      break;
  }
  expr::BeginEvaluation(kExprModeInt, nullptr, 0);
  expr::ResetRunState();
  S.depth = 1;
  if (last_variable) {
    S.last.number = last_variable->variable;
    S.last.element = 0;
  }
  S.opcode = c.last_opcode;
  S.payload = nullptr;
  S.payload_length = 0;
  expr::SetInt(&S.stack[0], result);
  return true;
}

}  // namespace

CompiledExpr CompileExpr(const uint8_t* expr, size_t length) {
  CompiledExpr c;
  int depth = 0;
  size_t pos = 0;
  int count = 0;
  while (pos < length) {
    if (count == kCompiledExprSteps || length - pos < kExprRecordHeaderBytes) return {};
    const size_t payload_length = expr[pos + 1] | (expr[pos + 2] << 8);
    if (payload_length > length - pos - kExprRecordHeaderBytes) return {};
    if (!CompileStep(expr[pos], expr + pos + kExprRecordHeaderBytes, payload_length,
                     &c.steps[count], &depth))
      return {};
    ++count;
    pos += kExprRecordHeaderBytes + payload_length;
  }
  // One value left: anything else keeps the record walk.
  if (depth != 1) return {};
  c.step_count = static_cast<uint8_t>(count);
  c.last_opcode = c.steps[count - 1].opcode;
  if (count == 1) {
    c.shape = CompiledExprShape::kOperand;
  } else if (count == 3 && IsOperand(c.steps[0].opcode) && IsOperand(c.steps[1].opcode) &&
             c.steps[2].opcode != kExprNegate) {
    c.shape = CompiledExprShape::kBinary;
  } else {
    c.shape = CompiledExprShape::kSteps;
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

bool ExprNameCompiledVariable(const CompiledExpr* compiled) {
  if (!compiled || compiled->shape != CompiledExprShape::kOperand ||
      compiled->steps[0].opcode != kExprVariable || !CompactAllowed())
    return false;
  const uint32_t number = compiled->steps[0].variable;
  const Variable* v = FindVariable(number);
  // Reading the variable changes nothing but the value left on the stack, which the evaluation
  // of the value resets: a text is not copied out only to be dropped.
  if (!v || (v->type != kVarTypeInt && v->type != kVarTypeFloat && v->type != kVarTypeString))
    return false;
  S.last.number = number;
  S.last.element = 0;
  S.last.sigil_kind = 0;
  S.last.whole_variable = 0;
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

}  // namespace qv
