// Expression byte code written by hand for the evaluator's tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "script/expr_format.h"

namespace qv {

// A tiny assembler for expression byte code.
struct Code {
  std::vector<uint8_t> bytes;
  // The comma operator drops the helper's result and yields *this, so calls chain in the order the
  // bytes are laid down, operands before their operator: H(1000).L(2).Op('*'). The chain returns a
  // reference, so a chain begun on a temporary must be copied into a Code to outlive its
  // statement.
  Code& B(int8_t v) { return AppendExprLiteral(&bytes, kExprInt8, v), *this; }
  Code& W(int16_t v) { return AppendExprLiteral(&bytes, kExprInt16, v), *this; }
  Code& I(int32_t v) { return AppendExprLiteral(&bytes, kExprInt32, v), *this; }
  Code& L(int64_t v) { return AppendExprLiteral(&bytes, kExprInt64, v), *this; }
  Code& F(double v) { return AppendExprLiteral(&bytes, kExprDouble, v), *this; }
  Code& M(std::string_view text, uint8_t delimiter = '"') {
    return AppendExprStringLiteral(&bytes, text, delimiter), *this;
  }
  Code& H(uint16_t n, uint8_t sigil = kExprSigilPlain) {
    return AppendExprVariable(&bytes, kExprVariable, n, sigil), *this;
  }
  // Opens a subscript when index code follows, and the caller must close it with Op(')'), as in
  // V(1005).H(1008).Op(')').
  Code& V(uint16_t n, uint8_t sigil = kExprSigilPlain) {
    return AppendExprVariable(&bytes, kExprVariableRef, n, sigil), *this;
  }
  Code& Whole(uint16_t n, uint8_t sigil = kExprSigilPlain) {
    return AppendExprVariable(&bytes, kExprVariableMark, n, sigil), *this;
  }
  Code& Op(char opcode) { return AppendExprOp(&bytes, static_cast<uint8_t>(opcode)), *this; }
  Code& Raw(std::initializer_list<uint8_t> raw) { return bytes.insert(bytes.end(), raw), *this; }
  // A subscripted element: V n, each index literal, ')'.
  Code& Elem(uint16_t n, std::initializer_list<int64_t> indices, uint8_t sigil = 0) {
    // Elem(1009, {1, 2}) appends V 1009, L 1, L 2 and ')', each index as a 64-bit literal.
    V(n, sigil);
    for (int64_t i : indices) L(i);
    return Op(')');
  }
};

}  // namespace qv
