/*
 * Carries out the script commands that start, delete and query tasks in the task tree, and turns a
 * task's control position into a text snapshot and back. A command binds its arguments first and
 * then asks for them by id; a null result means the script left that argument out.
 * BuildTaskSnapshot and ReadControl share one field order, so a change to either must be made in
 * both. RestoreTaskSnapshot parses into a scratch TaskControl and touches the task's position only
 * after every check has passed. CmdTaskQuery hands out snapshots and CmdTaskStart takes them in.
 */
#include "script/task_commands.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "foundation/engine_state.h"
#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/main_loop.h"
#include "foundation/memory.h"
#include "foundation/sjis_text.h"
#include "foundation/system_objects.h"
#include "script/bind_args.h"
#include "script/command_codes.h"
#include "script/command_table.h"
#include "script/expr_format.h"
#include "script/scheduler.h"
#include "script/script_loader.h"
#include "script/variables.h"

namespace qv {

namespace {

// First bytes of a snapshot. None of them is a letter PutHex writes, and ReadControl refuses a
// text that starts otherwise.
constexpr char kMarker[8] = {1, 2, 3, 4, 5, 6, 7, 8};
// One less than kMaxFrameDepth because FramesReady also fills the slot at index depth, which must
// still lie below kMaxFrameDepth.
constexpr int kMaxOpen = kMaxFrameDepth - 1;
constexpr int kStartParameters = 10;

// Writes the highest digit first, with 'a' for 0 up to 'p' for 15: the value 31 in two letters is
// "bp". Bits above the asked number of letters are dropped.
void PutHex(std::string* out, uint32_t value, int letters) {
  for (int i = letters - 1; i >= 0; --i)
    out->push_back(static_cast<char>('a' + ((value >> (4 * i)) & 15)));
}

// Reads letters 'a'..'p' from a snapshot; anything else, or the end of the text, fails for good.
struct SnapshotReader {
  const char* data;
  size_t size;
  size_t pos = 0;
  bool failed = false;

