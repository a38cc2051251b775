#include "tools/script_compiler/script_compiler.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#ifdef _WIN32
#include <direct.h>
#else
#include <sys/stat.h>
#endif

#include "foundation/byte_reader.h"
#include "foundation/engine_config_file.h"
#include "foundation/error_texts.h"
#include "foundation/file_io.h"
#include "foundation/sjis_text.h"
#include "foundation/startup.h"
#include "script/expr_format.h"
#include "script/script_data.h"
#include "script/variables.h"
#include "tools/pack_builder.h"
#include "tools/script_compiler/command_list.h"
#include "tools/script_compiler/expr_compiler.h"
#include "tools/script_compiler/script_lexer.h"
#include "tools/script_files.h"

namespace qv {

namespace {

// The engine keeps at most 63 blocks and 63 loops open per task.
constexpr size_t kMaxOpenBlocks = 63;
constexpr const char* kStartLabel = "SYSTEM_START";

constexpr std::string_view kReservedWords[] = {
    "global", "int",   "float",  "string", "label",    "if",    "elseif",
    "else",   "end",   "loop",   "break",  "continue", "leave", "retry",
    "jump",   "gosub", "return", "resize", "sys",      "num",   "str"};

bool IsReserved(std::string_view name) {
  for (std::string_view word : kReservedWords)
    if (name == word) return true;
  return false;
}

const CommandEntry* FindPlainCommand(std::string_view name) {
  for (const CommandEntry& entry : kCommandList)
    if (name == entry.name) return &entry;
  return nullptr;
}

bool HasUtf8Mark(const std::string& text) { return text.compare(0, 3, "\xEF\xBB\xBF") == 0; }

std::string Where(const std::string& file, size_t line) {
  return file + ":" + std::to_string(line) + ": ";
}

template <typename T>
void PutRaw(std::vector<uint8_t>* out, T value) {
  uint8_t bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  out->insert(out->end(), bytes, bytes + sizeof(T));
}

// --- Declared variables.

struct Declaration {
  std::string name;
  VariableInfo info;
  bool global = false;
  uint16_t script = 0;
  std::vector<uint32_t> sizes;
  int64_t int_value = 0;
  double float_value = 0;
  std::vector<uint8_t> text_code;  // the initial text's byte code, empty for ""
  std::string file;
  size_t line = 0;
};

struct Variables {
  std::vector<Declaration> declarations;  // in number order
  std::map<std::string, size_t, std::less<>> globals;
  std::vector<std::map<std::string, size_t, std::less<>>> locals;  // by script
  std::set<uint32_t> system_used;

  const VariableInfo* Find(uint16_t script, std::string_view name) const {
    auto local = locals[script].find(name);
    if (local != locals[script].end()) return &declarations[local->second].info;
    auto global = globals.find(name);
    return global != globals.end() ? &declarations[global->second].info : nullptr;
  }
};

// --- Instructions as the second pass builds them.

struct ArgOut {
  uint8_t id = 0;
  uint8_t type = 0;
  uint8_t op = 0;
  std::vector<uint8_t> code;
  bool is_target = false;
  uint32_t target = 0;  // instruction index, stored in the record's length field
};

struct Instruction {
  uint8_t code = 0;
  uint16_t word = 0;
  uint32_t line = 0;
  std::vector<ArgOut> args;
};

struct OpenBlock {
  bool is_loop = false;
  uint32_t head = 0;         // the if or loop instruction
  int64_t open_branch = -1;  // the if or else-if whose "next" target is still open
  bool has_plain_else = false;
  size_t line = 0;
};

struct LabelUse {
  std::string name;
  std::string file;
  size_t line;
};

struct Compiler {
  const ScriptSources* sources = nullptr;
  std::vector<const SourceFile*> order;  // by script number
  Variables vars;
  std::vector<LabelRecord> labels;
  std::map<std::string, std::string, std::less<>> label_places;  // name -> "file:line"
  std::vector<LabelUse> label_uses;
  std::vector<std::vector<Instruction>> scripts;
  std::string error;

  // Current line.
  uint16_t script = 0;
  std::string file;
  size_t line = 0;
  std::vector<Token> tokens;
  size_t pos = 0;
  std::vector<OpenBlock> blocks;

  int Fail(const std::string& reason) {
    error = Where(file, line) + reason;
    return -1;
  }
  const Token& Peek() const { return tokens[pos]; }
  bool IsPunct(std::string_view p) const {
    return Peek().kind == TokenKind::kPunct && Peek().text == p;
  }
  bool IsName(std::string_view n) const {
    return Peek().kind == TokenKind::kName && Peek().text == n;
  }
  bool AtEnd() const { return Peek().kind == TokenKind::kEnd; }
  int ExpectEnd() {
    return AtEnd() ? 0 : Fail("unexpected '" + Peek().text + "' at the end of the statement");
  }

  ExprContext Context(bool declaring = false) {
    ExprContext context;
    uint16_t s = script;
    const Variables* v = &vars;
    context.lookup = [v, s](std::string_view name) { return v->Find(s, name); };
    context.system_variables_used = &vars.system_used;
    context.declaring = declaring;
    return context;
  }
  int Expr(CompiledExpr* out, bool declaring = false) {
    std::string message;
    if (CompileExpr(tokens, &pos, Context(declaring), out, &message) != 0) return Fail(message);
    return 0;
  }
  int NumberExpr(const char* what, CompiledExpr* out, bool evaluated_floating = false) {
    if (Expr(out) != 0) return -1;
    if (out->type == ValueType::kText) return Fail(std::string(what) + " must be a number");
    std::string message;
    if (CheckIntegerOps(*out, evaluated_floating, &message) != 0) return Fail(message);
    return 0;
  }

