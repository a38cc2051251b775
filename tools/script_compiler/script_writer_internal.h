// The script writer's parts, shared by its files: the records the two passes build, the compiler
// state of the statement pass, and the readers of the project files and writers of the data files
// that the compiler hands its results to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/engine_config_file.h"
#include "script/script_data.h"
#include "script/variables.h"
#include "tools/script_compiler/expr_compiler.h"
#include "tools/script_compiler/script_compiler.h"
#include "tools/script_compiler/script_lexer.h"

namespace qv::script_writer {

// "file:line: ", the start of every error the writer reports.
inline std::string Where(const std::string& file, size_t line) {
  return file + ":" + std::to_string(line) + ": ";
}

// --- Declared variables.

struct Declaration {
  std::string name;
  VariableInfo info;
  bool global = false;
  uint8_t attribute = 0;  // save group 1..4, 0 for none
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
  // Opens an if block or a loop at its head instruction, on the current line.
  void Open(bool is_loop, uint32_t head) {
    OpenBlock block;
    block.is_loop = is_loop;
    block.head = head;
    if (!is_loop) block.open_branch = head;  // the if's own "next" target waits for a branch
    block.line = line;
    blocks.push_back(block);
  }
  size_t OpenCount(bool loops) const {
    size_t n = 0;
    for (const OpenBlock& block : blocks) n += block.is_loop == loops;
    return n;
  }

  int CheckName(const std::string& name, const char* what);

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
  int Say();
  int Command();
  int Params(Instruction* instruction, uint8_t first_int_id, bool binder_uses_type_for_texts);

  int RunPass(bool declarations);
};

// --- The project files.

struct Project {
  EngineConfig config;
  std::string first;
};

// Reads "key = value" lines into the configuration and the first script. 0, or -1 with
// "file:line: reason" in *error.
int ParseProject(const SourceFile& source, Project* project, std::string* error);

// --- The data files made of what the passes built.

// "qvbin\qve.qbn": a default text for every error the engine reports, each replaced by the line
// of the error-text file (null when there is none) with the same number. 0, or -1 with the reason.
int WriteErrorTexts(const SourceFile* source, std::vector<uint8_t>* out, std::string* error);

// "qvbin\qvv.qbn": the system variables the scripts read, then the declared variables.
std::vector<uint8_t> WriteVariableDefs(const Variables& vars);

}  // namespace qv::script_writer
