/*
 * Compiles one expression from a token list into postfix code, operands first and their operator
 * after, by recursive descent. CompileExpr starts a Parser at the loosest operator level; each
 * level parses its operands one level tighter, down to signs, literals, calls and variables, and
 * subscripts start again at the loosest level. Code, result type and flags gather in a
 * CompiledExpr that operators merge from left to right. Functions return 0, or -1 after storing a
 * message. CheckIntegerOps is a separate step on a compiled result, because only the caller knows
 * whether the value will be evaluated as a double.
 */
#include "tools/script_compiler/expr_compiler.h"

#include <limits>

#include "foundation/sjis_text.h"
#include "script/expr_format.h"
#include "script/system_vars.h"
#include "tools/script_compiler/command_list.h"

namespace qv {

namespace {

// The message in Indices spells this bound out as 8, so the two change together.
constexpr uint8_t kMaxIndices = 8;
// Parentheses, subscripts, calls and signs nest by recursion, each level a few frames deep; a
// bound keeps a hostile or broken script from running the writer out of stack.
constexpr int kMaxNesting = 200;

struct BinaryOp {
  std::string_view token;
  uint8_t opcode;
};

// Chooses the operand rule and the result type in Combine; precedence comes from the place in
// kLevels instead.
enum class OpClass { kLogical, kBits, kEquality, kOrder, kAdd, kArithmetic, kRemainder };

// Operators of one level bind equally. Unused slots of ops keep an empty token, which Binary
// skips.
struct Level {
  OpClass op_class;
  BinaryOp ops[4];
};

// Lowest precedence first.
constexpr Level kLevels[] = {
    {OpClass::kLogical, {{"||", kExprLogicalOr}}},
    {OpClass::kLogical, {{"&&", kExprLogicalAnd}}},
    {OpClass::kBits, {{"|", kExprBitOr}}},
    {OpClass::kBits, {{"^", kExprBitXor}}},
    {OpClass::kBits, {{"&", kExprBitAnd}}},
    {OpClass::kEquality, {{"==", kExprEqual}, {"!=", kExprNotEqual}}},
    {OpClass::kOrder,
     {{"<", kExprLess}, {"<=", kExprLessEqual}, {">", kExprGreater}, {">=", kExprGreaterEqual}}},
    {OpClass::kAdd, {{"+", kExprAdd}, {"-", kExprSub}}},
    {OpClass::kArithmetic, {{"*", kExprMul}, {"/", kExprDiv}, {"%", kExprMod}}},
};
// Also the level at which Binary stops descending and hands over to Unary.
constexpr int kLevelCount = sizeof kLevels / sizeof kLevels[0];

// Works on one expression and keeps references to the tokens and the context, so both must outlive
// it. Its methods append to the code they are given and leave pos_ on the first token they did not
// use.
class Parser {
 public:
  Parser(const std::vector<Token>& tokens, size_t pos, const ExprContext& context,
         std::string* message)
      : tokens_(tokens), pos_(pos), context_(context), message_(message) {}

  int Binary(int level, CompiledExpr* out);
  size_t pos() const { return pos_; }

 private:
  // There is no bounds check: the list must end with a kEnd token. The parser steps only over
  // tokens it has recognised, so it stops there.
  const Token& Peek() const { return tokens_[pos_]; }
  bool IsPunct(std::string_view p) const {
    return Peek().kind == TokenKind::kPunct && Peek().text == p;
  }
  // Looks ahead with a bounds check, since the position asked for may lie past the last token.
  bool IsPunctAt(size_t at, std::string_view p) const {
    return at < tokens_.size() && tokens_[at].kind == TokenKind::kPunct && tokens_[at].text == p;
  }
  // Returns -1 so that a caller can report and leave in one statement.
  int Fail(std::string text) {
    *message_ = std::move(text);
    return -1;
  }
  int Unary(CompiledExpr* out);
  int Primary(CompiledExpr* out);
  int Variable(uint8_t sigil, CompiledExpr* out);
  int SystemVariable(CompiledExpr* out);
  int Indices(std::vector<uint8_t>* code, int* count);
  int Combine(OpClass op_class, uint8_t opcode, std::string_view token, CompiledExpr* a,
              CompiledExpr&& b);

  int UnaryNested(CompiledExpr* out);

