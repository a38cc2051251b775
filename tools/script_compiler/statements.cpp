// The statement pass: each line of a script becomes instructions, with the block and loop
// structure resolved into the instruction indices the engine's control-flow commands follow.
#include <string>

#include "script/command_codes.h"
#include "tools/script_compiler/command_list.h"
#include "tools/script_compiler/script_writer_internal.h"

namespace qv::script_writer {

namespace {

// The engine keeps at most 63 blocks and 63 loops open per task.
constexpr size_t kMaxOpenBlocks = 63;

// Beyond keeping variable and label names apart from keywords, this list makes `jump str(x)` reach
// the expression parser: ParseLabelArg takes a first word found here as the start of an
// expression, not as a label.
constexpr std::string_view kReservedWords[] = {
    "global", "int",   "float",  "string", "label",    "if",    "elseif",
    "else",   "end",   "loop",   "break",  "continue", "leave", "retry",
    "jump",   "gosub", "return", "resize", "sys",      "num",   "str"};

bool IsReserved(std::string_view name) {
  for (std::string_view word : kReservedWords)
    if (name == word) return true;
  return false;
}

// Searches entries of every form, not only plain ones. Declare relies on that to refuse each
// command name to variables, while Command checks the form itself.
const CommandEntry* FindPlainCommand(std::string_view name) {
  for (const CommandEntry& entry : kCommandList)
    if (name == entry.name) return &entry;
  return nullptr;
}

// A label: a name (checked once every script is read) or a text expression (looked up when it
// runs). The engine reads label texts with integer arithmetic.
int ParseLabelArg(Compiler* c, CompiledExpr* label) {
  // A bare name is a label even when a string variable has the same name; the variable's content
  // is not read. Checking here that the label exists would refuse jumps to labels defined further
  // down.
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

}  // namespace

// The limit counts bytes, so a two-byte Shift-JIS character counts twice. WriteLabelTable stores a
// label's length in one byte, so the limit must stay at 255 or below.
int Compiler::CheckName(const std::string& name, const char* what) {
  if (name.size() > kMaxNameBytes)
    return Fail(std::string(what) + " name longer than " + std::to_string(kMaxNameBytes) +
                " bytes");
  if (IsReserved(name)) return Fail("'" + name + "' is a reserved word");
  return 0;
}

// Handles one declaration line from left to right: type, name, sizes, initial value, save group.
// The record enters vars only after the whole line has been accepted, so a failed line leaves no
// variable and uses up no number.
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
  // A local clashes only with locals of its own script, a global with those of every script.
  // Together with the search of the globals above, no name can hide another, whichever of the two
  // is declared first.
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
    // The lookup marks that a name was asked for, so that a failure can be reported as a forbidden
    // read instead of with the parser's own message.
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
      // A whole number is accepted and converted, so `float x = 3` stores 3.0.
      d.float_value = value.type == ValueType::kFloat ? value.float_value
                                                      : static_cast<double>(value.int_value);
    } else {
      if (value.type != ValueType::kText) return Fail("the initial value of a string is a text");
      // The engine evaluates it with integer arithmetic.
      if (value.floating) return Fail("an initial text cannot use doubles");
      // WriteVariableDefs puts this length in a 16-bit field; 65536 bytes would be written as 0
      // and shift everything after it.
      if (value.code.size() > 0xFFFF) return Fail("the initial text is too long");
      d.text_code = value.code;
    }
  }
  // `group N` (1..4) puts the variable in save group N of its type, which the save and load
  // commands name with their group arguments.
  if (IsName("group")) {
    ++pos;
    if (Peek().kind != TokenKind::kInt || Peek().int_value < 1 || Peek().int_value > 4)
      return Fail("a save group is 1, 2, 3 or 4");
    d.attribute = static_cast<uint8_t>(Peek().int_value);
    ++pos;
  }
  if (ExpectEnd() != 0) return -1;
  // Numbers follow the order of declaration over all scripts: the first variable gets
  // kFirstDeclaredVariable, the next one more. Locals of different scripts share this one
  // sequence, so equal names still get different numbers.
  uint32_t number = kFirstDeclaredVariable + static_cast<uint32_t>(vars.declarations.size());
  if (number > kMaxVariableNumber)
    return Fail("more than " + std::to_string(kMaxVariableNumber - kFirstDeclaredVariable + 1) +
                " variables");
  d.info.number = static_cast<uint16_t>(number);
  (global ? vars.globals : vars.locals[script])[name] = vars.declarations.size();
  // The map entry above holds the size before this push, which is the index the record gets here;
  // pushing first would make it point one too far.
  vars.declarations.push_back(std::move(d));
  return 0;
}

// A label emits no instruction; it records the index of the next one. label_places is kept from
// script to script, so a name can be defined only once in the whole program.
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
  // The depths tell how many ifs and loops enclose the label. Both stay within int8_t, as If and
  // Loop refuse to open more than 63.
  label.block_depth = static_cast<int8_t>(OpenCount(false));
  label.loop_depth = static_cast<int8_t>(OpenCount(true));
  labels.push_back(label);
  return 0;
}

