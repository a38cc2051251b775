#include "script/scheduler.h"

#include "foundation/engine_config.h"
#include "foundation/engine_state.h"
#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/frame_pacing.h"
#include "foundation/main_loop.h"
#include "foundation/message_box.h"
#include "foundation/platform.h"
#include "foundation/startup.h"
#include "script/script_loader.h"

namespace qv {

CurrentTaskState CurrentTask;
SchedulerState gScheduler;

namespace {

MessageWaitHook gMessageWaitHook = nullptr;

constexpr uint64_t kCornerCheckInterval = 1024;
constexpr uint8_t kAllCorners = 1 | 2 | 4 | 8;

uint32_t NowMs() { return SystemFrameClock().now_ms(); }

// The debug-mode emergency exit: a player who moves the cursor through all four screen corners
// is asked whether to end a script that no longer yields.
void CheckCorners() {
  if (++gScheduler.instruction_counter % kCornerCheckInterval != 0) return;
  int32_t x = 0, y = 0;
  CursorScreenPosition(&x, &y);
  int32_t w = gSystemCaps.screen_width, h = gSystemCaps.screen_height;
  if (x <= 8 && y <= 8)
    gScheduler.corner_flags |= 1;
  else if (x <= 8 && y >= h - 9)
    gScheduler.corner_flags |= 2;
  else if (x >= w - 9 && y <= 8)
    gScheduler.corner_flags |= 4;
  else if (x >= w - 9 && y >= h - 9)
    gScheduler.corner_flags |= 8;
  if (gScheduler.corner_flags != kAllCorners) return;
  gScheduler.corner_flags = 0;
  if (ShowMessageBox(
          "[デバッグ機能]",
          "マウスによる画面四隅への移動を検出しました。\n\n強制的に終了します。よろしいですか？",
          kMbYesNo | kMbIconInformation) == kIdYes)
    StopFlag = 1;
}

// How an instruction runs while the game is paused: it blocks, keeping the window answering, until
// the pause ends, then runs its handler. 1 when the run ends meanwhile.
int8_t RunPausedInstruction(const LoadedScript* script, uint32_t instruction) {
  while (gScheduler.paused == 1) {
    UpdatePauseState();
    PumpPendingMessages();
    if (!gStartup.loop_running || StopRequested()) return 1;
    if (gScheduler.paused != 1) break;
    SystemFrameClock().sleep_ms(10);
  }
  return script->handlers[instruction]();
}

int8_t RunInstruction(ScriptTask* task) {
  LoadedScript* script = task->script;
  if (!script || !script->present) {
    // A task switched to a script whose file is missing cannot run anything.
    ReportScriptErrorF(kErrFileMissing, true, {ScriptFileName(task->script_number).c_str()});
    return -1;
  }
  uint32_t i = task->next_instruction;
  if (i >= script->code.instruction_count) {
    // The compiled script ends without an instruction that leaves it.
    ReportScriptErrorF(kErrInternal, true, {});
    return -1;
  }
  task->next_instruction = i + 1;
  CurrentTask.instruction = i;
  bool run = gScheduler.run_while_inactive || gScheduler.paused == 0;
  if (!run) return RunPausedInstruction(script, i);
  return script->handlers[i]();
}

void RunTask(ObjectNode* node, ScriptTask* task) {
  CurrentTask.task = task;
  CurrentTask.node = node;
  if (task->frame_stamp == gLoop.scheduler_pass_count) return;
  task->frame_stamp = gLoop.scheduler_pass_count;
  if (gMessageWaitHook) gMessageWaitHook(task);
  if (task->message_wait) return;
  if (task->frames_to_wait) --task->frames_to_wait;
  if (task->wake_time && static_cast<int32_t>(NowMs() - task->wake_time) >= 0) task->wake_time = 0;
  if (task->frames_to_wait + task->wake_time != 0) return;

  const bool debug = gEngineConfig.debug_mode != 0;
  // A run inside a handler (a nested pass) gives the outer run its own setting back.
  const bool outer_corner_checks = gScheduler.corner_checks;
  gScheduler.corner_checks = debug;
  gScheduler.last_result = 0;
  while (!StopRequested() && gScheduler.last_result == 0) {
    gScheduler.last_result = RunInstruction(task);
    if (debug) CheckCorners();
  }
  gScheduler.corner_checks = outer_corner_checks;
}

void FreeTaskSubtree(ObjectNode* node) {
  for (ObjectNode* child = node->first_child; child;) {
    ObjectNode* next = child->next_sibling;
    FreeTaskSubtree(child);
    child = next;
  }
  FreeScriptTask(static_cast<ScriptTask*>(node->payload));
  FreeObjectNode(node);
}

// A removed folder's children keep their links, so a pass already inside it would still reach
// them: clearing the run bytes keeps every one of them from running.
void StopTaskSubtree(ObjectNode* node) {
  if (auto* task = static_cast<ScriptTask*>(node->payload)) task->run_a = task->run_b = 0;
  for (ObjectNode* child = node->first_child; child; child = child->next_sibling)
    StopTaskSubtree(child);
}

void FreeRemovedTasks() {
  for (ObjectNode* node : gScheduler.removed) FreeTaskSubtree(node);
  gScheduler.removed.clear();
}

}  // namespace

bool CurrentScriptPosition(ScriptPosition* position) {
  ScriptTask* task = CurrentTask.task;
  if (!task || !task->script) return false;
  const ScriptList& list = gScripts.list;
  if (task->script_number >= list.names.size()) return false;
  position->file = list.names[task->script_number];
  const std::vector<uint32_t>& lines = task->script->code.line_numbers;
  position->line = CurrentTask.instruction < lines.size() ? lines[CurrentTask.instruction] : 0;
  return true;
}

void SetMessageWaitHook(MessageWaitHook hook) { gMessageWaitHook = hook; }

void ResetScheduler() {
  FreeRemovedTasks();
  gScheduler = SchedulerState();
  CurrentTask = CurrentTaskState();
}

int RunTaskTree(ObjectNode* folder) {
  ++gScheduler.pass_depth;
  for (int64_t k = folder->child_count; k >= 1; --k) {
    ObjectNode* child = GetChildNode(folder, k);
    if (!child) continue;
    auto* task = static_cast<ScriptTask*>(child->payload);
    if (!task || (task->run_a & task->run_b) == 0) continue;
    if (child->kind == kNodeFolder) {
      RunTaskTree(child);
      continue;
    }
    RunTask(child, task);
  }
  if (--gScheduler.pass_depth == 0) FreeRemovedTasks();
  return 0;
}

void RemoveTaskNode(ObjectNode* node) {
  TreeNodeUnlink(node);
  StopTaskSubtree(node);
  if (gScheduler.pass_depth > 0)
    gScheduler.removed.push_back(node);
  else
    FreeTaskSubtree(node);
}

void SwitchTaskScript(ScriptTask* task, uint16_t script_number, uint32_t instruction) {
  task->script_number = script_number;
  task->script = ScriptAt(script_number);
  task->next_instruction = instruction;
}

void UpdatePauseState() {
  if (gScheduler.run_while_inactive) {
    gScheduler.paused = 0;
    return;
  }
  bool active = MainWindowActive();
  if (!active && gScheduler.paused == 0)
    BeginPause();
  else if (active && gScheduler.paused == 1)
    EndPause();
}

void BeginPause() {
  gScheduler.paused = 1;
  gScheduler.pause_start = NowMs();
}

void EndPause() {
  uint32_t elapsed = NowMs() - gScheduler.pause_start;
  for (int t = 0; t < kGameTimers; ++t)
    if (gScheduler.timer_running[t]) gScheduler.timer_base[t] += elapsed;
  gScheduler.paused = 0;
  gScheduler.pause_start = 0;
}

}  // namespace qv