  // Inverse of PutHex: "bp" gives 1 * 16 + 15 = 31. A bad letter leaves pos standing on it, so
  // later reads fail too and the caller can test failed once, after a whole run of reads.
  uint32_t Hex(int letters) {
    uint32_t value = 0;
    for (int i = 0; i < letters; ++i) {
      char c = pos < size ? data[pos] : 0;
      if (c < 'a' || c > 'p') {
        failed = true;
        return 0;
      }
      value = (value << 4) | static_cast<uint32_t>(c - 'a');
      ++pos;
    }
    return value;
  }
  // Gives 0 once anything has failed, so the loops that fill the kMaxOpen-sized arrays never run
  // on a bad count.
  int Depth() {
    uint32_t depth = Hex(2);
    if (depth > static_cast<uint32_t>(kMaxOpen)) failed = true;
    return failed ? 0 : static_cast<int>(depth);
  }
};

// Scratch copy of a snapshot's contents, sized for the deepest stacks a snapshot may hold. Entries
// at and beyond a depth have no meaning.
struct TaskControl {
  int block_depth = 0, call_depth = 0, loop_depth = 0;
  BlockFrame blocks[kMaxOpen];
  CallFrame calls[kMaxOpen];  // only the five fields a snapshot holds
  LoopFrame loops[kMaxOpen];
  uint32_t text_block_word1 = 0;
  uint32_t next_instruction = 0;
  uint16_t script_number = 0;
};

// Returns 0 with pos just past the name, or -1 with c partly filled, in which case the caller must
// discard it.
int ReadControl(SnapshotReader* in, TaskControl* c, std::string* name) {
  // The size test comes first so that the comparison stays inside a short text.
  if (in->size < sizeof kMarker || std::memcmp(in->data, kMarker, sizeof kMarker) != 0) return -1;
  in->pos = sizeof kMarker;
  c->block_depth = in->Depth();
  for (int i = 0; i < c->block_depth; ++i) {
    c->blocks[i].saved_loop_depth = static_cast<uint8_t>(in->Hex(2));
    c->blocks[i].head = in->Hex(8);
    c->blocks[i].end = in->Hex(8);
  }
  c->call_depth = in->Depth();
  for (int i = 0; i < c->call_depth; ++i) {
    CallFrame& f = c->calls[i];
    // A byte above 127 turns negative here, for example 255 into -1; the range check further down
    // rejects it.
    f.saved_block_depth = static_cast<int8_t>(in->Hex(2));
    f.saved_loop_depth = static_cast<int8_t>(in->Hex(2));
    f.return_index = in->Hex(8);
    uint32_t script = in->Hex(8);
    // Tested before the cast to 16 bits, which would turn 65536 into script 0.
    if (script > 0xFFFF || script >= gScripts.list.names.size()) in->failed = true;
    f.return_script = static_cast<uint16_t>(script);
  }
  c->loop_depth = in->Depth();
  for (int i = 0; i < c->loop_depth; ++i) {
    LoopFrame& f = c->loops[i];
    f.saved_block_depth = static_cast<uint8_t>(in->Hex(2));
    f.body_start = in->Hex(8);
    f.end = in->Hex(8);
    f.counter = static_cast<int32_t>(in->Hex(8));
    f.limit = static_cast<int32_t>(in->Hex(8));
  }
  // A saved depth beyond the stacks would let a later leave or return raise a depth past 63.
  for (int i = 0; i < c->block_depth; ++i)
    if (c->blocks[i].saved_loop_depth > kMaxOpen) in->failed = true;
  for (int i = 0; i < c->call_depth; ++i)
    if (c->calls[i].saved_block_depth < 0 || c->calls[i].saved_block_depth > kMaxOpen ||
        c->calls[i].saved_loop_depth < 0 || c->calls[i].saved_loop_depth > kMaxOpen)
      in->failed = true;
  for (int i = 0; i < c->loop_depth; ++i)
    if (c->loops[i].saved_block_depth > kMaxOpen) in->failed = true;
  c->text_block_word1 = in->Hex(8);
  c->next_instruction = in->Hex(8);
  uint32_t length = in->Hex(8);
  // One test covers all the reads above. It must precede the use of length, which is meaningless
  // after a failure.
  if (in->failed) return -1;
  if (length > kSnapshotMaxName) length = kSnapshotMaxName;
  // pos never exceeds size, so the subtraction cannot wrap, whereas adding length to pos might.
  if (length > in->size - in->pos) return -1;
  name->assign(in->data + in->pos, length);
  in->pos += length;
  return 0;
}

// Allocates the missing frames from 0 to depth inclusive and keeps those already there. After a
// failure the new ones stay in the array, where a later call finds them.
template <typename Frame>
bool FramesReady(Frame** frames, int depth) {
  for (int i = 0; i <= depth; ++i)
    if (!frames[i] && !(frames[i] = AllocRecord<Frame>())) return false;
  return true;
}

const std::string& ScriptName(uint32_t script_number) {
  // Static, so the reference returned for a number outside the list stays valid after the call.
  static const std::string kNone;
  const std::vector<std::string>& names = gScripts.list.names;
  return script_number < names.size() ? names[script_number] : kNone;
}

// A task path resolved against the task tree's current folder: 0, or -1 after a report.
int ResolveTaskPath(uint8_t code, const std::string& text, std::string* path) {
  int kind = ResolveObjectPath(path, text, gObjects.tasks.current_folder, false);
  if (kind < 0) return -1;
  if (kind == 1) {
    ReportScriptErrorF(kErrTaskPathIsFolder, true, {CommandName(code), path->c_str()});
    return -1;
  }
  return 0;
}

// The task node of a resolved path: 1 when it exists, 0 when not, -1 after a report.
int FindTask(const std::string& path, ObjectNode** node) {
  *node = FindObjectByPath(&gObjects.tasks.root, path, FindMode::kObject);
  // Asked before looking at the node, so that a lookup ended by a stop is not taken for a missing
  // task.
  if (StopRequested()) return -1;
  // A node without a payload counts as not existing, although *node still points at it.
  return *node && (*node)->payload ? 1 : 0;
}

// Applies an assignment operator to an order key: 0 sets, 1 adds, 2 subtracts, 3 multiplies, 4
// divides, and any other leaves the key alone. Subtracting, multiplying and dividing never give
// less than 1 (5 minus 8 gives 1), and overflow there gives 1 too; setting and adding have no such
// floor.
int64_t ApplyKeyOp(int64_t key, uint32_t op, int64_t value) {
  auto at_least_one = [](int64_t k) { return k < 1 ? int64_t{1} : k; };
  int64_t result = 0;
  switch (op) {
    case 0:
      return value;
    case 1:
      // Added as unsigned numbers because signed overflow is undefined in C++; the sum wraps
      // instead.
      return static_cast<int64_t>(static_cast<uint64_t>(key) + static_cast<uint64_t>(value));
    case 2:
      return at_least_one(__builtin_sub_overflow(key, value, &result) ? 1 : result);
    case 3:
      return at_least_one(__builtin_mul_overflow(key, value, &result) ? 1 : result);
    case 4:
      if (value == 0) return key;
      // Kept apart from the general division because INT64_MIN / -1 does not fit in 64 bits and
      // can trap.
      if (value == -1) return at_least_one(key == INT64_MIN ? 1 : -key);
      return at_least_one(key / value);
  }
  return key;
}

// Siblings stand in key order, so a new key means taking the node out and inserting it again under
// the same parent. A node that had no parent is not inserted anywhere.
void MoveToKey(ObjectNode* node, int64_t key) {
  ObjectNode* parent = TreeNodeUnlink(node);
  if (parent) InsertChildOrdered(parent, node, key);
}

// Starts the task at the label: position, script and fresh parameters. Its depths stay.
int StartAtLabel(ScriptTask* task, const LabelRecord& label) {
  // Loading must come before ScriptAt, whose result supplies the instruction count for the check
  // below.
  LoadScript(label.script);
  const LoadedScript* script = ScriptAt(label.script);
  // A label equal to the count, just past the last instruction, is accepted. With no script at
  // hand the check is skipped.
  if (script && label.instruction > script->code.instruction_count) {
    ReportScriptErrorF(kErrFileUnreadable, true, {kLabelFile});
    return -1;
  }
  SwitchTaskScript(task, label.script, label.instruction);
  // Every parameter is cleared first, so values of an earlier run do not show through where the
  // command gives none. Text buffers are emptied but kept.
  for (int k = 0; k < kTaskParameters; ++k) {
    task->int_params[k] = 0;
    task->double_params[k] = 0.0;
    if (task->string_params[k]) task->string_params[k][0] = '\0';
  }
  // Argument ids run from 0 and parameters from 1: the third integer argument, id
  // kTaskStartFirstInt + 2, lands in int_params[3]. Parameter 0 stays 0.
  for (int k = 1; k <= kStartParameters; ++k) {
    if (const BoundArg* arg = ArgById(kTaskStartFirstInt + k - 1)) task->int_params[k] = arg->value;
    if (const BoundArg* arg = ArgById(kTaskStartFirstDouble + k - 1))
      task->double_params[k] = static_cast<double>(arg->value);
  }
  return 0;
}

// A node counts as within itself. A null node is within nothing.
bool IsWithin(const ObjectNode* node, const ObjectNode* ancestor) {
  for (; node; node = node->parent)
    if (node == ancestor) return true;
  return false;
}

}  // namespace

// Returns the snapshot's length, or -1 for a null argument. The fixed part takes 38 bytes, each
// open block adds 18, each call 20 and each loop 34, and the name comes last: one block and one
// loop with a four-letter name make 94.
int BuildTaskSnapshot(std::string* out, const ScriptTask* task) {
  if (!out || !task) return -1;
  out->assign(kMarker, sizeof kMarker);
  // A jump into nested blocks raises a depth without opening the frames below: those read as 0.
  static constexpr BlockFrame kNoBlock{};
  static constexpr LoopFrame kNoLoop{};
  PutHex(out, static_cast<uint32_t>(task->block_depth), 2);
  for (int i = 0; i < task->block_depth; ++i) {
    const BlockFrame& f = task->block_frames[i] ? *task->block_frames[i] : kNoBlock;
    PutHex(out, f.saved_loop_depth, 2);
    PutHex(out, f.head, 8);
    PutHex(out, f.end, 8);
  }
  PutHex(out, static_cast<uint32_t>(task->call_depth), 2);
  for (int i = 0; i < task->call_depth; ++i) {
    const CallFrame* f = task->call_frames[i];
    PutHex(out, f ? static_cast<uint8_t>(f->saved_block_depth) : 0, 2);
    PutHex(out, f ? static_cast<uint8_t>(f->saved_loop_depth) : 0, 2);
    PutHex(out, f ? f->return_index : 0, 8);
    PutHex(out, f ? f->return_script : 0, 8);
  }
  PutHex(out, static_cast<uint32_t>(task->loop_depth), 2);
  for (int i = 0; i < task->loop_depth; ++i) {
    const LoopFrame& f = task->loop_frames[i] ? *task->loop_frames[i] : kNoLoop;
    PutHex(out, f.saved_block_depth, 2);
    PutHex(out, f.body_start, 8);
    PutHex(out, f.end, 8);
    // The cast keeps the bit pattern, so -1 is written as "pppppppp" and ReadControl's cast back
    // to int32_t restores it.
    PutHex(out, static_cast<uint32_t>(f.counter), 8);
    PutHex(out, static_cast<uint32_t>(f.limit), 8);
  }
  PutHex(out, task->text_block_word1, 8);
  PutHex(out, task->next_instruction, 8);
  // The running script is stored by name and looked up again on restore. The call frames' return
  // scripts are stored as numbers, so they hold only while the script list keeps its order.
  std::string name = ScriptName(task->script_number);
  if (name.size() > kSnapshotMaxName) name.resize(kSnapshotMaxName);
  PutHex(out, static_cast<uint32_t>(name.size()), 8);
  out->append(name);
  return static_cast<int>(out->size());
}

// Returns the number of bytes read, 0 after a report, or -1 for a null argument, so callers must
// treat 0 as failure too. Anything after the name is ignored.
int RestoreTaskSnapshot(const char* text, size_t length, ScriptTask* task) {
  if (!text || !task) return -1;
  // On the heap, since three full frame arrays would take much of the stack.
  auto control = std::make_unique<TaskControl>();
  SnapshotReader in{text, length};
  std::string name;
  if (ReadControl(&in, control.get(), &name) != 0) {
    ReportError(kErrInternal, true);
    return 0;
  }
  const std::vector<std::string>& names = gScripts.list.names;
  size_t script = 0;
  while (script < names.size() && !EqualsNoCase(names[script], name)) ++script;
  if (script == names.size()) {
    ReportErrorF(kErrSnapshotScript, true, {CommandName(kCmdCodeTaskStart), name.c_str()});
    return 0;
  }
  // Done before the first change to the task, so running out of memory leaves its depths and
  // position as they were.
  if (!FramesReady(task->block_frames, control->block_depth) ||
      !FramesReady(task->call_frames, control->call_depth) ||
      !FramesReady(task->loop_frames, control->loop_depth)) {
    ReportError(kErrOutOfMemory, true);
    return 0;
  }
  for (int i = 0; i < control->block_depth; ++i) *task->block_frames[i] = control->blocks[i];
  for (int i = 0; i < control->call_depth; ++i) {
    // Copied field by field because a snapshot does not hold call_line; assigning the whole frame
    // would overwrite it with a value that was never read.
    CallFrame* f = task->call_frames[i];
    f->saved_block_depth = control->calls[i].saved_block_depth;
    f->saved_loop_depth = control->calls[i].saved_loop_depth;
    f->return_index = control->calls[i].return_index;
    f->return_script = control->calls[i].return_script;
  }
  for (int i = 0; i < control->loop_depth; ++i) *task->loop_frames[i] = control->loops[i];
  task->block_depth = static_cast<int8_t>(control->block_depth);
  task->call_depth = static_cast<int8_t>(control->call_depth);
  task->loop_depth = static_cast<int8_t>(control->loop_depth);
  task->text_block_word1 = control->text_block_word1;
  task->next_instruction = control->next_instruction;
  // Only the number is set here. The caller must load the script and refresh task->script, or the
  // pointer would still belong to the previous one.
  task->script_number = static_cast<uint16_t>(script);
  return static_cast<int>(in.pos);
}

// Works on the named task, or on the running one when the path is absent or empty. The steps build
// on each other: order key, label, run values, then the snapshot, whose position replaces the
// label's.
int8_t CmdTaskStart() {
  if (BindCommandArgs(kCmdCodeTaskStart) != 0) return -1;
  ObjectNode* node = CurrentTask.node;
  std::string path = node && node->name ? node->name : "";
  const BoundArg* path_arg = ArgById(kTaskStartPath);
  // Only a negative FindTask result ends the command; a missing task leaves node null and may be
  // created below.
  if (path_arg && !path_arg->text.empty() &&
      (ResolveTaskPath(kCmdCodeTaskStart, path_arg->text, &path) < 0 || FindTask(path, &node) < 0))
    return -1;

  const BoundArg* order = ArgById(kTaskStartOrder);
  // A task yet to be created counts from key 1, so adding 4 places it at 5.
  const int64_t key = order ? ApplyKeyOp(node ? node->order_key : 1, order->assign_op, order->value)
                            : (node ? node->order_key : 1);
  if (node && order) MoveToKey(node, key);

  const BoundArg* label_arg = ArgById(kTaskStartLabel);
  // A missing task can be created only when a label says where it starts.
  if (!node && !label_arg) {
    ReportScriptErrorF(kErrTaskMissing, true, {CommandName(kCmdCodeTaskStart), path.c_str()});
    return -1;
  }
  if (label_arg) {
    // Looked up before the node is created, so an unknown label leaves no empty task in the tree.
    int label = FindLabel(gScripts.labels, label_arg->text);
    if (label < 0) {
      ReportScriptErrorF(kErrLabelMissing, true, {label_arg->text.c_str()});
      return -1;
    }
    if (!node) {
      node = CreateObjectNode(&gObjects.tasks.root, path, false, key);
      if (!node) return -1;
      if (!CreateScriptTask(node)) {
        // The node is already linked under its parent, so it has to be unlinked before it is
        // freed.
        TreeNodeUnlink(node);
        FreeObjectNode(node);
        return -1;
      }
    }
    if (StartAtLabel(static_cast<ScriptTask*>(node->payload), gScripts.labels.labels[label]) != 0)
      return -1;
  }
  auto* task = static_cast<ScriptTask*>(node->payload);
  if (!task) return -1;
  if (const BoundArg* arg = ArgById(kTaskStartRunA)) task->run_a = static_cast<uint8_t>(arg->value);
  if (const BoundArg* arg = ArgById(kTaskStartRunB)) task->run_b = static_cast<uint8_t>(arg->value);
  if (const BoundArg* arg = ArgById(kTaskStartSnapshot)) {
    if (RestoreTaskSnapshot(arg->text.data(), arg->text.size(), task) <= 0) return -1;
    LoadScript(task->script_number);
    task->script = ScriptAt(task->script_number);
  }
  // The order is applied once more, to the key the task has by now: adding 5 to key 10 gives 15 in
  // the first move and 20 here.
  if (ArgById(kTaskStartRerun)) {
    gLoop.rerun_request = 1;
    if (order) MoveToKey(node, ApplyKeyOp(node->order_key, order->assign_op, order->value));
  }
  return 0;
}

// Deletes the named task, or the running one when no path is given. The main task is refused in
// the second case, the path SYSTEM in the first.
int8_t CmdTaskDelete() {
  if (BindCommandArgs(kCmdCodeTaskDelete) != 0) return -1;
  const BoundArg* path_arg = ArgById(kTaskDeletePath);
  ObjectNode* node = nullptr;
  if (path_arg) {
    std::string path;
    if (ResolveTaskPath(kCmdCodeTaskDelete, path_arg->text, &path) < 0) return -1;
    if (path == "SYSTEM") {
      ReportScriptErrorF(kErrTaskNotDeletable, true, {CommandName(kCmdCodeTaskDelete)});
      return -1;
    }
    int found = FindTask(path, &node);
    if (found < 0) return -1;
    if (found == 0) {
      ReportScriptErrorF(kErrTaskMissing, true, {CommandName(kCmdCodeTaskDelete), path.c_str()});
      return -1;
    }
  } else {
    if (!CurrentTask.task || CurrentTask.task->main_task) {
      ReportScriptErrorF(kErrTaskNotDeletable, true, {CommandName(kCmdCodeTaskDelete)});
      return -1;
    }
    node = CurrentTask.node;
  }
  // The running task ends its turn when its own node, or a folder holding it, went.
  const bool own = IsWithin(CurrentTask.node, node);
  // The own test has to come before this call, because it walks the parent links of nodes that are
  // about to go.
  RemoveTaskNode(node);
  return own ? -1 : 0;
}

// Answers one question about a task, the running one unless a path is given, and stores the answer
// in the output variable. Without an output it does nothing and succeeds.
int8_t CmdTaskQuery() {
  if (BindCommandArgs(kCmdCodeTaskQuery) != 0) return -1;
  const BoundArg* out = ArgById(kTaskQueryOutput);
  if (!out) return 0;
  const uint32_t var = out->variable;
  const int64_t element = out->element;
  const Variable* output = FindVariable(var);
  // Type 0 stands for a variable that was not found and matches neither the text nor the float
  // branches below.
  const uint8_t out_type = output ? output->type : 0;

  const ScriptTask* task = CurrentTask.task;
  const ObjectNode* node = CurrentTask.node;
  uint32_t instruction = CurrentTask.instruction;
  if (const BoundArg* path_arg = ArgById(kTaskQueryPath)) {
    std::string path;
    ObjectNode* found = nullptr;
    if (ResolveTaskPath(kCmdCodeTaskQuery, path_arg->text, &path) < 0) return -1;
    int exists = FindTask(path, &found);
    if (exists < 0) return -1;
    // A missing task is no error here: whatever was asked, the output gets its type's empty value,
    // which is also how the existence question answers no.
    if (exists == 0) {
      if (out_type == kVarTypeString) return VarSetString(var, element, "") < 0 ? -1 : 0;
      if (out_type == kVarTypeFloat) return VarSetFloatElement(var, element, 0.0) < 0 ? -1 : 0;
      VarSetIntElement(var, element, 0);
      return StopRequested() ? -1 : 0;
    }
    node = found;
    task = static_cast<const ScriptTask*>(found->payload);
    // A task that has not run yet stands before its first instruction: that one's line is shown.
    instruction = task->next_instruction > 0 ? task->next_instruction - 1 : 0;
  }
  if (!task) return -1;
  // The line stays 0 when the task has no script or the instruction lies beyond the line table.
  const std::vector<uint32_t>* lines = task->script ? &task->script->code.line_numbers : nullptr;
  const uint32_t line = lines && instruction < lines->size() ? (*lines)[instruction] : 0;
  const CallFrame* first = task->call_depth > 0 ? task->call_frames[0] : nullptr;
  const uint32_t outer_line = first ? first->call_line : line;
  const uint16_t outer_script = first ? first->return_script : task->script_number;

  auto put_int = [&](int64_t value) {
    VarSetIntElement(var, element, value);
    return StopRequested() ? int8_t{-1} : int8_t{0};
  };
  // Texts a command stores are cut as the evaluator cuts them; a deep snapshot loses its tail and
  // no longer restores.
  auto put_text = [&](std::string text) {
    TruncateSjis(&text, kExprStringMaxBytes);
    // An output that is not a text is left unchanged, without a report.
    if (out_type == kVarTypeString) VarSetStringBytes(var, element, text.data(), text.size());
    return StopRequested() ? int8_t{-1} : int8_t{0};
  };
  auto put_snapshot = [&] {
    std::string snapshot;
    if (BuildTaskSnapshot(&snapshot, task) < 0) return int8_t{-1};
    return put_text(snapshot);
  };
  // From here on the first argument present, in the order of these tests, decides the answer, and
  // later ones are ignored.
  if (ArgById(kTaskQueryExists)) {
    if (out_type == kVarTypeString) {
      ReportScriptError(kErrWrongVariableType, true);
      return -1;
    }
    if (out_type == kVarTypeFloat) return VarSetFloatElement(var, element, 1.0) < 0 ? -1 : 0;
    return put_int(1);
  }
  if (ArgById(kTaskQueryRunA)) return put_int(task->run_a);
  if (ArgById(kTaskQueryRunB)) return put_int(task->run_b);
  if (ArgById(kTaskQueryOrder)) return put_int(node->order_key);
  if (ArgById(kTaskQueryScriptName)) return put_text(ScriptName(task->script_number));
  if (ArgById(kTaskQueryOuterScriptName)) return put_text(ScriptName(outer_script));
  if (ArgById(kTaskQueryLine)) return put_int(line);
  if (ArgById(kTaskQueryOuterLine)) return put_int(outer_line);
  if (ArgById(kTaskQueryTextWord1)) return put_int(task->text_block_word1);
  if (ArgById(kTaskQueryTextWord2)) return put_int(task->text_block_word2);
  if (ArgById(kTaskQueryBlockDepth)) return put_int(task->block_depth);
  if (ArgById(kTaskQueryCallDepth)) return put_int(task->call_depth);
  if (ArgById(kTaskQueryLoopDepth)) return put_int(task->loop_depth);
  if (ArgById(kTaskQueryScript)) return put_int(task->script_number);
  // The one question that can be combined with another. Both answers go to the same element, but
  // put_text writes only to a text variable, so an integer output keeps the script number.
  if (ArgById(kTaskQueryOuterScript)) {
    if (put_int(outer_script) != 0) return -1;
    return ArgById(kTaskQuerySnapshot) ? put_snapshot() : 0;
  }
  if (ArgById(kTaskQuerySnapshot)) return put_snapshot();
  return 0;
}

}  // namespace qv