  std::vector<Instruction>& Code() { return scripts[script]; }
  uint32_t Here() { return static_cast<uint32_t>(Code().size()); }
  Instruction& Emit(uint8_t code) {
    Instruction instruction;
    instruction.code = code;
    instruction.line = static_cast<uint32_t>(line);
    Code().push_back(std::move(instruction));
    return Code().back();
  }
  static void AddArg(Instruction* instruction, uint8_t id, const CompiledExpr& expr,
                     uint8_t op = 0) {
    ArgOut arg;
    arg.id = id;
    arg.type = expr.EvaluatorType();
    arg.op = op;
    arg.code = expr.code;
    instruction->args.push_back(std::move(arg));
  }
  static void AddTarget(Instruction* instruction, uint8_t id) {
    ArgOut arg;
    arg.id = id;
    arg.is_target = true;
    instruction->args.push_back(std::move(arg));
  }
  size_t OpenCount(bool loops) const {
    size_t n = 0;
    for (const OpenBlock& block : blocks) n += block.is_loop == loops;
    return n;
  }

  int CheckName(const std::string& name, const char* what) {
    if (name.size() > kMaxNameBytes)
      return Fail(std::string(what) + " name longer than " + std::to_string(kMaxNameBytes) +
                  " bytes");
    if (IsReserved(name)) return Fail("'" + name + "' is a reserved word");
    return 0;
  }

  int Declare();
  int Statement();
  int Label();
  int If();
  int Else();
  int End();
  int Loop();
  int BreakOrContinue(const std::string& keyword);
  int Jump();
  int Gosub();
  int Return();
  int Resize();
  int Assignment();
  int Command();
  int Params(Instruction* instruction, uint8_t first_int_id, bool binder_uses_type_for_texts);

