// The script scheduler: once per frame every runnable task of the task tree runs its instructions,
// calling each instruction's handler in turn until one yields (a wait) or fails, or the run stops.
// Children run last first; a task runs at most once per scheduler pass. While the main window is
// inactive (and scripts are not told to run on), the first instruction reached blocks, keeping
// the window answering, and the game timers leave the paused time out.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/engine_state.h"
#include "foundation/error_report.h"
#include "foundation/object_tree.h"
#include "script/script_task.h"

namespace qv {

struct LoadedScript;

struct CurrentTaskState {
  ScriptTask* task = nullptr;
  ObjectNode* node = nullptr;
  uint32_t instruction = 0;
  uint32_t arg_count = 0;
};

extern CurrentTaskState CurrentTask;

inline constexpr int kGameTimers = 4;

struct SchedulerState {
  int8_t last_result = 0;
  uint64_t instruction_counter = 0;
  uint8_t corner_flags = 0;
  uint8_t paused = 0;
  uint32_t pause_start = 0;
  uint8_t run_while_inactive = 1;
  uint8_t timer_running[kGameTimers] = {};
  uint32_t timer_base[kGameTimers] = {};
  uint8_t corner_checks = 0;         // the running task checks the corners after every step
  uint32_t pass_depth = 0;           // nesting of RunTaskTree: above 0 while a pass runs
  std::vector<ObjectNode*> removed;  // task nodes taken out during the pass, freed at its end
};

extern SchedulerState gScheduler;

void ResetScheduler();

// The running task's script file and source line, for the prefix of error reports.
bool CurrentScriptPosition(ScriptPosition* position);

// For a handler that runs the instruction after it itself, as one step: true when the scheduler,
// going on from the running instruction, would call the next one's handler at once, with nothing
// between them (no stop, no pause, no debug corner check, which counts the steps).
inline bool NextRunsAtOnce() {
  return !gScheduler.corner_checks && !StopRequested() &&
         (gScheduler.run_while_inactive || gScheduler.paused == 0);
}

// Moves the running task on to instruction i of its script (count instructions) for a handler
// that runs it in the same step: true when the scheduler would run it at once, as it does.
inline bool StepOnTo(ScriptTask* task, uint32_t i, uint32_t count) {
  if (i >= count || !NextRunsAtOnce()) return false;
  CurrentTask.instruction = i;
  task->next_instruction = i + 1;
  return true;
}

// Runs for every task the scheduler visits, before it decides whether the task runs: the message
// text, which the script machine does not see, registers here the step that shows a waiting
// task's text and releases the task when the text is done. A task whose message-wait byte is still
// set afterwards does not run. Null (the default): no step.
using MessageWaitHook = int (*)(ScriptTask* task);
void SetMessageWaitHook(MessageWaitHook hook);

// One pass over the children of a task-tree folder. Returns 0.
int RunTaskTree(ObjectNode* folder);

// Takes a task node, with everything under it, out of the task tree: none of its tasks runs
// again. Outside a pass the nodes are freed at once; during one they are freed when the pass
// ends, since the pass (and the running handler) may still hold them.
void RemoveTaskNode(ObjectNode* node);

// Points a task at a script: its position becomes the given instruction.
void SwitchTaskScript(ScriptTask* task, uint16_t script_number, uint32_t instruction);

void UpdatePauseState();
void BeginPause();
void EndPause();

}  // namespace qv