// Both targets are unknown at this point. Else fills in kIfNext when a further branch appears, End
// fills in kIfEnd. Take `if` at 10, a body at 11 and 12, `else` giving 13 and 14, and `end if` at
// 17: next becomes 14 and end 17.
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
  Open(false, head);
  return 0;
}

// Reads `elseif`, `else if` and plain `else`. An `else if` continues the open block and opens
// none, so a chain of any length needs a single `end if` and counts once toward the limit of open
// blocks.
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
  // Taken after the branch end has been emitted, so a false condition arrives at the else
  // instruction; one index less would land on the branch end and leave the block.
  uint32_t at = Here();
  Instruction& instruction = Emit(kCmdCodeElse);
  if (has_cond) {
    AddArg(&instruction, kElseCondition, cond);
    AddTarget(&instruction, kElseNext);
  }
  OpenBlock& block = blocks.back();
  // Records stand in id order, so an id is also the record's position.
  static_assert(int{kIfNext} == int{kElseNext},
                "if and else-if keep their next branch at one place");
  // Links the previous conditional branch to this one. After a plain else there is no such branch,
  // which is why the has_plain_else check has to come before this line.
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
  // Ifs and loops share one stack, so they must nest: `if`, `loop`, `end if` is refused here.
  if (blocks.back().is_loop != loop)
    return Fail(std::string(what) + " but the innermost open block is the " +
                (loop ? "if" : "loop") + " of line " + std::to_string(blocks.back().line));
  uint32_t at = Here();
  Emit(loop ? kCmdCodeLoopEnd : kCmdCodeIfEnd);
  // Only the opening instruction learns where the block ends. The branch ends and else
  // instructions carry no target for it, so head stays at the `if` while open_branch moves along
  // the chain.
  Code()[blocks.back().head].args[loop ? uint8_t{kLoopBeginEnd} : uint8_t{kIfEnd}].target = at;
  blocks.pop_back();
  return 0;
}

int Compiler::Loop() {
  ++pos;
  CompiledExpr count;
  if (NumberExpr("a loop count", &count) != 0 || ExpectEnd() != 0) return -1;
  // Open loops are counted apart from open ifs, so 63 of each may be open together.
  if (OpenCount(true) >= kMaxOpenBlocks) return Fail("more than 63 loops open");
  uint32_t head = Here();
  Instruction& instruction = Emit(kCmdCodeLoopBegin);
  AddArg(&instruction, kLoopBeginCount, count);
  AddTarget(&instruction, kLoopBeginEnd);
  Open(true, head);
  return 0;
}

int Compiler::BreakOrContinue(const std::string& keyword) {
  ++pos;
  bool loops = keyword == "break" || keyword == "continue";
  // Only blocks of the keyword's own kind count. With two loops and one if open, `break 2` passes
  // and `leave 2` is refused.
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
    // Only a literal count can be checked here; one computed from variables is known when the
    // script runs. The test for less than 1 comes first, so a negative count is never cast to a
    // huge unsigned number.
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
    // The type values 1, 2 and 3 (int, float, text) become rows 0, 1 and 2.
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
    // Each row has its own run of 16 ids. The third double gets first_int_id + 16 + 2, whatever
    // integers or texts stand around it, so order is kept within a type and lost between types.
    AddArg(instruction, static_cast<uint8_t>(first_int_id + row * kCallValuesPerKind + counts[row]),
           value);
    ++counts[row];
    if (!IsPunct(",")) break;
    ++pos;
  }
  // Five bits per count hold 0 to 16. Two integers, one double and three texts give 4096 + 64 + 6
  // = 4166; bit 0 stays clear.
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
    // `gosub name` and `gosub name()` mean the same. Params needs at least one value, so an empty
    // list must skip it, and it stops at the first token that is not a comma, which leaves the ')'
    // to be checked here.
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
  // Values follow without parentheses. Passing false lets a returned text use doubles, which a
  // call's text may not.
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
    // False even for a float variable: unlike Assignment, a resize has its value checked for
    // integer arithmetic whatever the variable's type.
    if (CheckIntegerOps(value, false, &message) != 0) return Fail(message);
    if (info.type == ValueType::kText && value.floating)
      return Fail(
          "the text of a resize is evaluated with integer arithmetic: it cannot use doubles");
  } else if (info.type == ValueType::kText) {
    value.type = ValueType::kText;
    std::string message;
    AppendTextLiteral(&value.code, "", &message);
  } else {
    // Without '=' a value is made here, so both records are present in each resize.
    AppendIntLiteral(&value.code, 0);
  }
  if (ExpectEnd() != 0) return -1;
  // The variable's declared type picks the command, not the value's: a float resized with `= 1`
  // still gets the float command.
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
  // The statement has no keyword to skip: its first word already belongs to the target, subscripts
  // included.
  if (Expr(&target) != 0) return -1;
  if (!target.is_variable || target.has_sigil) return Fail("only a variable can be assigned to");
  static constexpr std::string_view kOps[] = {"=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^="};
  int op = -1;
  // The position in kOps is the number stored in the target's record, 0 for "=" up to 8 for "^=",
  // so the order of the table is part of the output format.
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