  int RunPass(bool declarations);
};

int Compiler::Declare() {
  bool global = IsName("global");
  if (global) ++pos;
  ValueType type;
  if (IsName("int"))
    type = ValueType::kInt;
  else if (IsName("float"))
    type = ValueType::kFloat;
  else if (IsName("string"))
    type = ValueType::kText;
  else
    return Fail("'global' must be followed by int, float or string");
  ++pos;
  if (Peek().kind != TokenKind::kName) return Fail("a variable name is missing");
  std::string name = Peek().text;
  ++pos;
  if (CheckName(name, "a variable") != 0) return -1;
  if (FindPlainCommand(name)) return Fail("'" + name + "' is the name of a command");
  auto place = [this](size_t index) {
    const Declaration& d = vars.declarations[index];
    return d.file + ":" + std::to_string(d.line);
  };
  if (auto it = vars.globals.find(name); it != vars.globals.end())
    return Fail("variable '" + name + "' is already declared at " + place(it->second));
  for (size_t s = 0; s < vars.locals.size(); ++s) {
    if (!global && s != script) continue;
    if (auto it = vars.locals[s].find(name); it != vars.locals[s].end())
      return Fail("variable '" + name + "' is already declared at " + place(it->second));
  }

  Declaration d;
  d.name = name;
  d.global = global;
  d.script = script;
  d.file = file;
  d.line = line;
  d.info.type = type;
  int64_t elements = 1;
  while (IsPunct("[")) {
    ++pos;
    if (Peek().kind != TokenKind::kInt || Peek().int_value < 1)
      return Fail("an array size must be a whole number of 1 or more");
    elements *= Peek().int_value;
    d.sizes.push_back(static_cast<uint32_t>(Peek().int_value));
    ++pos;
    if (!IsPunct("]")) return Fail("']' expected");
    ++pos;
    if (d.sizes.size() > kMaxDimensions) return Fail("more than 8 dimensions");
    if (elements > kMaxElementCount) return Fail("more than 4000000 elements");
  }
  d.info.dimensions = static_cast<uint8_t>(d.sizes.size());
  if (IsPunct("=")) {
    ++pos;
    // Initial values are set before any script runs: they cannot read script variables.
    bool reads_variable = false;
    ExprContext context;
    context.lookup = [&reads_variable](std::string_view) -> const VariableInfo* {
      reads_variable = true;
      return nullptr;
    };
    context.system_variables_used = &vars.system_used;
    CompiledExpr value;
    std::string message;
    if (CompileExpr(tokens, &pos, context, &value, &message) != 0)
      return Fail(reads_variable ? "an initial value cannot read variables" : message);
    if (type == ValueType::kInt) {
      if (!value.is_literal || value.type != ValueType::kInt)
        return Fail("the initial value of an int is a whole number");
      d.int_value = value.int_value;
    } else if (type == ValueType::kFloat) {
      if (!value.is_literal) return Fail("the initial value of a float is a number");
      d.float_value = value.type == ValueType::kFloat ? value.float_value
                                                      : static_cast<double>(value.int_value);
    } else {
      if (value.type != ValueType::kText) return Fail("the initial value of a string is a text");
      // The engine evaluates it with integer arithmetic.
      if (value.floating) return Fail("an initial text cannot use doubles");
      if (value.code.size() > 0xFFFF) return Fail("the initial text is too long");
      d.text_code = value.code;
    }
  }
  if (ExpectEnd() != 0) return -1;
  uint32_t number = kFirstDeclaredVariable + static_cast<uint32_t>(vars.declarations.size());
  if (number > kMaxVariableNumber)
    return Fail("more than " + std::to_string(kMaxVariableNumber - kFirstDeclaredVariable + 1) +
                " variables");
  d.info.number = static_cast<uint16_t>(number);
  (global ? vars.globals : vars.locals[script])[name] = vars.declarations.size();
  vars.declarations.push_back(std::move(d));
  return 0;
}

int Compiler::Label() {
  ++pos;
  if (Peek().kind != TokenKind::kName) return Fail("a label name is missing");
  std::string name = Peek().text;
  ++pos;
  if (CheckName(name, "a label") != 0 || ExpectEnd() != 0) return -1;
  if (auto it = label_places.find(name); it != label_places.end())
    return Fail("label '" + name + "' is already defined at " + it->second);
  label_places[name] = file + ":" + std::to_string(line);
  LabelRecord label;
  label.name = name;
  label.instruction = Here();
  label.script = script;
  label.block_depth = static_cast<int8_t>(OpenCount(false));
  label.loop_depth = static_cast<int8_t>(OpenCount(true));
  labels.push_back(label);
  return 0;
}

int Compiler::If() {
  ++pos;
  CompiledExpr cond;
  if (NumberExpr("a condition", &cond) != 0 || ExpectEnd() != 0) return -1;
  if (OpenCount(false) >= kMaxOpenBlocks) return Fail("more than 63 if blocks open");
  uint32_t head = Here();
  Instruction& instruction = Emit(kCmdCodeIf);
  AddArg(&instruction, kIfCondition, cond);
  AddTarget(&instruction, kIfNext);
  AddTarget(&instruction, kIfEnd);
  OpenBlock block;
  block.head = head;
  block.open_branch = head;
  block.line = line;
  blocks.push_back(block);
  return 0;
}

int Compiler::Else() {
  bool has_cond = IsName("elseif");
  ++pos;
  if (!has_cond && IsName("if")) {
    has_cond = true;
    ++pos;
  }
  if (blocks.empty()) return Fail("'else' without an open 'if'");
  if (blocks.back().is_loop)
    return Fail("'else' inside the loop opened at line " + std::to_string(blocks.back().line) +
                ": close the loop first");
  if (blocks.back().has_plain_else)
    return Fail("the if block of line " + std::to_string(blocks.back().line) +
                " already had its plain 'else'");
  CompiledExpr cond;
  if (has_cond && NumberExpr("a condition", &cond) != 0) return -1;
  if (ExpectEnd() != 0) return -1;
  // The branch before this one ends by going to the block's end.
  Emit(kCmdCodeIfBranchEnd);
  uint32_t at = Here();
  Instruction& instruction = Emit(kCmdCodeElse);
  if (has_cond) {
    AddArg(&instruction, kElseCondition, cond);
    AddTarget(&instruction, kElseNext);
  }
  OpenBlock& block = blocks.back();
  // Records stand in id order, so an id is also the record's position.
  static_assert(int{kIfNext} == int{kElseNext}, "if and else-if keep their next branch at one place");
  Code()[static_cast<size_t>(block.open_branch)].args[kIfNext].target = at;
  block.open_branch = has_cond ? at : -1;
  block.has_plain_else = !has_cond;
  return 0;
}

int Compiler::End() {
  ++pos;
  bool loop = IsName("loop");
  if (!loop && !IsName("if")) return Fail("'end' must be followed by 'if' or 'loop'");
  ++pos;
  if (ExpectEnd() != 0) return -1;
  const char* what = loop ? "'end loop'" : "'end if'";
  if (blocks.empty()) return Fail(std::string(what) + " without an open " + (loop ? "loop" : "if"));
  if (blocks.back().is_loop != loop)
    return Fail(std::string(what) + " but the innermost open block is the " +
                (loop ? "if" : "loop") + " of line " + std::to_string(blocks.back().line));
  uint32_t at = Here();
  Emit(loop ? kCmdCodeLoopEnd : kCmdCodeIfEnd);
  Code()[blocks.back().head].args[loop ? uint8_t{kLoopBeginEnd} : uint8_t{kIfEnd}].target = at;
  blocks.pop_back();
  return 0;
}

int Compiler::Loop() {
  ++pos;
  CompiledExpr count;
  if (NumberExpr("a loop count", &count) != 0 || ExpectEnd() != 0) return -1;
  if (OpenCount(true) >= kMaxOpenBlocks) return Fail("more than 63 loops open");
  uint32_t head = Here();
  Instruction& instruction = Emit(kCmdCodeLoopBegin);
  AddArg(&instruction, kLoopBeginCount, count);
  AddTarget(&instruction, kLoopBeginEnd);
  OpenBlock block;
  block.is_loop = true;
  block.head = head;
  block.line = line;
  blocks.push_back(block);
  return 0;
}

int Compiler::BreakOrContinue(const std::string& keyword) {
  ++pos;
  bool loops = keyword == "break" || keyword == "continue";
  size_t open = OpenCount(loops);
  if (open == 0) return Fail("'" + keyword + "' outside " + (loops ? "a loop" : "an if block"));
  uint8_t code = keyword == "break"      ? kCmdCodeLoopBreak
                 : keyword == "continue" ? kCmdCodeLoopContinue
                 : keyword == "leave"    ? kCmdCodeIfBreak
                                         : kCmdCodeIfContinue;
  Instruction instruction;
  instruction.code = code;
  instruction.line = static_cast<uint32_t>(line);
  if (!AtEnd()) {
    CompiledExpr count;
    if (NumberExpr("a count", &count) != 0) return -1;
    if (count.is_literal && count.type == ValueType::kInt &&
        (count.int_value < 1 || static_cast<uint64_t>(count.int_value) > open))
      return Fail("'" + keyword + " " + std::to_string(count.int_value) + "' but " +
                  std::to_string(open) + (loops ? " loop(s)" : " if block(s)") + " are open");
    AddArg(&instruction, kLeaveCount, count);
  }
  if (ExpectEnd() != 0) return -1;
  Code().push_back(std::move(instruction));
  return 0;
}

// A label: a name (checked once every script is read) or a text expression (looked up when it
// runs). The engine reads label texts with integer arithmetic.
int ParseLabelArg(Compiler* c, CompiledExpr* label) {
  if (c->Peek().kind == TokenKind::kName && !IsReserved(c->Peek().text)) {
    std::string name = c->Peek().text;
    ++c->pos;
    std::string message;
    *label = CompiledExpr();
    label->type = ValueType::kText;
    if (AppendTextLiteral(&label->code, name, &message) != 0) return c->Fail(message);
    c->label_uses.push_back({name, c->file, c->line});
    return 0;
  }
  if (c->Expr(label) != 0) return -1;
  if (label->type != ValueType::kText) return c->Fail("a label is given by its name or as a text");
  if (label->floating) return c->Fail("a label text cannot use doubles");
  return 0;
}

int Compiler::Jump() {
  ++pos;
  CompiledExpr label;
  if (ParseLabelArg(this, &label) != 0 || ExpectEnd() != 0) return -1;
  AddArg(&Emit(kCmdCodeJump), kJumpLabel, label);
  return 0;
}

// Parameters or return values, sorted by their type into the engine's three rows; the
// instruction word tells how many of each there are.
int Compiler::Params(Instruction* instruction, uint8_t first_int_id, bool is_call) {
  int counts[3] = {};
  for (;;) {
    CompiledExpr value;
    if (Expr(&value) != 0) return -1;
    int row = static_cast<int>(value.type) - 1;
    if (counts[row] == kCallValuesPerKind)
      return Fail("more than 16 " +
                  std::string(row == 0   ? "integer"
                              : row == 1 ? "double"
                                         : "text") +
                  " values");
    std::string message;
    // Doubles are evaluated with floating arithmetic; a call's texts with integer arithmetic.
    if (CheckIntegerOps(value, row == 1, &message) != 0) return Fail(message);
    if (is_call && row == 2 && value.floating)
      return Fail("a text parameter is evaluated with integer arithmetic: it cannot use doubles");
    AddArg(instruction, static_cast<uint8_t>(first_int_id + row * kCallValuesPerKind + counts[row]),
           value);
    ++counts[row];
    if (!IsPunct(",")) break;
    ++pos;
  }
  instruction->word =
      static_cast<uint16_t>((counts[0] << 11) | (counts[1] << 6) | (counts[2] << 1));
  return 0;
}

int Compiler::Gosub() {
  ++pos;
  Instruction instruction;
  instruction.code = kCmdCodeGosub;
  instruction.line = static_cast<uint32_t>(line);
  CompiledExpr label;
  if (ParseLabelArg(this, &label) != 0) return -1;
  AddArg(&instruction, kGosubLabel, label);
  if (IsPunct("(")) {
    ++pos;
    if (!IsPunct(")") && Params(&instruction, kGosubFirstInt, true) != 0) return -1;
    if (!IsPunct(")")) return Fail("',' or ')' expected");
    ++pos;
  }
  if (ExpectEnd() != 0) return -1;
  Code().push_back(std::move(instruction));
  return 0;
}

int Compiler::Return() {
  ++pos;
  Instruction instruction;
  instruction.code = kCmdCodeReturn;
  instruction.line = static_cast<uint32_t>(line);
  if (!AtEnd() && Params(&instruction, kReturnFirstInt, false) != 0) return -1;
  if (ExpectEnd() != 0) return -1;
  Code().push_back(std::move(instruction));
  return 0;
}

int Compiler::Resize() {
  ++pos;
  if (Peek().kind != TokenKind::kName || !vars.Find(script, Peek().text))
    return Fail("resize takes a declared variable");
  const VariableInfo info = *vars.Find(script, Peek().text);
  std::string name = Peek().text;
  CompiledExpr target;
  if (Expr(&target, true) != 0) return -1;
  if (!target.is_variable || target.has_sigil || target.whole_variable)
    return Fail("resize takes a variable and its sizes");
  // The compiler checks every subscript against the declared dimension count; a resize keeps it.
  if (target.index_count != info.dimensions)
    return Fail("'" + name + "' has " + std::to_string(info.dimensions) +
                " dimension(s): resize gives the size of each");
  CompiledExpr value;
  if (IsPunct("=")) {
    ++pos;
    if (Expr(&value) != 0) return -1;
    if ((value.type == ValueType::kText) != (info.type == ValueType::kText))
      return Fail(info.type == ValueType::kText ? "'" + name + "' takes a text"
                                                : "'" + name + "' takes a number");
    std::string message;
    if (CheckIntegerOps(value, false, &message) != 0) return Fail(message);
    if (info.type == ValueType::kText && value.floating)
      return Fail(
          "the text of a resize is evaluated with integer arithmetic: it cannot use doubles");
  } else if (info.type == ValueType::kText) {
    value.type = ValueType::kText;
    std::string message;
    AppendTextLiteral(&value.code, "", &message);
  } else {
    AppendIntLiteral(&value.code, 0);
  }
  if (ExpectEnd() != 0) return -1;
  uint8_t code = info.type == ValueType::kInt     ? kCmdCodeVarDeclareInt
                 : info.type == ValueType::kFloat ? kCmdCodeVarDeclareFloat
                                                  : kCmdCodeVarDeclareString;
  Instruction& instruction = Emit(code);
  AddArg(&instruction, kVarDeclareVariable, target);
  instruction.args[kVarDeclareVariable].type = 1;
  AddArg(&instruction, kVarDeclareValue, value);
  return 0;
}

int Compiler::Assignment() {
  CompiledExpr target;
  if (Expr(&target) != 0) return -1;
  if (!target.is_variable || target.has_sigil) return Fail("only a variable can be assigned to");
  static constexpr std::string_view kOps[] = {"=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^="};
  int op = -1;
  for (int i = 0; i < 9; ++i)
    if (IsPunct(kOps[i])) op = i;
  if (op < 0) return Fail("'=' or an assignment operator expected");
  ++pos;
  CompiledExpr value;
  if (Expr(&value) != 0 || ExpectEnd() != 0) return -1;
  if (target.whole_variable && op != 0) return Fail("a whole array is only set with '='");
  if (target.variable_type == ValueType::kText) {
    if (value.type != ValueType::kText)
      return Fail("a string variable takes a text (str() makes one of a number)");
    if (op > 1) return Fail("a string variable takes only = and +=");
  } else {
    if (value.type == ValueType::kText)
      return Fail("a number variable takes a number (num() reads one from a text)");
  }
  std::string message;
  // The engine computes a double variable's new value with floating arithmetic.
  if (CheckIntegerOps(value, target.variable_type == ValueType::kFloat, &message) != 0)
    return Fail(message);
  Instruction& instruction = Emit(kCmdCodeLet);
  AddArg(&instruction, kLetTarget, target, static_cast<uint8_t>(op));
  instruction.args[kLetTarget].type = 1;  // the target is evaluated only to name the variable
  AddArg(&instruction, kLetValue, value);
  return 0;
}

int Compiler::Command() {
  std::string name = Peek().text;
  const CommandEntry* entry = FindPlainCommand(name);
  if (!entry) return Fail("unknown command or variable '" + name + "'");
  if (entry->form != kPlainCommand) return Fail("'" + name + "' is not written as a command");
  ++pos;
  Instruction instruction;
  instruction.code = entry->code;
  instruction.line = static_cast<uint32_t>(line);
  std::set<uint8_t> given;
  if (IsPunct("(")) {
    ++pos;
    while (!IsPunct(")")) {
      if (Peek().kind != TokenKind::kName) return Fail("an argument name expected");
      std::string arg_name = Peek().text;
      int id = -1;
      for (int i = 0; i < kMaxEntryArgs && entry->args[i].name; ++i)
        if (arg_name == entry->args[i].name) id = entry->args[i].id;
      if (id < 0) return Fail("command '" + name + "' has no argument '" + arg_name + "'");
      if (!given.insert(static_cast<uint8_t>(id)).second)
        return Fail("argument '" + arg_name + "' is given twice");
      ++pos;
      static constexpr std::string_view kOps[] = {"=", "+=", "-=", "*=", "/="};
      int op = -1;
      for (int i = 0; i < 5; ++i)
        if (IsPunct(kOps[i])) op = i;
      if (op < 0) return Fail("'=' expected after '" + arg_name + "'");
      ++pos;
      CompiledExpr value;
      if (Expr(&value) != 0) return -1;
      const ArgEntry& arg = entry->args[id];
      if (arg.value_kind == kArgNumber && value.type == ValueType::kText)
        return Fail("argument '" + arg_name + "' takes a number");
      if (arg.value_kind == kArgText && value.type != ValueType::kText)
        return Fail("argument '" + arg_name + "' takes a text");
      std::string message;
      if (CheckIntegerOps(value, false, &message) != 0) return Fail(message);
      AddArg(&instruction, static_cast<uint8_t>(id), value, static_cast<uint8_t>(op));
      if (IsPunct(",")) {
        ++pos;
        if (IsPunct(")")) return Fail("an argument expected after ','");
      } else if (!IsPunct(")")) {
        return Fail("',' or ')' expected");
      }
    }
    ++pos;
  }
  if (ExpectEnd() != 0) return -1;
  Code().push_back(std::move(instruction));
  return 0;
}

int Compiler::Statement() {
  if (AtEnd()) return 0;
  if (Peek().kind != TokenKind::kName) return Fail("a statement starts with a name");
  const std::string word = Peek().text;
  if (word == "global" || word == "int" || word == "float" || word == "string") return 0;
  if (word == "label") return Label();
  if (word == "if") return If();
  if (word == "elseif" || word == "else") return Else();
  if (word == "end") return End();
  if (word == "loop") return Loop();
  if (word == "break" || word == "continue" || word == "leave" || word == "retry")
    return BreakOrContinue(word);
  if (word == "jump") return Jump();
  if (word == "gosub") return Gosub();
  if (word == "return") return Return();
  if (word == "resize") return Resize();
  if (word == "sys" || vars.Find(script, word)) return Assignment();
  return Command();
}

int Compiler::RunPass(bool declarations) {
  for (size_t s = 0; s < order.size(); ++s) {
    script = static_cast<uint16_t>(s);
    file = order[s]->name;
    blocks.clear();
    std::vector<std::string_view> lines = SplitLines(order[s]->text);
    for (line = 1; line <= lines.size(); ++line) {
      std::string message;
      if (TokenizeLine(lines[line - 1], &tokens, &message) != 0) return Fail(message);
      pos = 0;
      if (declarations) {
        if ((IsName("global") || IsName("int") || IsName("float") || IsName("string")) &&
            Declare() != 0)
          return -1;
      } else if (Statement() != 0) {
        return -1;
      }
    }
    if (!blocks.empty()) {
      line = blocks.back().line;
      return Fail(blocks.back().is_loop ? "'loop' is not closed with 'end loop'"
                                        : "'if' is not closed with 'end if'");
    }
  }
  return 0;
}

// --- The project file: "key = value" lines.

struct Project {
  EngineConfig config;
  std::string first;
};

int ParseProject(const SourceFile& source, Project* project, std::string* error) {
  project->config.title.clear();
  std::vector<std::string_view> lines = SplitLines(source.text);
  for (size_t n = 1; n <= lines.size(); ++n) {
    std::string_view line = lines[n - 1];
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos || line.substr(start, 2) == "//") continue;
    size_t equals = line.find('=');
    auto trim = [](std::string_view text) {
      size_t a = text.find_first_not_of(" \t");
      size_t b = text.find_last_not_of(" \t");
      return a == std::string_view::npos ? std::string() : std::string(text.substr(a, b - a + 1));
    };
    if (equals == std::string_view::npos) {
      *error = Where(source.name, n) + "a line is 'key = value'";
      return -1;
    }
    std::string key = trim(line.substr(0, equals));
    std::string value = trim(line.substr(equals + 1));
    if (key == "title") {
      if (value.size() > kMaxTitleBytes) {
        *error = Where(source.name, n) + "a title longer than 128 bytes";
        return -1;
      }
      project->config.title = value;
      continue;
    }
    if (key == "first") {
      project->first = value;
      continue;
    }
    char* end = nullptr;
    long number = std::strtol(value.c_str(), &end, 10);
    if (value.empty() || *end != 0) {
      *error = Where(source.name, n) + "'" + key + "' takes a whole number";
      return -1;
    }
    struct Switch {
      const char* key;
      long max;
      uint8_t* field;
    } switches[] = {
        {"show_at_first_frame", 1, &project->config.show_after_first_frame},
        {"engine_thread", 1, &project->config.engine_thread},
        {"debug", 1, &project->config.debug_mode},
        {"sound", 2, &project->config.sound_switch},
        {"resizable", 1, &project->config.resizable},
        {"framed", 1, &project->config.framed},
    };
    bool known = false;
    for (const Switch& s : switches) {
      if (key != s.key) continue;
      if (number < 0 || number > s.max) {
        *error = Where(source.name, n) + "'" + key + "' is 0.." + std::to_string(s.max);
        return -1;
      }
      *s.field = static_cast<uint8_t>(number);
      known = true;
    }
    if (key == "width") {
      project->config.client_width = static_cast<int32_t>(number);
      known = number >= 0 && number <= 8192;
    } else if (key == "height") {
      project->config.client_height = static_cast<int32_t>(number);
      known = number >= 0 && number <= 8192;
    } else if (!known) {
      *error = Where(source.name, n) + "unknown setting '" + key + "'";
      return -1;
    }
    if (!known) {
      *error = Where(source.name, n) + "'" + key + "' is 0..8192";
      return -1;
    }
  }
  int32_t w = project->config.client_width;
  int32_t h = project->config.client_height;
  if (!(w == 0 && h == 0) && (w < 128 || h < 16)) {
    *error = source.name + ": the window is 0 x 0 (the screen's size) or at least 128 x 16";
    return -1;
  }
  return 0;
}

// --- Error texts: "NUMBER text" lines, with \n, \t and \\ in the text.

int WriteErrorTexts(const SourceFile* source, std::vector<uint8_t>* out, std::string* error) {
  std::vector<uint8_t> entries;
  uint32_t count = 0;
  std::set<uint32_t> numbers;
  if (source) {
    std::vector<std::string_view> lines = SplitLines(source->text);
    for (size_t n = 1; n <= lines.size(); ++n) {
      std::string_view line = lines[n - 1];
      size_t start = line.find_first_not_of(" \t");
      if (start == std::string_view::npos || line.substr(start, 2) == "//") continue;
      size_t digits = start;
      while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
      if (digits == start || digits - start > 9 || digits == line.size() ||
          (line[digits] != ' ' && line[digits] != '\t')) {
        *error = Where(source->name, n) + "a line is 'NUMBER text'";
        return -1;
      }
      uint32_t number =
          static_cast<uint32_t>(std::stoul(std::string(line.substr(start, digits - start))));
      if (!numbers.insert(number).second) {
        *error = Where(source->name, n) + "error " + std::to_string(number) + " is given twice";
        return -1;
      }
      std::string_view raw = line.substr(digits + 1);
      std::string text;
      for (size_t i = 0; i < raw.size();) {
        size_t length = SjisCharLength(raw, i);
        if (length == 1 && raw[i] == '\\' && i + 1 < raw.size()) {
          char e = raw[i + 1];
          text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
          i += 2;
          continue;
        }
        text.append(raw.substr(i, length));
        i += length;
      }
      PutU32(&entries, number);
      entries.insert(entries.end(), text.begin(), text.end());
      entries.push_back(0);
      ++count;
    }
  }
  out->assign({'Q', 'V', 'E', 0});
  PutU32(out, kDataVersion);
  PutU32(out, count);
  PutU32(out, 0);
  out->insert(out->end(), entries.begin(), entries.end());
  return 0;
}

// --- Variable definitions.

std::vector<uint8_t> WriteVariableDefs(const Variables& vars) {
  std::vector<uint8_t> out = {'Q', 'V', 'V', 0};
  PutU32(&out, kDataVersion);
  PutU16(&out, static_cast<uint16_t>(vars.system_used.size() + vars.declarations.size()));
  // The engine reads a system variable by the type its record declares: those the scripts name
  // are declared at start-up, ahead of everything else.
  for (uint32_t number : vars.system_used) {
    const SystemVariableEntry* entry = FindSystemVariable(number);
    out.insert(out.end(), {1, 0});
    PutU16(&out, 0);
    PutU16(&out, static_cast<uint16_t>(number));
    out.push_back(entry->type);
    out.push_back(entry->elements ? 1 : 0);
    if (entry->elements) PutU32(&out, entry->elements);
    if (entry->type == kSysText)
      PutU16(&out, 0);
    else
      PutRaw<int64_t>(&out, 0);
  }
  for (const Declaration& d : vars.declarations) {
    out.push_back(d.global ? 1 : 2);
    out.push_back(0);
    PutU16(&out, d.script);
    PutU16(&out, d.info.number);
    out.push_back(static_cast<uint8_t>(d.info.type));
    out.push_back(d.info.dimensions);
    for (uint32_t size : d.sizes) PutU32(&out, size);
    if (d.info.type == ValueType::kInt) {
      PutRaw(&out, d.int_value);
    } else if (d.info.type == ValueType::kFloat) {
      PutRaw(&out, d.float_value);
    } else {
      PutU16(&out, static_cast<uint16_t>(d.text_code.size()));
      out.insert(out.end(), d.text_code.begin(), d.text_code.end());
    }
  }
  return out;
}

DecodedScript BuildScript(const std::vector<Instruction>& code) {
  DecodedScript s;
  s.instruction_count = static_cast<uint32_t>(code.size());
  for (const Instruction& instruction : code) {
    s.command_codes.push_back(instruction.code);
    s.arg_counts.push_back(static_cast<uint8_t>(instruction.args.size()));
    s.words.push_back(instruction.word);
    s.line_numbers.push_back(instruction.line);
    s.first_arg.push_back(static_cast<uint32_t>(s.args.size()));
    for (const ArgOut& arg : instruction.args) {
      ArgRecord record = {arg.id, 0, arg.type, arg.op, 0, 0};
      if (arg.is_target) {
        record.expr_length = arg.target;
      } else {
        record.expr_length = static_cast<uint32_t>(arg.code.size());
        record.expr_offset = static_cast<uint32_t>(s.expr_pool.size());
        s.expr_pool.insert(s.expr_pool.end(), arg.code.begin(), arg.code.end());
      }
      s.args.push_back(record);
    }
  }
  return s;
}

}  // namespace

