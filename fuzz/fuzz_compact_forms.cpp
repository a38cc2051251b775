// The compact forms of expressions against the record walk: the same bytes are run through the
// entries the commands call (which take the compact form where it applies) and through the walk
// alone, each from the same variables and the same evaluator state, and everything a command can
// read afterwards must agree: the value or text, the evaluator's state, the variables, the error
// reported and the stop flag. A difference aborts.
//
// An integer value is also run as the condition of an if block without an else (if, a body, its
// end) through the scheduler, once with the handler a loaded script gives that if and once with
// the general one: the task's blocks, its position and what ran must agree as well.
//
// Input: byte 0 picks the entry (low two bits: integer value, text where it lies, text into a
// buffer, assignment), byte 1 the evaluator types, the evaluation run just before, the buffer's
// size (its codes 6 and 7 give sizes 0 and 1 with the call frame's getters left out, so that 53 and
// 60 read through the default getter) and the assignment's operator (for an integer value: the
// if block's debug corner checks, and blocks already open: none, one, 62 or 63); then, for an
// assignment, a byte with the target's length, the target and the value; else the expression.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/engine_state.h"
#include "foundation/error_report.h"
#include "foundation/platform.h"
#include "script/assign_ops.h"
#include "script/control_flow.h"
#include "script/expr_compiled.h"
#include "script/expr_eval.h"
#include "script/expr_format.h"
#include "foundation/engine_config.h"
#include "foundation/main_loop.h"
#include "script/command_codes.h"
#include "script/scheduler.h"
#include "script/script_loader.h"
#include "script/system_vars.h"
#include "script/var_commands.h"
#include "script/variables.h"