  const std::vector<Token>& tokens_;
  size_t pos_;
  const ExprContext& context_;
  std::string* message_;
  int depth_ = 0;  // Unary calls under way: every nested operand passes through one
};

bool IsNumber(ValueType t) { return t != ValueType::kText; }

// Merges the right operand b into a, which becomes the result. For 1+2*3 the product is already "2
// 3 *" when the sum is combined, which gives "1 2 3 * +".
int Parser::Combine(OpClass op_class, uint8_t opcode, std::string_view token, CompiledExpr* a,
                    CompiledExpr&& b) {
  bool texts = a->type == ValueType::kText && b.type == ValueType::kText;
  bool numbers = IsNumber(a->type) && IsNumber(b.type);
  std::string op(token);
  switch (op_class) {
    case OpClass::kAdd:
      // Joining two texts leaves a's type as text. A text and a number are refused, as nothing is
      // converted implicitly.
      if (opcode == kExprAdd && texts) break;
      if (!numbers)
        return Fail(opcode == kExprAdd
                        ? "'+' joins two texts or adds two numbers; use str() or num()"
                        : "'-' needs two numbers");
      // One double makes the result a double: 1 + 2.5 is kFloat, 1 + 2 is kInt.
      a->type = a->type == ValueType::kFloat || b.type == ValueType::kFloat ? ValueType::kFloat
                                                                            : ValueType::kInt;
      break;
    case OpClass::kArithmetic:
    case OpClass::kRemainder:
      if (!numbers) return Fail("'" + op + "' needs two numbers");
      if (opcode == kExprMod) {
        // Doubles are not refused here. The flag records that integer arithmetic is needed, and
        // CheckIntegerOps judges it once the whole expression is known.
        a->integer_ops = true;
        a->type = ValueType::kInt;
      } else {
        a->type = a->type == ValueType::kFloat || b.type == ValueType::kFloat ? ValueType::kFloat
                                                                              : ValueType::kInt;
      }
      break;
    case OpClass::kBits:
      if (!numbers) return Fail("'" + op + "' needs two numbers");
      a->integer_ops = true;
      a->type = ValueType::kInt;
      break;
    case OpClass::kEquality:
      if (!texts && !numbers) return Fail("'" + op + "' compares two texts or two numbers");
      a->type = ValueType::kInt;
      break;
    // Unlike equality, ordering and logic take numbers only: two texts can be tested with == but
    // not with <.
    case OpClass::kOrder:
    case OpClass::kLogical:
      if (!numbers) return Fail("'" + op + "' needs two numbers");
      a->type = ValueType::kInt;
      break;
  }
  // Both flags stick once set, whatever the result type: 1.5 == 2 has type kInt but is still
  // marked floating.
  a->floating = a->floating || b.floating;
  a->integer_ops = a->integer_ops || b.integer_ops;
  // The result is computed, so it no longer counts as a literal or a variable. This keeps -(1+2)
  // from being folded as if it were a single literal.
  a->is_literal = a->is_variable = a->whole_variable = a->has_sigil = false;
  a->code.insert(a->code.end(), b.code.begin(), b.code.end());
  AppendExprOp(&a->code, opcode);
  return 0;
}

// The right operand is parsed one level tighter, so equal operators group to the left: 10-4-3
// becomes "10 4 - 3 -", which is 3, not 9.
int Parser::Binary(int level, CompiledExpr* out) {
  if (level == kLevelCount) return Unary(out);
  if (Binary(level + 1, out) != 0) return -1;
  for (;;) {
    const BinaryOp* found = nullptr;
    // Tokens are compared whole, so "<=" does not match "<" and the order within a level does not
    // matter.
    for (const BinaryOp& op : kLevels[level].ops)
      if (!op.token.empty() && IsPunct(op.token)) found = &op;
    if (!found) return 0;
    ++pos_;
    CompiledExpr right;
    if (Binary(level + 1, &right) != 0) return -1;
    if (Combine(kLevels[level].op_class, found->opcode, found->token, out, std::move(right)) != 0)
      return -1;
  }
}

// Counts depth around UnaryNested, so that the count is restored on its error returns too. With
// 200 calls under way, the next one fails.
int Parser::Unary(CompiledExpr* out) {
  if (depth_ >= kMaxNesting)
    return Fail("the expression nests deeper than " + std::to_string(kMaxNesting) + " levels");
  ++depth_;
  const int result = UnaryNested(out);
  --depth_;
  return result;
}

int Parser::UnaryNested(CompiledExpr* out) {
  if (IsPunct("-") || IsPunct("!") || IsPunct("~")) {
    std::string op = Peek().text;
    ++pos_;
    // Recursing here lets signs stack, as in -~x, and applies the one nearest the operand first.
    if (Unary(out) != 0) return -1;
    if (!IsNumber(out->type)) return Fail("'" + op + "' needs a number");
    // Read before the flags change. Parentheses keep is_literal, so -(5) is folded like -5.
    bool literal = out->is_literal;
    out->is_variable = out->whole_variable = out->has_sigil = false;
    if (op == "-" && literal) {
      // A negative literal is stored as one; it reads the same in both arithmetics.
      out->code.clear();
      if (out->type == ValueType::kFloat) {
        out->float_value = -out->float_value;
        AppendExprLiteral(&out->code, kExprDouble, out->float_value);
      } else {
        // Negating as unsigned avoids signed overflow for the lowest 64-bit value, which maps to
        // itself.
        out->int_value = static_cast<int64_t>(0ull - static_cast<uint64_t>(out->int_value));
        // The width is chosen anew: 128 was first stored as kExprInt16, but -128 fits kExprInt8.
        // is_literal stays set, so a further minus folds again.
        AppendIntLiteral(&out->code, out->int_value);
      }
      return 0;
    }
    out->is_literal = false;
    if (op == "-") {
      AppendExprOp(&out->code, kExprNegate);
    } else if (op == "!") {
      // !x is compiled as x == 0, so it gives 1 for zero and 0 otherwise.
      AppendIntLiteral(&out->code, 0);
      AppendExprOp(&out->code, kExprEqual);
      out->type = ValueType::kInt;
    } else {
      // ~x is compiled as x ^ -1, which flips each bit; being a bit operation, it sets
      // integer_ops.
      AppendIntLiteral(&out->code, -1);
      AppendExprOp(&out->code, kExprBitXor);
      out->integer_ops = true;
      out->type = ValueType::kInt;
    }
    return 0;
  }
  return Primary(out);
}

int Parser::Primary(CompiledExpr* out) {
  const Token& token = Peek();
  switch (token.kind) {
    case TokenKind::kInt:
      ++pos_;
      AppendIntLiteral(&out->code, token.int_value);
      out->type = ValueType::kInt;
      out->is_literal = true;
      out->int_value = token.int_value;
      return 0;
    case TokenKind::kFloat:
      ++pos_;
      AppendExprLiteral(&out->code, kExprDouble, token.float_value);
      out->type = ValueType::kFloat;
      out->floating = true;
      out->is_literal = true;
      out->float_value = token.float_value;
      return 0;
    case TokenKind::kText:
      ++pos_;
      out->type = ValueType::kText;
      // is_literal stays false for a text; it marks numeric literals, the ones a minus can fold.
      return AppendTextLiteral(&out->code, token.text, message_);
    case TokenKind::kName:
      // sys, num and str are special only before their bracket; otherwise they are looked up as
      // ordinary variable names.
      if (token.text == "sys" && IsPunctAt(pos_ + 1, "[")) return SystemVariable(out);
      if ((token.text == "num" || token.text == "str") && IsPunctAt(pos_ + 1, "(")) {
        bool to_number = token.text == "num";
        pos_ += 2;
        if (Binary(0, out) != 0) return -1;
        if (!IsPunct(")")) return Fail("')' expected");
        ++pos_;
        // Exactly one pairing passes for each call: num with a text, str with a number. The
        // floating flag of the argument is kept, so str(1.5) is a text that still needs floating
        // evaluation.
        if (to_number != (out->type == ValueType::kText))
          return Fail(to_number ? "num() takes a text" : "str() takes a number");
        AppendExprOp(&out->code, to_number ? kExprToNumber : kExprToString);
        out->type = to_number ? ValueType::kInt : ValueType::kText;
        out->is_literal = out->is_variable = out->whole_variable = false;
        return 0;
      }
      return Variable(kExprSigilPlain, out);
    case TokenKind::kPunct:
      if (token.text == "(") {
        ++pos_;
        if (Binary(0, out) != 0) return -1;
        if (!IsPunct(")")) return Fail("')' expected");
        ++pos_;
        // A bracketed variable is a value and no longer counts as a variable.
        out->is_variable = out->whole_variable = false;
        return 0;
      }
      if (token.text == "`" || token.text == "#") {
        ++pos_;
        if (Peek().kind != TokenKind::kName || Peek().text == "sys")
          return Fail("a variable name must follow " + token.text);
        // The sigil's own character is the byte written to the code.
        return Variable(static_cast<uint8_t>(token.text[0]), out);
      }
      return Fail("unexpected '" + token.text + "'");
    case TokenKind::kEnd:
      return Fail("an expression is missing");
  }
  return Fail("an expression is missing");
}

// Collects the code of consecutive subscripts in order, so [1][2] gives the code of 1 and then of
// 2. The caller places it between the reference and the closing operator, and checks the count.
int Parser::Indices(std::vector<uint8_t>* code, int* count) {
  *count = 0;
  while (IsPunct("[")) {
    ++pos_;
    CompiledExpr index;
    if (Binary(0, &index) != 0) return -1;
    if (!IsNumber(index.type)) return Fail("an index must be a number");
    if (!IsPunct("]")) return Fail("']' expected");
    ++pos_;
    if (++*count > kMaxIndices) return Fail("more than 8 indices");
    // Inside a subscript the engine always computes with integers, so the index's own doubles
    // and operators do not change the arithmetic of the expression around it.
    code->insert(code->end(), index.code.begin(), index.code.end());
  }
  return 0;
}

int Parser::Variable(uint8_t sigil, CompiledExpr* out) {
  std::string name = Peek().text;
  // The entry is read again after the subscripts are parsed, and these may look up other names, so
  // its pointer must stay valid across further lookups.
  const VariableInfo* info = context_.lookup ? context_.lookup(name) : nullptr;
  if (!info) return Fail("unknown variable '" + name + "'");
  ++pos_;
  out->is_variable = true;
  out->has_sigil = sigil != kExprSigilPlain;
  out->variable = info->number;
  out->variable_type = info->type;
  // A sigil makes the value an integer whatever the variable holds; variable_type keeps the
  // declared type.
  out->type = sigil != kExprSigilPlain ? ValueType::kInt : info->type;
  if (out->type == ValueType::kFloat) out->floating = true;
  // Empty brackets must be caught before Indices, which would report a missing expression.
  if (IsPunct("[") && IsPunctAt(pos_ + 1, "]")) {
    pos_ += 2;
    out->whole_variable = true;
    out->type = ValueType::kInt;
    // Undoes the flag set above for a double variable: the mark is an integer, so it must not
    // force floating arithmetic.
    out->floating = false;
    AppendExprVariable(&out->code, kExprVariableMark, info->number, sigil);
    return 0;
  }
  if (!IsPunct("[")) {
    // While declaring, a name may stand without indices and the number given need not match the
    // known dimensions.
    if (info->dimensions > 0 && !context_.declaring)
      return Fail("'" + name + "' is an array: give its indices, or " + name + "[] for all of it");
    AppendExprVariable(&out->code, kExprVariable, info->number, sigil);
    return 0;
  }
  std::vector<uint8_t> indices;
  int count = 0;
  AppendExprVariable(&out->code, kExprVariableRef, info->number, sigil);
  if (Indices(&indices, &count) != 0) return -1;
  out->index_count = count;
  if (!context_.declaring && count != info->dimensions)
    return Fail("'" + name + "' has " + std::to_string(info->dimensions) + " dimension(s), " +
                std::to_string(count) + " index(es) given");
  out->code.insert(out->code.end(), indices.begin(), indices.end());
  AppendExprOp(&out->code, kExprCloseSubscript);
  return 0;
}

// The number must be a literal, so that its type and element count are known while compiling:
// sys[1+2] is refused. Any further brackets are indices.
int Parser::SystemVariable(CompiledExpr* out) {
  pos_ += 2;
  if (Peek().kind != TokenKind::kInt || !IsPunctAt(pos_ + 1, "]"))
    return Fail("sys[N] takes the number of a system variable");
  int64_t number = Peek().int_value;
  const SystemVariableEntry* entry =
      number >= 0 ? FindSystemVariable(static_cast<uint32_t>(number)) : nullptr;
  if (!entry) return Fail("unknown system variable " + std::to_string(number));
  pos_ += 2;
  // The set is optional and gathers numbers across calls. An entry stays even if the rest of the
  // expression then fails.
  if (context_.system_variables_used)
    context_.system_variables_used->insert(static_cast<uint32_t>(number));
  out->is_variable = true;
  out->variable = static_cast<uint32_t>(number);
  out->type = out->variable_type = static_cast<ValueType>(entry->type);
  if (out->type == ValueType::kFloat) out->floating = true;
  if (!IsPunct("[")) {
    AppendExprVariable(&out->code, kExprVariable, static_cast<uint16_t>(number));
    return 0;
  }
  std::vector<uint8_t> indices;
  int count = 0;
  if (Indices(&indices, &count) != 0) return -1;
  // The dereferencing variables take a reference code and then the indices of the variable it
  // names; the others have at most one dimension.
  if (!IsDereferenceVariable(static_cast<uint32_t>(number)) && count > (entry->elements ? 1 : 0))
    return Fail("system variable " + std::to_string(number) + " takes " +
                (entry->elements ? "one index" : "no index"));
  AppendExprVariable(&out->code, kExprVariableRef, static_cast<uint16_t>(number));
  out->code.insert(out->code.end(), indices.begin(), indices.end());
  AppendExprOp(&out->code, kExprCloseSubscript);
  return 0;
}

}  // namespace

// Combines the result type with the arithmetic needed: 1 and 2 are numbers, 3 and 4 texts, the
// even value of each pair meaning floating. So 1.5 == 2 gives 2 although its type is kInt.
uint8_t CompiledExpr::EvaluatorType() const {
  if (type == ValueType::kText) return floating ? 4 : 3;
  return floating ? 2 : 1;
}

// Stops at the first token that cannot continue the expression, without demanding the end of the
// list, so the caller must check what stands at *pos.
int CompileExpr(const std::vector<Token>& tokens, size_t* pos, const ExprContext& context,
                CompiledExpr* out, std::string* message) {
  *out = CompiledExpr();
  Parser parser(tokens, *pos, context, message);
  // On a parse error *pos is unchanged, but out may hold partial code and must not be used.
  if (parser.Binary(0, out) != 0) return -1;
  *pos = parser.pos();
  if (out->code.size() > std::numeric_limits<uint32_t>::max()) {
    *message = "expression too long";
    return -1;
  }
  return 0;
}

// 7 % 2 passes unless the caller evaluates it as a double, while 7 % 2.0 fails either way. In a[x
// % 2] + 1.5 the remainder is inside a subscript, whose flags are not passed on, so it is
// accepted.
int CheckIntegerOps(const CompiledExpr& expr, bool evaluated_floating, std::string* message) {
  if (!expr.integer_ops || !(expr.floating || evaluated_floating)) return 0;
  *message = "%, &, |, ^ and ~ compute nothing in floating arithmetic, and this expression " +
             std::string(expr.floating ? "holds doubles" : "is evaluated as a double");
  return -1;
}

// Picks the narrowest signed form that holds the value: 127 takes kExprInt8, 128 takes kExprInt16.
void AppendIntLiteral(std::vector<uint8_t>* code, int64_t value) {
  if (value >= INT8_MIN && value <= INT8_MAX)
    AppendExprLiteral(code, kExprInt8, static_cast<int8_t>(value));
  else if (value >= INT16_MIN && value <= INT16_MAX)
    AppendExprLiteral(code, kExprInt16, static_cast<int16_t>(value));
  else if (value >= INT32_MIN && value <= INT32_MAX)
    AppendExprLiteral(code, kExprInt32, static_cast<int32_t>(value));
  else
    AppendExprLiteral(code, kExprInt64, value);
}

// The limit applies to the text before escaping, so the stored form can be longer.
int AppendTextLiteral(std::vector<uint8_t>* code, std::string_view text, std::string* message) {
  if (text.size() > kExprStringMaxBytes) {
    *message = "a text longer than " + std::to_string(kExprStringMaxBytes) + " bytes";
    return -1;
  }
  // The engine's literal ends at the first delimiter byte, escaped or not; double-byte characters
  // are copied whole, so only single-byte characters need escaping and rule out a delimiter.
  std::string escaped;
  bool used[256] = {};
  for (size_t i = 0; i < text.size();) {
    size_t n = SjisCharLength(text, i);
    char c = text[i];
    if (n == 2)
      escaped.append(text.substr(i, 2));
    else if (c == '\\')
      escaped += "\\\\";
    else if (c == '\n')
      escaped += "\\n";
    else if (c == '\t')
      escaped += "\\t";
    else if (c == 0) {
      *message = "a text cannot hold a NUL byte";
      return -1;
    } else
      escaped += c;
    // The cast matters where char is signed: bytes from 0x80 up would give a negative index.
    if (n == 1) used[static_cast<uint8_t>(c)] = true;
    i += n;
  }
  // The first candidate not used as a single-byte character wins: a text with double quotes gets
  // the apostrophe, one with both gets '|'. The backslash is no candidate because it starts
  // escapes.
  for (char delimiter : std::string_view("\"'|$@~^`!?#%&*")) {
    if (used[static_cast<uint8_t>(delimiter)]) continue;
    AppendExprStringLiteral(code, escaped, static_cast<uint8_t>(delimiter));
    return 0;
  }
  *message = "the text holds every delimiter the compiler could use";
  return -1;
}

}  // namespace qv