int ReadScriptFolder(const std::string& folder, ScriptSources* sources, std::string* error) {
  *sources = ScriptSources();
  std::vector<std::string> names;
  if (!ListFolder(folder, [&](const std::string& name, bool is_folder) {
        if (!is_folder && EndsWithNoCase(name, ".txt")) names.push_back(name);
      })) {
    *error = "cannot read the folder " + folder;
    return -1;
  }
  std::sort(names.begin(), names.end());
  auto read = [&](const std::string& name, SourceFile* out) {
    out->name = name;
    std::string path = folder + "/" + name;
    std::FILE* in = OpenFile(path, "rb");
    int64_t size = in ? FileSize(in) : -1;
    if (size < 0) {
      if (in) std::fclose(in);
      *error = "cannot read " + path;
      return false;
    }
    out->text.resize(static_cast<size_t>(size));
    bool ok = std::fread(out->text.data(), 1, out->text.size(), in) == out->text.size();
    std::fclose(in);
    if (!ok) *error = "cannot read " + path;
    return ok;
  };
  for (const std::string& name : names) {
    sources->scripts.emplace_back();
    if (!read(name, &sources->scripts.back())) return -1;
  }
  if (FileExists(folder + "/" + kProjectFileName)) {
    sources->has_project = true;
    if (!read(kProjectFileName, &sources->project)) return -1;
  }
  if (FileExists(folder + "/" + kErrorTextsFileName)) {
    sources->has_error_texts = true;
    if (!read(kErrorTextsFileName, &sources->error_texts)) return -1;
  }
  return 0;
}