namespace qv {
namespace {

// Variables of every kind the compact forms read or give way on: integers, a double, texts (one
// longer than a buffer),
// arrays of each type, a two-dimensional array, and system arrays read through their getters.
constexpr uint32_t kNumbers[] = {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 53, 55, 60, 62};

// A running call with two integer parameters and one integer value handed back: 53 and 60 read
// values, 0 past a row's count, and the array's bounds beyond. Its texts: 55 a short one, a slot
// never filled and one longer than a buffer that ends in a double-byte character, 62 one short
// one and a slot never filled.
void EnterCall() {
  static CallFrame frame{};
  static ScriptTask task{};
  static char short_param[] = "pq";
  static char short_return[] = "ret";
  static std::string long_param = std::string(4097, 'b') + "\x82\xa0";
  frame = CallFrame{};
  frame.int_param_count = 2;
  frame.int_params[1] = 7;
  frame.int_params[2] = -5;
  frame.int_return_count = 1;
  frame.int_returns[1] = 9;
  frame.string_param_count = 3;
  frame.string_params[1] = short_param;
  frame.string_params[3] = long_param.data();
  frame.string_return_count = 2;
  frame.string_returns[1] = short_return;
  task.call_depth = 0;
  task.call_frames[0] = &frame;
  CurrentTask.task = &task;
}

void DeclareVariables(bool frame_getters) {
  AllocVariableTable(1100);
  RegisterSysVarGetters();
  if (frame_getters) RegisterCallFrameSysVars();
  EnterCall();
  const uint32_t four[] = {4};
  const uint32_t grid[] = {2, 3};
  VarAllocate(FindVariable(1000), kVarTypeInt, 0, nullptr);
  FindVariable(1000)->ints[0] = 40;
  VarAllocate(FindVariable(1001), kVarTypeInt, 0, nullptr);
  FindVariable(1001)->ints[0] = -3;
  VarAllocate(FindVariable(1002), kVarTypeFloat, 0, nullptr);
  FindVariable(1002)->doubles[0] = 2.75;
  VarAllocate(FindVariable(1003), kVarTypeString, 0, nullptr);
  VarSetString(1003, 0, "abc");
  // A text longer than a buffer, which a join onto itself keeps only in part.
  VarAllocate(FindVariable(1004), kVarTypeString, 0, nullptr);
  VarSetString(1004, 0, (std::string(4094, 'c') + "\x82\xa0z").c_str());
  Variable* ints = FindVariable(1005);
  VarAllocate(ints, kVarTypeInt, 1, four);
  for (int64_t i = 0; i < 4; ++i) ints->ints[i] = 10 * i + 1;
  VarAllocate(FindVariable(1006), kVarTypeFloat, 1, four);
  VarAllocate(FindVariable(1007), kVarTypeString, 1, four);
  VarSetString(1007, 1, "xy");
  // A text that fills a buffer and ends in a double-byte character, which a join must cut whole.
  const std::string long_text = std::string(4094, 'a') + "\x82\xa0";
  VarSetString(1007, 2, long_text.c_str());
  VarSetString(1007, 3, "\x82\xa0z");
  VarAllocate(FindVariable(1008), kVarTypeInt, 0, nullptr);
  FindVariable(1008)->ints[0] = 3;
  Variable* cells = FindVariable(1009);
  VarAllocate(cells, kVarTypeInt, 2, grid);
  for (int64_t i = 0; i < 6; ++i) cells->ints[i] = 100 + i;
  VarAllocate(FindVariable(53), kVarTypeInt, 1, four);
  VarAllocate(FindVariable(60), kVarTypeInt, 1, four);
  VarAllocate(FindVariable(55), kVarTypeString, 1, four);
  VarAllocate(FindVariable(62), kVarTypeString, 1, four);
}

// Evaluations run just before, whose state the next one starts from: none, a variable, an element
// of two indices, a text.
std::vector<uint8_t> Before(int which) {
  std::vector<uint8_t> code;
  switch (which) {
    case 1:
      AppendExprVariable(&code, kExprVariable, 1001);
      break;
    case 2:
      AppendExprVariable(&code, kExprVariableRef, 1009);
      AppendExprLiteral<int64_t>(&code, kExprInt64, 1);
      AppendExprLiteral<int64_t>(&code, kExprInt64, 2);
      AppendExprOp(&code, kExprCloseSubscript);
      break;
    case 3:
      AppendExprStringLiteral(&code, "before");
      break;
    default:
      break;
  }
  return code;
}

// Everything a command can read after an evaluation.
struct Outcome {
  int64_t value = 0;
  std::string text;
  ExprStackEntry top{};
  uint16_t depth = 0;
  uint8_t mode = 0;
  uint8_t opcode = 0;
  uint8_t index_count = 0;
  int64_t indices[kExprMaxIndices] = {};
  ExprLastVariable last{};
  uint16_t next_buffer = 0;
  bool output_left = false;
  std::string error;
  int stop = 0;
  std::string variables;
};

std::string DumpVariables() {
  std::string dump;
  char line[64];
  for (uint32_t number : kNumbers) {
    const Variable* v = FindVariable(number);
    std::snprintf(line, sizeof line, "%u:%d:%lld;", number, v->type,
                  static_cast<long long>(v->element_count));
    dump += line;
    for (int64_t e = 0; e < v->element_count; ++e) {
      if (v->type == kVarTypeInt && v->ints) {
        dump += std::to_string(v->ints[e]);
      } else if (v->type == kVarTypeFloat && v->doubles) {
        char bits[32];
        std::snprintf(bits, sizeof bits, "%a", v->doubles[e]);
        dump += bits;
      } else if (v->type == kVarTypeString && number >= kFirstScriptVariable) {
        dump += VarGetStringElement(number, e);
      }
      dump += ',';
    }
  }
  return dump;
}

Outcome Left(int64_t value, std::string text) {
  const ExprEvalState& s = gExprEval;
  Outcome o;
  o.value = value;
  o.text = std::move(text);
  o.top = s.stack[0];
  o.depth = s.depth;
  o.mode = s.mode;
  o.opcode = s.opcode;
  o.index_count = s.index_count;
  for (int k = 0; k < kExprMaxIndices; ++k) o.indices[k] = s.indices[k];
  o.last = s.last;
  o.next_buffer = s.next_buffer;
  o.output_left = s.output != nullptr;
  o.error = gErrorReport.last_text;
  o.stop = StopFlag;
  o.variables = DumpVariables();
  return o;
}

bool Same(const Outcome& a, const Outcome& b) {
  const bool common = a.value == b.value && a.text == b.text && a.error == b.error &&
                      a.stop == b.stop && a.variables == b.variables;
  // A fatal error ends the run: the evaluator's state is read by nothing after it.
  if (a.stop && b.stop) return common;
  // The stack entry's text index means something only for a text.
  const bool texts = a.mode >= kExprModeString;
  return common && a.top.i == b.top.i && std::memcmp(&a.top.d, &b.top.d, sizeof(double)) == 0 &&
         (!texts || a.top.text == b.top.text) && a.depth == b.depth && a.mode == b.mode &&
         a.opcode == b.opcode && a.index_count == b.index_count &&
         std::memcmp(a.indices, b.indices, sizeof a.indices) == 0 &&
         a.last.number == b.last.number && a.last.element == b.last.element &&
         a.last.sigil_kind == b.last.sigil_kind && a.last.whole_variable == b.last.whole_variable &&
         a.next_buffer == b.next_buffer && a.output_left == b.output_left;
}

[[noreturn]] void Differ(const char* what, const Outcome& compact, const Outcome& walk) {
  std::fprintf(stderr,
               "compact forms differ from the walk (%s):\n"
               "  value %lld / %lld, text %zu / %zu bytes, depth %u / %u, mode %u / %u, opcode %u "
               "/ %u\n  indices %u:%lld / %u:%lld, last %u:%lld / %u:%lld, buffers %u / %u\n"
               "  error '%s' / '%s', stop %d / %d, variables %s\n",
               what, static_cast<long long>(compact.value), static_cast<long long>(walk.value),
               compact.text.size(), walk.text.size(), compact.depth, walk.depth, compact.mode,
               walk.mode, compact.opcode, walk.opcode, compact.index_count,
               static_cast<long long>(compact.indices[0]), walk.index_count,
               static_cast<long long>(walk.indices[0]), compact.last.number,
               static_cast<long long>(compact.last.element), walk.last.number,
               static_cast<long long>(walk.last.element), compact.next_buffer, walk.next_buffer,
               compact.error.c_str(), walk.error.c_str(), compact.stop, walk.stop,
               compact.variables == walk.variables ? "alike" : "differ");
  std::abort();
}

// The if block's run: the task's state afterwards, beside everything an evaluation leaves.
struct BlockOutcome {
  Outcome left;
  int block_depth = 0;
  uint32_t next_instruction = 0;
  uint32_t instruction = 0;
  bool body_ran = false;
  uint64_t steps_counted = 0;
  BlockFrame frames[kMaxFrameDepth] = {};
};

bool SameBlock(const BlockOutcome& a, const BlockOutcome& b) {
  return Same(a.left, b.left) && a.block_depth == b.block_depth &&
         a.next_instruction == b.next_instruction && a.instruction == b.instruction &&
         a.body_ran == b.body_ran && a.steps_counted == b.steps_counted &&
         std::equal(a.frames, a.frames + kMaxFrameDepth, b.frames,
                    [](const BlockFrame& x, const BlockFrame& y) {
                      return x.head == y.head && x.end == y.end &&
                             x.saved_loop_depth == y.saved_loop_depth;
                    });
}

bool gBodyRan = false;
int8_t MarkBody() {
  gBodyRan = true;
  return 0;
}
int8_t Halt() { return 1; }

// if CONDITION / a body / end if / two plain assignments (1000 += 1, 1001 = 1000), then an
// instruction that yields.
struct IfBlockScript {
  LoadedScript script;

