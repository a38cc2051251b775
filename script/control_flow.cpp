#include "script/control_flow.h"

#include <cstring>
#include <string_view>

#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/frame_pacing.h"
#include "foundation/memory.h"
#include "foundation/object_tree.h"
#include "script/bind_args.h"
#include "script/call_frame_values.h"
#include "script/command_codes.h"
#include "script/expr_eval.h"
#include "script/scheduler.h"
#include "script/script_loader.h"
#include "script/system_vars.h"
#include "script/var_commands.h"

namespace qv {

namespace {

constexpr size_t kLabelNameBytes = 1024;
constexpr int kMaxOpen = kMaxFrameDepth - 1;  // the 64th frame is never opened
constexpr int kValuesPerKind = kTaskParameters - 1;

// A closing or leaving command without the opening it needs: 101300 names the closing command
// twice and the opening one.
int8_t ReportMismatch(uint8_t closing, uint8_t opening) {
  ReportScriptErrorF(kErrBlockMismatch, true,
                     {CommandName(closing), CommandName(closing), CommandName(opening)});
  return -1;
}

int8_t ReportTooDeep(uint8_t opening) {
  ReportScriptErrorF(kErrTooDeep, true,
                     {CommandName(opening), CommandName(opening), kMaxFrameDepth});
  return -1;
}

// The running script holds an index or count it cannot: refuse it as damaged data rather than
// follow it.
int8_t ReportDamagedScript() {
  ReportScriptErrorF(kErrFileUnreadable, true,
                     {ScriptFileName(CurrentTask.task->script_number).c_str()});
  return -1;
}

int8_t ReportNoMemory() {
  ReportScriptError(kErrOutOfMemory, true);
  return -1;
}

const DecodedScript& Code() { return CurrentTask.task->script->code; }

// The argument record at this position (0-based) of the current instruction, or null.
ArgRecord* RecordAt(uint32_t position) {
  DecodedScript& code = CurrentTask.task->script->code;
  uint32_t i = CurrentTask.instruction;
  if (position >= code.arg_counts[i]) return nullptr;
  return &code.args[code.first_arg[i] + position];
}

// A block or loop target read from a record: an instruction of the running script.
bool ReadTarget(uint32_t position, uint32_t* target) {
  const ArgRecord* record = RecordAt(position);
  if (!record || record->expr_length >= Code().instruction_count) return false;
  *target = record->expr_length;
  return true;
}

int64_t EvalRecordInt(const ArgRecord& record) {
  const LoadedScript* script = CurrentTask.task->script;
  const size_t index = static_cast<size_t>(&record - script->code.args.data());
  return ExprEvalIntCompiled(CompiledArg(script, index), record.evaluator_type,
                             script->code.expr_pool.data() + record.expr_offset,
                             record.expr_length);
}

// Frames come into being the first time a depth is used; a jump to a label inside blocks or
// loops raises the depths without opening the frames below, so every use goes through here.
template <typename Frame>
[[gnu::noinline]] Frame* NewFrameAt(Frame** frames, int depth) {
  frames[depth] = AllocRecord<Frame>();
  if (!frames[depth]) ReportNoMemory();
  return frames[depth];
}

template <typename Frame>
[[gnu::always_inline]] inline Frame* FrameAt(Frame** frames, int depth) {
  return frames[depth] ? frames[depth] : NewFrameAt(frames, depth);
}

BlockFrame* BlockAt(int depth) { return FrameAt(CurrentTask.task->block_frames, depth); }
LoopFrame* LoopAt(int depth) { return FrameAt(CurrentTask.task->loop_frames, depth); }
CallFrame* CallAt(int depth) { return FrameAt(CurrentTask.task->call_frames, depth); }

// The count of a leave, retry, break or continue: argument 0 when given, else 1.
int64_t LeaveCount() {
  const BoundArg* count = ArgById(kLeaveCount);
  return count ? count->value : 1;
}

// Moves the task to a label: its instruction in its script, loading the script first.
int8_t GoToLabel(ScriptTask* task, const LabelRecord& label) {
  if (label.script != task->script_number) LoadScript(label.script);
  const LoadedScript* script = ScriptAt(label.script);
  // A label at the very end of its script is allowed; running from there reports the end.
  if (script && label.instruction > script->code.instruction_count) {
    ReportScriptErrorF(kErrFileUnreadable, true, {kLabelFile});
    return -1;
  }
  SwitchTaskScript(task, label.script, label.instruction);
  return 0;
}

// The label a jump or call names by its text, or -1 after reporting 108180.
int FindLabelByText(const char* name, size_t length) {
  int label = FindLabel(gScripts.labels, std::string_view(name, length));
  if (label < 0) ReportScriptErrorF(kErrLabelMissing, true, {name});
  return label;
}

// A call or return word holds three 5-bit counts; the frames have room for 16 of each.
bool DecodeCounts(uint16_t word, uint8_t* ints, uint8_t* doubles, uint8_t* strings) {
  *ints = static_cast<uint8_t>(word >> 11);
  *doubles = static_cast<uint8_t>((word >> 6) & 31);
  *strings = static_cast<uint8_t>((word >> 1) & 31);
  return *ints <= kValuesPerKind && *doubles <= kValuesPerKind && *strings <= kValuesPerKind;
}

// Copies a text into a frame's heap string, growing it when the text does not fit.
int StoreText(char** slot, const char* text, size_t length) {
  if (!*slot || std::strlen(*slot) < length) {
    char* grown = static_cast<char*>(AllocZeroed(length + 1));
    if (!grown) return -1;
    FreeMemory(*slot);
    *slot = grown;
  }
  std::memcpy(*slot, text, length);
  (*slot)[length] = '\0';
  return 0;
}

void ClearText(char* slot) {
  if (slot) slot[0] = '\0';
}

// The ids of the first integer, double and text value of a call or a return.
struct ValueIds {
  uint8_t first_int;
  uint8_t first_double;
  uint8_t first_text;
};
constexpr ValueIds kGosubValueIds = {kGosubFirstInt, kGosubFirstDouble, kGosubFirstText};
constexpr ValueIds kReturnValueIds = {kReturnFirstInt, kReturnFirstDouble, kReturnFirstText};
static_assert(kCallValuesPerKind == kValuesPerKind, "a frame holds every value a call can carry");

// Fills one row of values (parameters or return values) from the bound arguments, or from the
// values bound on their own (no double given then): value i comes from argument id
// first-of-its-kind + i - 1.
int StoreValues(uint8_t ints, uint8_t doubles, uint8_t strings, const ValueIds& ids,
                const CallValues* own_values, int64_t* int_values, uint8_t* int_given,
                double* double_values, uint8_t* double_given, char** string_values,
                uint8_t* string_given) {
  for (int i = 1; i <= ints; ++i) {
    if (own_values) {
      const bool given = (own_values->int_given >> (i - 1)) & 1;
      int_values[i] = given ? own_values->ints[i - 1] : 0;
      int_given[i - 1] = given;
      continue;
    }
    const BoundArg* arg = ArgById(ids.first_int + i - 1);
    int_values[i] = arg ? arg->value : 0;
    int_given[i - 1] = arg != nullptr;
  }
  for (int i = 1; i <= doubles; ++i) {
    const BoundArg* arg = own_values ? nullptr : ArgById(ids.first_double + i - 1);
    double_values[i] = arg ? ExprEvalDouble(arg->raw, arg->length) : 0.0;
    double_given[i - 1] = arg != nullptr;
  }
  for (int i = 1; i <= strings; ++i) {
    const BoundArg* arg = own_values ? nullptr : ArgById(ids.first_text + i - 1);
    const bool given = own_values ? (own_values->text_given >> (i - 1)) & 1 : arg != nullptr;
    if (given) {
      const int result =
          own_values ? StoreText(&string_values[i], own_values->texts[i - 1],
                                 own_values->text_lengths[i - 1])
                     : StoreText(&string_values[i], arg->text.data(), arg->text.size());
      if (result != 0) return -1;
    } else {
      ClearText(string_values[i]);
    }
    string_given[i - 1] = given;
  }
  return 0;
}

// Binds a call's or a return's values: integers and texts on their own path (*own_values then
// points at them), anything else through the binder (*own_values null). 0, or -1 after a failure.
int BindValues(uint8_t code, const ValueIds& ids, CallValues* values,
               const CallValues** own_values) {
  *own_values = nullptr;
  const int bound = BindCallValues(code, ids.first_int, ids.first_text, values);
  if (bound < 0) return -1;
  if (bound > 0) {
    *own_values = values;
    return 0;
  }
  return code == kCmdCodeGosub ? BindCallArgs(code) : BindCommandArgs(code);
}

// Ends a started task for good: its node leaves the task tree with everything it holds.
void DeleteCurrentTask() {
  ObjectNode* node = CurrentTask.node;
  TreeNodeUnlink(node);
  FreeScriptTask(CurrentTask.task);
  node->payload = nullptr;
  FreeObjectNode(node);
  CurrentTask.task = nullptr;
  CurrentTask.node = nullptr;
}

}  // namespace

namespace {

// Opens the block of the if at the current instruction and tests its condition. With
// kCloseAtOnce (an if without an else, whose end closes the block), a false condition also runs
// the end where the scheduler would run it next: one step where the general path takes two.
template <bool kCloseAtOnce>
[[gnu::always_inline]] inline int8_t RunIf() {
  ScriptTask* task = CurrentTask.task;
  // The frame of a 64th block does not exist: refuse before touching any.
  if (task->block_depth >= kMaxOpen) return ReportTooDeep(kCmdCodeIf);
  // The condition, the next branch's and the end's instruction, read from the records at once.
  const LoadedScript* script = task->script;
  const DecodedScript& code = script->code;
  const uint32_t i = CurrentTask.instruction;
  // The joined if's records were checked when its handler was chosen.
  if (!kCloseAtOnce && code.arg_counts[i] < 3) return ReportDamagedScript();
  const uint32_t first = code.first_arg[i];
  const ArgRecord* records = &code.args[first];
  const uint32_t next = records[1].expr_length, end = records[2].expr_length;
  if (!kCloseAtOnce && (end >= code.instruction_count || next >= code.instruction_count))
    return ReportDamagedScript();

  BlockFrame* frame = BlockAt(task->block_depth);
  if (!frame) return -1;
  frame->head = i;
  frame->saved_loop_depth = static_cast<uint8_t>(task->loop_depth);
  frame->end = end;
  ++task->block_depth;
  if (!BlockAt(task->block_depth)) return -1;

  // Conditions of literals and plain variables, the commonest, on their own shorter path.
  const CompiledExpr* compiled =
      kCloseAtOnce ? &script->compiled_args[first] : CompiledArg(script, first);
  const uint8_t type = records[0].evaluator_type;
  int64_t value;
  if (!compiled || !ExprTryPlainInt(*compiled, type, &value))
    value = ExprEvalIntCompiled(compiled, type, code.expr_pool.data() + records[0].expr_offset,
                                records[0].expr_length);
  if (value != 0) return 0;
  task->next_instruction = next != 0 ? next : end;
  if (!kCloseAtOnce || !NextRunsAtOnce()) return 0;
  // The end, as its own handler closes the block.
  CurrentTask.instruction = end;
  task->next_instruction = end + 1;
  --task->block_depth;
  frame->end = 0;
  // Plain assignments after it run in the same step too: nothing has run since the scheduler's
  // checks above.
  const uint32_t after = end + 1;
  if (after >= code.instruction_count || script->handlers[after] != CmdLetPlain) return 0;
  CurrentTask.instruction = after;
  task->next_instruction = after + 1;
  return CmdLetPlain();
}

int8_t CmdIfClosingAtOnce() { return RunIf<true>(); }

}  // namespace

int8_t CmdIf() { return RunIf<false>(); }

CmdHandler IfHandlerFor(const LoadedScript& script, uint32_t instruction) {
  const DecodedScript& code = script.code;
  const std::vector<CmdHandler>& handlers = script.handlers;
  const CmdHandler own = handlers[instruction];
  if (own != CmdIf || code.arg_counts[instruction] < 3) return own;
  const uint32_t first = code.first_arg[instruction];
  const ArgRecord* records = &code.args[first];
  const uint32_t next = records[kIfNext].expr_length, end = records[kIfEnd].expr_length;
  return next == 0 && end < code.instruction_count && handlers[end] == CmdIfEnd &&
                 first < script.compiled_args.size()
             ? CmdIfClosingAtOnce
             : own;
}

int8_t CmdElse() {
  ScriptTask* task = CurrentTask.task;
  if (task->block_depth <= 0) return ReportMismatch(kCmdCodeElse, kCmdCodeIf);
  const ArgRecord* condition = RecordAt(0);
  if (!condition) return 0;  // a plain else: its branch begins here
  const ArgRecord* next_record = RecordAt(1);
  uint32_t next = 0;
  if (!next_record) return ReportDamagedScript();
  if (next_record->expr_length != 0 && !ReadTarget(1, &next)) return ReportDamagedScript();
  if (EvalRecordInt(*condition) != 0) return 0;
  if (next == 0) {
    BlockFrame* frame = BlockAt(task->block_depth - 1);
    if (!frame) return -1;
    next = frame->end;
  }
  task->next_instruction = next;
  return 0;
}

int8_t CmdIfBranchEnd() {
  ScriptTask* task = CurrentTask.task;
  if (task->block_depth <= 0) return ReportMismatch(kCmdCodeElse, kCmdCodeIf);
  BlockFrame* frame = BlockAt(task->block_depth - 1);
  if (!frame) return -1;
  task->next_instruction = frame->end;
  return 0;
}

int8_t CmdIfEnd() {
  ScriptTask* task = CurrentTask.task;
  if (task->block_depth <= 0) return ReportMismatch(kCmdCodeIfEnd, kCmdCodeIf);
  BlockFrame* frame = BlockAt(task->block_depth - 1);
  if (!frame) return -1;
  --task->block_depth;
  frame->end = 0;
  return 0;
}

int8_t CmdIfBreak() {
  if (BindCommandArgs(kCmdCodeIfBreak) != 0) return -1;
  ScriptTask* task = CurrentTask.task;
  int64_t n = LeaveCount();
  if (n < 1) return 0;
  if (n > task->block_depth) return ReportMismatch(kCmdCodeIfBreak, kCmdCodeIf);
  int d = task->block_depth - static_cast<int>(n) + 1;
  BlockFrame* frame = BlockAt(d - 1);
  if (!frame) return -1;
  // The end instruction of that block then closes it.
  task->block_depth = static_cast<int8_t>(d);
  task->next_instruction = frame->end;
  task->loop_depth = static_cast<int8_t>(frame->saved_loop_depth);
  return 0;
}

int8_t CmdIfContinue() {
  if (BindCommandArgs(kCmdCodeIfContinue) != 0) return -1;
  ScriptTask* task = CurrentTask.task;
  int64_t n = LeaveCount();
  if (n < 1) return 0;
  if (n > task->block_depth) return ReportMismatch(kCmdCodeIfContinue, kCmdCodeIf);
  int d = task->block_depth - static_cast<int>(n) + 1;
  BlockFrame* frame = BlockAt(d - 1);
  if (!frame) return -1;
  // The if at the head opens the block again and tests its condition anew.
  task->next_instruction = frame->head;
  task->loop_depth = static_cast<int8_t>(frame->saved_loop_depth);
  task->block_depth = static_cast<int8_t>(d - 1);
  return 0;
}

int8_t CmdLoopBegin() {
  if (BindCommandArgs(kCmdCodeLoopBegin) != 0) return -1;
  ScriptTask* task = CurrentTask.task;
  if (task->loop_depth >= kMaxOpen) return ReportTooDeep(kCmdCodeLoopBegin);
  const ArgRecord* count = RecordAt(0);
  uint32_t end = 0;
  if (!count || !ReadTarget(1, &end)) return ReportDamagedScript();

  LoopFrame* frame = LoopAt(task->loop_depth);
  if (!frame) return -1;
  frame->body_start = CurrentTask.instruction + 1;
  frame->saved_block_depth = static_cast<uint8_t>(task->block_depth);
  frame->limit = EvalRecordInt(*count);
  frame->end = end;
  frame->counter = 1;
  ++task->loop_depth;
  if (!LoopAt(task->loop_depth)) return -1;

  if (frame->limit == 0) {
    // The end instruction closes the loop without the body running.
    frame->counter = 0;
    task->next_instruction = end;
  }
  return 0;
}

int8_t CmdLoopEnd() {
  ScriptTask* task = CurrentTask.task;
  if (task->loop_depth <= 0) {
    ReportScriptError(kErrLoopEndOutside, true);
    return -1;
  }
  LoopFrame* frame = LoopAt(task->loop_depth - 1);
  if (!frame) return -1;
  if (frame->limit == -1 || frame->counter < frame->limit) {
    ++frame->counter;
    task->next_instruction = frame->body_start;
    task->block_depth = static_cast<int8_t>(frame->saved_block_depth);
    // A body that starts with a step of the joined kinds runs it at once; they never come back
    // here within the step.
    const LoadedScript* script = task->script;
    const uint32_t body = frame->body_start;
    const uint32_t count = script->code.instruction_count;
    if (body < count) {
      const CmdHandler first = script->handlers[body];
      if ((first == CmdLetPlain || first == CmdIfClosingAtOnce) && StepOnTo(task, body, count))
        return first();
    }
    return 0;
  }
  --task->loop_depth;
  frame->counter = 0;
  frame->limit = 0;
  frame->body_start = 0;
  return 0;
}

namespace {

// Break and continue: both go to the end of the n-th loop outwards; a break also empties its
// count so that the end closes it.
int8_t LeaveLoops(uint8_t code, bool breaking) {
  if (BindCommandArgs(code) != 0) return -1;
  ScriptTask* task = CurrentTask.task;
  int64_t n = LeaveCount();
  if (n < 1) return 0;
  if (n > task->loop_depth) return ReportMismatch(code, kCmdCodeLoopBegin);
  int d = task->loop_depth - static_cast<int>(n) + 1;
  LoopFrame* frame = LoopAt(d - 1);
  if (!frame) return -1;
  task->loop_depth = static_cast<int8_t>(d);
  task->next_instruction = frame->end;
  task->block_depth = static_cast<int8_t>(frame->saved_block_depth);
  if (breaking) frame->counter = frame->limit = 0;
  return 0;
}

}  // namespace

int8_t CmdLoopBreak() { return LeaveLoops(kCmdCodeLoopBreak, true); }
int8_t CmdLoopContinue() { return LeaveLoops(kCmdCodeLoopContinue, false); }

int8_t CmdJump() {
  ScriptTask* task = CurrentTask.task;
  const ArgRecord* record = RecordAt(0);
  if (!record) return ReportDamagedScript();
  int label = 0;
  if (record->expr_length < kResolvedJumpLabel) {
    char name[kLabelNameBytes];
    int64_t length = ExprEvalString(
        name, sizeof name, Code().expr_pool.data() + record->expr_offset, record->expr_length);
    label = FindLabelByText(name, static_cast<size_t>(length));
    if (label < 0) return -1;
  } else {
    label = static_cast<int>(record->expr_length & (kResolvedJumpLabel - 1));
    if (static_cast<size_t>(label) >= gScripts.labels.labels.size()) return ReportDamagedScript();
  }
  const LabelRecord& target = gScripts.labels.labels[label];

  // Labels inside a subroutine stand at depths counted from the caller's.
  int block_depth = target.block_depth;
  int loop_depth = target.loop_depth;
  if (task->call_depth > 0) {
    CallFrame* caller = CallAt(task->call_depth - 1);
    if (!caller) return -1;
    block_depth += caller->saved_block_depth;
    loop_depth += caller->saved_loop_depth;
  }
  if (block_depth < 0 || loop_depth < 0) {
    ReportScriptErrorF(kErrFileUnreadable, true, {kLabelFile});
    return -1;
  }
  // Checked before they are stored: no later command may index past the 64 frames.
  if (block_depth >= kMaxFrameDepth) return ReportTooDeep(kCmdCodeIf);
  if (loop_depth >= kMaxFrameDepth) return ReportTooDeep(kCmdCodeLoopBegin);
  if (GoToLabel(task, target) != 0) return -1;
  task->block_depth = static_cast<int8_t>(block_depth);
  task->loop_depth = static_cast<int8_t>(loop_depth);
  return 0;
}

int8_t CmdGosub() {
  CallValues values;
  const CallValues* own_values;
  if (BindValues(kCmdCodeGosub, kGosubValueIds, &values, &own_values) != 0) return -1;
  ScriptTask* task = CurrentTask.task;
  int d = task->call_depth;
  if (d >= kMaxOpen) return ReportTooDeep(kCmdCodeGosub);
  uint8_t ints, doubles, strings;
  if (!DecodeCounts(Code().words[CurrentTask.instruction], &ints, &doubles, &strings))
    return ReportDamagedScript();

  // The label: resolved when the script loaded (the record's type and operator bytes hold its
  // index), or looked up by the text the binder computed.
  const BoundArg* label_arg = own_values ? nullptr : ArgById(kGosubLabel);
  if (own_values ? own_values->label < 0 : !label_arg) return ReportDamagedScript();
  int label = own_values
                  ? own_values->label
                  : static_cast<int>(label_arg->evaluator_type | (label_arg->assign_op << 8));
  if (label == 0) {
    label = FindLabelByText(label_arg->text.c_str(), label_arg->text.size());
    if (label < 0) return -1;
  } else if (static_cast<size_t>(label) >= gScripts.labels.labels.size()) {
    return ReportDamagedScript();
  }

  CallFrame* callee = CallAt(d + 1);
  CallFrame* caller = CallAt(d);
  if (!callee || !caller) return -1;
  callee->int_param_count = ints;
  callee->double_param_count = doubles;
  callee->string_param_count = strings;
  if (CurrentTask.arg_count > 1 &&
      StoreValues(ints, doubles, strings, kGosubValueIds, own_values, callee->int_params,
                  callee->int_param_given, callee->double_params, callee->double_param_given,
                  callee->string_params, callee->string_param_given) != 0)
    return ReportNoMemory();

  caller->return_index = CurrentTask.instruction + 1;
  caller->return_script = task->script_number;
  caller->call_line = Code().line_numbers[CurrentTask.instruction];
  caller->saved_block_depth = task->block_depth;
  caller->saved_loop_depth = task->loop_depth;
  task->call_depth = static_cast<int8_t>(d + 1);
  return GoToLabel(task, gScripts.labels.labels[label]);
}

int8_t CmdReturn() {
  CallValues values;
  const CallValues* own_values;
  if (BindValues(kCmdCodeReturn, kReturnValueIds, &values, &own_values) != 0) return -1;
  ScriptTask* task = CurrentTask.task;
  int d = task->call_depth;
  if (d <= 0) {
    if (task->main_task) return ReportMismatch(kCmdCodeReturn, kCmdCodeGosub);
    DeleteCurrentTask();
    return -1;
  }
  uint8_t ints, doubles, strings;
  if (!DecodeCounts(Code().words[CurrentTask.instruction], &ints, &doubles, &strings))
    return ReportDamagedScript();
  CallFrame* caller = CallAt(d - 1);
  if (!caller) return -1;
  caller->int_return_count = ints;
  caller->double_return_count = doubles;
  caller->string_return_count = strings;
  if (CurrentTask.arg_count > 0 &&
      StoreValues(ints, doubles, strings, kReturnValueIds, own_values, caller->int_returns,
                  caller->int_return_given, caller->double_returns, caller->double_return_given,
                  caller->string_returns, caller->string_return_given) != 0)
    return ReportNoMemory();

  task->call_depth = static_cast<int8_t>(d - 1);
  // The caller goes on with the blocks and loops it had open at the call, whatever the
  // subroutine left open.
  task->block_depth = caller->saved_block_depth;
  task->loop_depth = caller->saved_loop_depth;
  if (caller->return_script != task->script_number) LoadScript(caller->return_script);
  SwitchTaskScript(task, caller->return_script, caller->return_index);
  return 0;
}

int8_t CmdWait() {
  if (BindCommandArgs(kCmdCodeWait) != 0) return -1;
  ScriptTask* task = CurrentTask.task;
  const BoundArg* frames = ArgById(kWaitFrames);
  if (frames && frames->value != 0) {
    task->frames_to_wait = static_cast<uint32_t>(frames->value);
    return -1;
  }
  const BoundArg* ms = ArgById(kWaitMs);
  if (ms && ms->value != 0) {
    task->wake_time = SystemFrameClock().now_ms() + static_cast<uint32_t>(ms->value);
    return -1;
  }
  return 0;
}

namespace {

// The frame of the running code: its parameters and the values its last call handed back.
const CallFrame* RunningFrame() {
  const ScriptTask* task = CurrentTask.task;
  if (!task || task->call_depth < 0) return nullptr;
  return task->call_frames[task->call_depth];
}

// Value i of a row counts only up to the row's count; the evaluator passes indices unchecked.
bool InRow(int64_t i, uint8_t count) { return i >= 1 && i <= count && i < kTaskParameters; }

int64_t Given(int64_t i, uint8_t count, const uint8_t* given) {
  return InRow(i, count) ? given[i - 1] : 0;
}

}  // namespace

// 53 an integer parameter, 56 to 59 whether parameter i is given (any kind, integer, double,
// text), 60 an integer return value, 63 to 66 whether return value i is given likewise.
int64_t CallFrameInt(uint32_t number, int64_t i) {
  const CallFrame* f = RunningFrame();
  if (!f) return 0;
  const auto ints = [&] { return Given(i, f->int_param_count, f->int_param_given); };
  const auto doubles = [&] { return Given(i, f->double_param_count, f->double_param_given); };
  const auto texts = [&] { return Given(i, f->string_param_count, f->string_param_given); };
  const auto int_back = [&] { return Given(i, f->int_return_count, f->int_return_given); };
  const auto double_back = [&] { return Given(i, f->double_return_count, f->double_return_given); };
  const auto text_back = [&] { return Given(i, f->string_return_count, f->string_return_given); };
  switch (number) {
    case kSysVarIntParam:
    case kSysVarIntReturn:
      return CallFrameIntValue(number, i);
    case 56:
      return ints() || doubles() || texts();
    case 57:
      return ints();
    case 58:
      return doubles();
    case 59:
      return texts();
    case 63:
      return int_back() || double_back() || text_back();
    case 64:
      return int_back();
    case 65:
      return double_back();
    case 66:
      return text_back();
    default:
      return 0;
  }
}

namespace {

// 54 a double parameter, 61 a double return value.
double CallFrameDouble(uint32_t number, int64_t i) {
  const CallFrame* f = RunningFrame();
  if (!f) return 0.0;
  if (number == 54) return InRow(i, f->double_param_count) ? f->double_params[i] : 0.0;
  return InRow(i, f->double_return_count) ? f->double_returns[i] : 0.0;
}

}  // namespace

// 55 a text parameter, 62 a text return value; a slot never filled reads empty.
void CallFrameText(uint32_t number, int64_t i, char* buffer, size_t capacity) {
  const char* text = IsCallFrameTextNumber(number) ? CallFrameTextValue(number, i) : "";
  CopyTextCut(buffer, capacity, text, std::strlen(text));
}

void RegisterCallFrameSysVars() {
  for (uint32_t number : {kSysVarIntParam, 56u, 57u, 58u, 59u, kSysVarIntReturn, 63u, 64u, 65u, 66u})
    RegisterSysVarGetter(number, CallFrameInt);
  RegisterSysVarGetter(54, CallFrameDouble);
  RegisterSysVarGetter(61, CallFrameDouble);
  RegisterSysVarGetter(55, CallFrameText);
  RegisterSysVarGetter(62, CallFrameText);
}

}  // namespace qv
