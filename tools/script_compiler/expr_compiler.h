// Expressions of the script source, compiled to the engine's postfix byte code (expr_format.h).
//
// Infix with the usual precedence, lowest first: ||, &&, |, ^, &, == !=, < <= > >=, + -, * / %,
// then unary - ! ~. Operands: integers (decimal or 0x hex), doubles, "texts", variables with
// [index] subscripts, name[] for a whole array, `name and #name (the element passed by reference),
// sys[N] for system variable N, num(text) and str(number), and parentheses.
//
// Every expression has a value type, and whether floating values occur in it outside subscripts.
// That chooses the engine's evaluator type for the argument: 1 integer, 2 floating, 3 text, 4 a
// text whose numbers need floating arithmetic. The engine's arithmetic is one mode for the whole
// expression, so a double anywhere makes every operation floating (7 / 2 + 0.5 is 4.0), and its
// remainder and bit operators do nothing in floating arithmetic: the compiler refuses those in an
// expression that will run floating, rather than let them silently compute nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tools/script_compiler/script_lexer.h"

namespace qv {

// The types of variables and values, numbered as the variable records number them.
enum class ValueType : uint8_t { kInt = 1, kFloat = 2, kText = 3 };

struct VariableInfo {
  uint16_t number = 0;
  ValueType type = ValueType::kInt;
  uint8_t dimensions = 0;
};

using VariableLookup = std::function<const VariableInfo*(std::string_view name)>;

struct CompiledExpr {
  std::vector<uint8_t> code;
  ValueType type = ValueType::kInt;
  bool floating = false;     // floating values outside subscripts
  bool integer_ops = false;  // remainder or bit operators outside subscripts
  bool is_literal = false;   // a number literal, possibly negated (int_value / float_value)
  int64_t int_value = 0;
  double float_value = 0;
  // Set when the whole expression is one variable (an assignment target).
  bool is_variable = false;
  bool whole_variable = false;  // name[]
  bool has_sigil = false;
  int index_count = 0;
  uint32_t variable = 0;
  ValueType variable_type = ValueType::kInt;

  // The evaluator type of an argument holding this expression.
  uint8_t EvaluatorType() const;
};

struct ExprContext {
  VariableLookup lookup;
  std::set<uint32_t>* system_variables_used = nullptr;
  bool declaring = false;  // the subscript of a declaration gives sizes: any count is not checked
};

// Parses one expression from tokens[*pos]; *pos is left on the first token after it. 0, or -1
// with the reason in *message.
int CompileExpr(const std::vector<Token>& tokens, size_t* pos, const ExprContext& context,
                CompiledExpr* out, std::string* message);

// Checks that the remainder and bit operators will compute: the expression runs in floating
// arithmetic when it holds floating values or when the command evaluates it that way.
int CheckIntegerOps(const CompiledExpr& expr, bool evaluated_floating, std::string* message);

// Integer and text literals in their shortest byte code.
void AppendIntLiteral(std::vector<uint8_t>* code, int64_t value);
int AppendTextLiteral(std::vector<uint8_t>* code, std::string_view text, std::string* message);

}  // namespace qv
