// The running call's integer parameters and the integer values its last call handed back, read
// where the getters of system variables 53 and 60 read them. The getters use it, and so does the
// evaluator's compact form, which reads them here directly while those getters are installed: the
// read is the same, without the getter table's call or the other numbers' switch.
#pragma once

#include <cstdint>

#include "script/scheduler.h"
#include "script/script_task.h"
#include "script/system_vars.h"

namespace qv {

inline constexpr uint32_t kSysVarIntParam = 53;
inline constexpr uint32_t kSysVarIntReturn = 60;

inline bool IsCallFrameIntNumber(uint32_t number) {
  return number == kSysVarIntParam || number == kSysVarIntReturn;
}

// Value i of 53 or 60 as their getter reads it: 0 without a running frame or for an i outside
// 1..the row's count (the evaluator passes indices unchecked).
inline int64_t CallFrameIntValue(uint32_t number, int64_t i) {
  const ScriptTask* task = CurrentTask.task;
  if (!task || task->call_depth < 0) return 0;
  const CallFrame* f = task->call_frames[task->call_depth];
  if (!f) return 0;
  const bool param = number == kSysVarIntParam;
  const uint8_t count = param ? f->int_param_count : f->int_return_count;
  if (i < 1 || i > count || i >= kTaskParameters) return 0;
  return param ? f->int_params[i] : f->int_returns[i];
}

// The getter of 53 and 60, and of the other integers the call frame answers (56 to 59, 63 to 66).
int64_t CallFrameInt(uint32_t number, int64_t i);

// Whether 53 and 60 still read through the call frame's getter (an owner may have installed
// another): only then may a reader stand in for it with CallFrameIntValue.
inline bool CallFrameIntsInstalled() {
  return SysVarIntGetterOf(kSysVarIntParam) == CallFrameInt &&
         SysVarIntGetterOf(kSysVarIntReturn) == CallFrameInt;
}

}  // namespace qv
