/*
 * Creates and destroys the script task of a tree node: creation gives each stack its first frame,
 * so depth 0 is usable at once, and destruction frees the frames and strings gathered since.
 */
#include "script/script_task.h"

#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/memory.h"
#include "script/scheduler.h"

namespace qv {

ScriptTask* CreateScriptTask(ObjectNode* node) {
  ScriptTask* task = AllocRecord<ScriptTask>();
  if (task) {
    task->block_frames[0] = AllocRecord<BlockFrame>();
    task->call_frames[0] = AllocRecord<CallFrame>();
    task->loop_frames[0] = AllocRecord<LoopFrame>();
  }
  if (!task || !task->block_frames[0] || !task->call_frames[0] || !task->loop_frames[0]) {
    // Accepts a null task and partly filled stacks, so one call undoes creation wherever it
    // stopped.
    FreeScriptTask(task);
    ReportError(kErrOutOfMemory, true);
    return nullptr;
  }
  // Counting starts at 1, so serial 0 belongs to no task made here.
  static uint64_t last_serial = 0;
  task->serial = ++last_serial;
  task->run_a = 1;
  task->run_b = 1;
  node->payload = task;
  return task;
}

void FreeScriptTask(ScriptTask* task) {
  if (!task) return;
  // Errors reported later must not read the position of a task that is gone.
  if (CurrentTask.task == task) CurrentTask = CurrentTaskState();
  for (int i = 0; i < kMaxFrameDepth; ++i) {
    FreeMemory(task->block_frames[i]);
    FreeMemory(task->loop_frames[i]);
    if (CallFrame* frame = task->call_frames[i]) {
      for (int p = 0; p < kTaskParameters; ++p) {
        FreeMemory(frame->string_params[p]);
        FreeMemory(frame->string_returns[p]);
      }
      FreeMemory(frame);
    }
  }
  for (char* text : task->string_params) FreeMemory(text);
  FreeMemory(task);
}

}  // namespace qv