int CompileScripts(const ScriptSources& sources, std::vector<CompiledFile>* files,
                   std::string* error, CompileSummary* summary) {
  files->clear();
  // Sources are Shift-JIS; a UTF-8 file would compile into texts the engine shows as garbage.
  auto refuse_utf8 = [error](const SourceFile& source) {
    if (!HasUtf8Mark(source.text)) return false;
    *error = Where(source.name, 1) +
             "the file starts with a UTF-8 byte-order mark: save it as Shift-JIS";
    return true;
  };
  for (const SourceFile& source : sources.scripts)
    if (refuse_utf8(source)) return -1;
  if (sources.has_project && refuse_utf8(sources.project)) return -1;
  if (sources.has_error_texts && refuse_utf8(sources.error_texts)) return -1;

  Project project;
  if (sources.has_project && ParseProject(sources.project, &project, error) != 0) return -1;

  Compiler c;
  c.sources = &sources;
  for (const SourceFile& source : sources.scripts) c.order.push_back(&source);
  if (!project.first.empty()) {
    auto it = std::find_if(c.order.begin(), c.order.end(),
                           [&](const SourceFile* s) { return s->name == project.first; });
    if (it == c.order.end()) {
      *error = sources.project.name + ": the first script '" + project.first + "' is not there";
      return -1;
    }
    std::rotate(c.order.begin(), it, it + 1);
  }
  if (c.order.empty()) {
    *error = "no script (*.txt) to compile";
    return -1;
  }
  if (c.order.size() > kMaxScripts) {
    *error = "more than " + std::to_string(kMaxScripts) + " scripts";
    return -1;
  }
  c.vars.locals.resize(c.order.size());
  c.scripts.resize(c.order.size());
  if (c.RunPass(true) != 0 || c.RunPass(false) != 0) {
    *error = c.error;
    return -1;
  }
  for (const LabelUse& use : c.label_uses) {
    if (c.label_places.count(use.name)) continue;
    *error = Where(use.file, use.line) + "unknown label '" + use.name + "'";
    return -1;
  }
  if (!c.label_places.count(kStartLabel)) {
    *error = std::string("no script has the label ") + kStartLabel + ", where the game starts";
    return -1;
  }

  std::vector<uint8_t> error_texts;
  if (WriteErrorTexts(sources.has_error_texts ? &sources.error_texts : nullptr, &error_texts,
                      error) != 0)
    return -1;

  DataKeys keys;
  BuildPackNameTableAndScriptKey(&keys);
  uint32_t highest = kFirstDeclaredVariable - 1 + static_cast<uint32_t>(c.vars.declarations.size());
  std::vector<std::string> names;
  for (const SourceFile* source : c.order) names.push_back(source->name);

  files->push_back({kCommandDefsFile, WriteCommandDefs(BuildCommandDefs())});
  files->push_back(
      {kVariableHeaderFile, WriteVariableHeader(highest, static_cast<uint32_t>(c.order.size()))});
  files->push_back({kScriptListFile, WriteScriptList(names, std::vector<uint32_t>(names.size()))});
  files->push_back({kVariableDefsFile, WriteVariableDefs(c.vars)});
  files->push_back({kLabelFile, WriteLabelTable(c.labels)});
  uint32_t instructions = 0;
  for (size_t s = 0; s < c.scripts.size(); ++s) {
    instructions += static_cast<uint32_t>(c.scripts[s].size());
    files->push_back({ScriptFileName(static_cast<uint32_t>(s)),
                      EncodeScriptFile(BuildScript(c.scripts[s]), keys.script_key)});
  }
  files->push_back({"qvbin\\qve.qbn", std::move(error_texts)});
  files->push_back({kEngineConfigFile, WriteEngineConfig(project.config, kDataVersion)});
  if (summary) {
    summary->scripts = static_cast<uint32_t>(c.order.size());
    summary->instructions = instructions;
    summary->variables = static_cast<uint32_t>(c.vars.declarations.size());
    summary->labels = static_cast<uint32_t>(c.labels.size());
  }
  return 0;
}

int WriteCompiledFiles(const std::string& output_folder, const std::vector<CompiledFile>& files,
                       std::string* error) {
  // '/' separates folders on both systems the writer runs on.
  auto make_folder = [](const std::string& path) {
#ifdef _WIN32
    _mkdir(path.c_str());
#else
    mkdir(path.c_str(), 0755);
#endif
  };
  make_folder(output_folder);
  make_folder(output_folder + "/qvbin");
  for (const CompiledFile& file : files) {
    std::string name = file.name;
    std::replace(name.begin(), name.end(), '\\', '/');
    if (!WriteFileAtomically(output_folder + "/" + name, file.bytes, error)) return -1;
  }
  return 0;
}

}  // namespace qv