int Compiler::Say() {
  ++pos;
  if (Peek().kind != TokenKind::kText) return Fail("'say' takes a text in quotes");
  // The engine takes the literal as it stands in the expression pool: its bytes are the record.
  ArgOut arg;
  arg.id = kAppendTextText;
  arg.type = 3;
  arg.code.assign(Peek().text.begin(), Peek().text.end());
  ++pos;
  if (ExpectEnd() != 0) return -1;
  Emit(kCmdCodeAppendText).args.push_back(std::move(arg));
  return 0;
}

// Last resort of Statement, so an unknown first word ends up here and the message covers both a
// mistyped command and an undeclared variable. Arguments are matched by name and may come in any
// order; `name` and `name()` are the same.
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
      // The engine reads argument ids 0..99 only (the enable command names ids up to 120).
      if (id > kMaxArgsPerInstruction)
        return Fail("argument '" + arg_name + "' is beyond the ids the engine reads");
      if (!given.insert(static_cast<uint8_t>(id)).second)
        return Fail("argument '" + arg_name + "' is given twice");
      ++pos;
      // These five stand at the same positions as in Assignment, so a number means the same
      // operator in both places.
      static constexpr std::string_view kOps[] = {"=", "+=", "-=", "*=", "/="};
      int op = -1;
      for (int i = 0; i < 5; ++i)
        if (IsPunct(kOps[i])) op = i;
      if (op < 0) return Fail("'=' expected after '" + arg_name + "'");
      ++pos;
      CompiledExpr value;
      if (Expr(&value) != 0) return -1;
      const ArgEntry& arg = entry->args[id];
      // A result goes to a single element, so `name[]` is refused for it; an argument of the
      // variable kind accepts the whole array as well.
      if (arg.value_kind == kArgOutput || arg.value_kind == kArgVariable) {
        if (!value.is_variable || value.has_sigil ||
            (value.whole_variable && arg.value_kind == kArgOutput))
          return Fail("argument '" + arg_name + "' takes " +
                      (arg.value_kind == kArgOutput ? "the variable that receives the result"
                                                    : "a variable, whole (name[]) or one element"));
        AddArg(&instruction, static_cast<uint8_t>(id), value);
        instruction.args.back().type = 1;  // evaluated only to name the variable
      } else {
        if (arg.value_kind == kArgNumber && value.type == ValueType::kText)
          return Fail("argument '" + arg_name + "' takes a number");
        if (arg.value_kind == kArgText && value.type != ValueType::kText)
          return Fail("argument '" + arg_name + "' takes a text");
        std::string message;
        if (CheckIntegerOps(value, false, &message) != 0) return Fail(message);
        AddArg(&instruction, static_cast<uint8_t>(id), value, static_cast<uint8_t>(op));
      }
      if (IsPunct(",")) {
        ++pos;
        // Without this test `(a = 1, )` would pass, since the loop ends at the ')'.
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

// The order of the tests matters: keywords come first, then variables, and whatever is left is a
// command. As Declare refuses command names, testing variables first cannot hide a command.
int Compiler::Statement() {
  if (AtEnd()) return 0;
  if (Peek().kind != TokenKind::kName) return Fail("a statement starts with a name");
  const std::string word = Peek().text;
  // Declare handled these lines in the declaration pass.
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
  if (word == "say") return Say();
  if (word == "sys" || vars.Find(script, word)) return Assignment();
  return Command();
}

// Has to run with true over all scripts before it runs with false: Statement tells an assignment
// from a command by looking the word up in vars. That order also lets a script use a variable
// declared further down, or a global of a later script. Stops at the first error.
int Compiler::RunPass(bool declarations) {
  for (size_t s = 0; s < order.size(); ++s) {
    script = static_cast<uint16_t>(s);
    file = order[s]->name;
    blocks.clear();
    std::vector<std::string_view> lines = SplitLines(order[s]->text);
    for (line = 1; line <= lines.size(); ++line) {
      std::string message;
      // tokens is replaced line by line, so a statement cannot continue on the next line. Both
      // passes tokenize each line, hence a malformed one already stops the declaration pass.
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
    // Matters to the statement pass only, as the declaration pass opens no blocks. A block has to
    // close in the script that opened it.
    if (!blocks.empty()) {
      // By now line is one past the last; setting it back makes the message point to where the
      // block was opened.
      line = blocks.back().line;
      return Fail(blocks.back().is_loop ? "'loop' is not closed with 'end loop'"
                                        : "'if' is not closed with 'end if'");
    }
  }
  return 0;
}

}  // namespace qv::script_writer