  IfBlockScript(uint8_t type, const uint8_t* expr, size_t length) {
    DecodedScript& code = script.code;
    code.instruction_count = 6;
    code.command_codes = {kCmdCodeIf, kCmdCodeLet, kCmdCodeIfEnd, kCmdCodeLet, kCmdCodeLet,
                          kCmdCodeWait};
    code.arg_counts = {3, 0, 0, 2, 2, 0};
    code.first_arg = {0, 3, 3, 3, 5, 7};
    code.words.assign(6, 0);
    code.line_numbers = {1, 2, 3, 4, 5, 6};
    code.expr_pool.assign(expr, expr + length);
    const auto operand = [&code](auto append) {
      const auto offset = static_cast<uint32_t>(code.expr_pool.size());
      std::vector<uint8_t> bytes;
      append(&bytes);
      code.expr_pool.insert(code.expr_pool.end(), bytes.begin(), bytes.end());
      return std::pair<uint32_t, uint32_t>(offset, static_cast<uint32_t>(bytes.size()));
    };
    const auto x = operand([](auto* b) { AppendExprVariable(b, kExprVariable, 1000); });
    const auto y = operand([](auto* b) { AppendExprVariable(b, kExprVariable, 1001); });
    const auto one = operand([](auto* b) { AppendExprLiteral<int8_t>(b, kExprInt8, 1); });
    code.args = {ArgRecord{kIfCondition, 0, type, 0, static_cast<uint32_t>(length), 0},
                 ArgRecord{kIfNext, 0, 1, 0, 0, 0},
                 ArgRecord{kIfEnd, 0, 1, 0, 2, 0},
                 ArgRecord{kLetTarget, 0, 1, kAssignAdd, x.second, x.first},
                 ArgRecord{kLetValue, 0, 1, 0, one.second, one.first},
                 ArgRecord{kLetTarget, 0, 1, kAssignSet, y.second, y.first},
                 ArgRecord{kLetValue, 0, 1, 0, x.second, x.first}};
    script.handlers = {CmdIf, MarkBody, CmdIfEnd, CmdLet, CmdLet, Halt};
    script.compiled_args = CompileArgExprs(code.args, code.expr_pool);
    for (uint32_t i = 3; i < 5; ++i) script.handlers[i] = LetHandlerFor(script, i);
    script.present = true;
  }
};

struct Input {
  int entry;
  uint8_t type;
  uint8_t value_type;
  int before;
  size_t capacity;
  uint8_t op;
  bool frame_getters;
  const uint8_t* target;
  size_t target_length;
  const uint8_t* expr;
  size_t length;
};

// A target that is one plain number variable is named without evaluating it, under any evaluator
// type, as the command has always named it.
bool NamedNumber(const Input& in) {
  if (in.target_length != kExprRecordHeaderBytes + kExprVariablePayload ||
      in.target[0] != kExprVariable || in.target[1] != kExprVariablePayload || in.target[2] != 0 ||
      ExprSigilKind(in.target[3]) != 0)
    return false;
  const auto number = static_cast<uint32_t>(in.target[4] | in.target[5] << 8);
  const Variable* v = FindVariable(number);
  if (number < kFirstScriptVariable || !v || (v->type != kVarTypeInt && v->type != kVarTypeFloat))
    return false;
  gExprEval.last = ExprLastVariable{};
  gExprEval.last.number = number;
  gExprEval.opcode = kExprVariable;
  return true;
}

// An assignment as the command makes it, through the compact entries (compact) or the walk alone:
// the target named, the value evaluated as the target's kind wants, and stored.
void Assign(const Input& in, const CompiledExpr* target, const CompiledExpr* value, bool compact) {
  int stored = 0;
  if (compact && ExprAssignCompiledText(target, in.type, value, in.value_type, in.op, in.expr,
                                        in.length, kExprStringMaxBytes, &stored))
    return;
  if (compact && ExprAssignCompiledInt(target, in.type, value, in.value_type, in.op)) return;
  if (compact ? !ExprNameCompiledVariable(target, in.type) : !NamedNumber(in))
    ExprEvalIntOfType(in.type, in.target, in.target_length);
  const ExprLastVariable last = ExprGetLastVariable();
  if (StopRequested()) return;
  const Variable* v = FindVariable(last.number);
  const uint8_t kind = v ? v->type : 0;
  if (last.number < kFirstScriptVariable || last.whole_variable || kind != kVarTypeString) {
    const int64_t number = compact ? ExprEvalIntCompiled(value, in.value_type, in.expr, in.length)
                                   : ExprEvalIntOfType(in.value_type, in.expr, in.length);
    if (last.number >= kFirstScriptVariable && !last.whole_variable && kind == kVarTypeInt &&
        !StopRequested())
      AssignOpTable[in.op](last.number, last.element, number, 0.0);
    return;
  }
  const char* text = nullptr;
  const size_t length =
      compact ? ExprEvalStringViewCompiled(value, in.value_type, in.expr, in.length, &text)
              : ExprEvalStringViewOfType(in.value_type, in.expr, in.length, &text);
  // The command stores what a failed evaluation left (the empty text) before it stops.
  if (in.op == kAssignAdd)
    VarAppendStringBytes(last.number, last.element, text, length, kExprStringMaxBytes);
  else if (in.op == kAssignSet)
    VarSetStringBytes(last.number, last.element, text, length);
}

// Both runs start alike: the variables declared, the evaluation before run (the compact run
// through its compact form, so that what one compact run leaves meets the next one), no error, no
// stop.
void Prepare(const Input& in, bool compact) {
  ResetExprEval();
  RegisterExprOps(1);
  DeclareVariables(in.frame_getters);
  const std::vector<uint8_t> before = Before(in.before);
  const CompiledExpr compiled = CompileExpr(before.data(), before.size());
  if (!before.empty())
    ExprEvalIntCompiled(compact ? &compiled : nullptr, 1, before.data(), before.size());
  gErrorReport.last_text.clear();
  StopFlag = 0;
}

Outcome Run(const Input& in, const CompiledExpr* target, const CompiledExpr* value, bool compact) {
  Prepare(in, compact);
  switch (in.entry) {
    case 0: {
      const int64_t v = compact ? ExprEvalIntCompiled(value, in.type, in.expr, in.length)
                                : ExprEvalIntOfType(in.type, in.expr, in.length);
      return Left(v, {});
    }
    case 1: {
      const char* text = nullptr;
      const size_t length =
          compact ? ExprEvalStringViewCompiled(value, in.type, in.expr, in.length, &text)
                  : ExprEvalStringViewOfType(in.type, in.expr, in.length, &text);
      return Left(static_cast<int64_t>(length), std::string(text, length));
    }
    case 2: {
      std::vector<char> buffer(in.capacity + 1, '\x7f');
      int64_t length = 0;
      if (compact && in.capacity == kExprStringBytes) {
        // A buffer that holds every text whole: the text is taken where it is made, as a call
        // takes its texts, and copied here as the buffer would receive it.
        const char* text = nullptr;
        length = static_cast<int64_t>(ExprEvalStringWholeCompiled(value, in.expr, in.length, &text));
        std::memcpy(buffer.data(), text, static_cast<size_t>(length) + 1);
      } else {
        length = compact
                     ? ExprEvalStringCompiled(value, buffer.data(), in.capacity, in.expr, in.length)
                     : ExprEvalString(buffer.data(), in.capacity, in.expr, in.length);
      }
      return Left(length, std::string(buffer.data(), buffer.size()));
    }
    default:
      Assign(in, target, value, compact);
      return Left(0, {});
  }
}

// The expression as the if block's condition, through one scheduler pass over a task that runs
// the block with the if's handler of a loaded script (joined) or the general one.
BlockOutcome RunAsIf(const Input& in, IfBlockScript* block, bool joined) {
  Prepare(in, joined);
  gBodyRan = false;
  LoadedScript& script = block->script;
  script.handlers[0] = joined ? IfHandlerFor(script, 0) : CmdIf;
  // The task of the running call, with every block frame in place.
  static BlockFrame frames[kMaxFrameDepth];
  ScriptTask* task = CurrentTask.task;
  for (int d = 0; d < kMaxFrameDepth; ++d) {
    frames[d] = BlockFrame{};
    task->block_frames[d] = &frames[d];
  }
  static constexpr int8_t kOpen[] = {0, 1, 62, 63};
  task->block_depth = kOpen[in.op >> 1 & 3];
  task->loop_depth = 1;
  task->script = &script;
  task->next_instruction = 0;
  task->run_a = task->run_b = 1;
  task->frames_to_wait = task->wake_time = 0;
  task->message_wait = 0;
  ObjectNode folder{}, node{};
  folder.kind = kNodeFolder;
  folder.first_child = folder.last_child = &node;
  folder.child_count = 1;
  node.parent = &folder;
  node.payload = task;
  gEngineConfig.debug_mode = in.op & 1;
  gScheduler.instruction_counter = 0;
  ++gLoop.scheduler_pass_count;
  RunTaskTree(&folder);
  gEngineConfig.debug_mode = 0;
  BlockOutcome o;
  o.left = Left(0, {});
  o.block_depth = task->block_depth;
  o.next_instruction = task->next_instruction;
  o.instruction = CurrentTask.instruction;
  o.body_ran = gBodyRan;
  o.steps_counted = gScheduler.instruction_counter;
  std::copy(frames, frames + kMaxFrameDepth, o.frames);
  for (BlockFrame*& frame : task->block_frames) frame = nullptr;
  task->script = nullptr;
  return o;
}

}  // namespace
}  // namespace qv

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qv;
  // Getters that read the clock give the same time to both runs.
  static const bool ready = (RegisterAssignOps(), gHeadlessPlatform.time_fixed = true,
                             gHeadlessPlatform.time_ms = 1000, true);
  (void)ready;
  if (size < 2) return 0;
  Input in{};
  in.entry = data[0] & 3;
  // Types 0 and 5 lie outside the evaluator's and must be refused alike.
  in.type = static_cast<uint8_t>(data[0] >> 2 & 7);
  in.value_type = static_cast<uint8_t>(data[0] >> 5 & 7);
  in.before = data[1] & 3;
  static constexpr size_t kCapacities[] = {0, 1, 2, 8, 4096, 4097};
  in.capacity = kCapacities[(data[1] >> 2 & 7) % 6];
  in.frame_getters = (data[1] >> 2 & 7) < 6;
  in.op = static_cast<uint8_t>((data[1] >> 4) % kAssignOperators);
  const uint8_t* rest = data + 2;
  size_t rest_length = size - 2;
  if (in.entry == 3) {
    if (rest_length < 1 || rest[0] > rest_length - 1) return 0;
    in.target = rest + 1;
    in.target_length = rest[0];
    rest += 1 + rest[0];
    rest_length -= 1 + in.target_length;
  }
  in.expr = rest;
  in.length = rest_length;
  const CompiledExpr target = CompileExpr(in.target, in.target_length);
  const CompiledExpr value = CompileExpr(in.expr, in.length);
  const Outcome compact = Run(in, &target, &value, true);
  const Outcome walk = Run(in, &target, &value, false);
  if (!Same(compact, walk)) Differ(in.entry == 3 ? "assignment" : "evaluation", compact, walk);
  if (in.entry == 0) {
    IfBlockScript block(in.type, in.expr, in.length);
    const BlockOutcome joined = RunAsIf(in, &block, true);
    const BlockOutcome general = RunAsIf(in, &block, false);
    if (!SameBlock(joined, general)) {
      std::fprintf(stderr, "if block: depth %d / %d, next %u / %u, at %u / %u, body %d / %d\n",
                   joined.block_depth, general.block_depth, joined.next_instruction,
                   general.next_instruction, joined.instruction, general.instruction,
                   joined.body_ran, general.body_ran);
      Differ("if block", joined.left, general.left);
    }
  }
  gErrorReport.last_text.clear();
  StopFlag = 0;
  return 0;
}
