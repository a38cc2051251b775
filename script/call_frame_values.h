// The running call's integer and text parameters and the integer and text values its last call
// handed back, read where the getters of system variables 53, 55, 60 and 62 read them. The getters
// use it, and so does the evaluator's compact form, which reads them here directly while those
// getters are installed: the read is the same, without the getter table's call or the other
// numbers' switch, and a text is not copied into a getter's buffer only to be copied on.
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

inline constexpr uint32_t kSysVarTextParam = 55;
inline constexpr uint32_t kSysVarTextReturn = 62;

inline bool IsCallFrameTextNumber(uint32_t number) {
  return number == kSysVarTextParam || number == kSysVarTextReturn;
}

// Value i of 55 or 62 whole, where their getter reads it before cutting it to its buffer: the
// empty text without a running frame, for an i outside 1..the row's count, or for a slot never
// filled.
inline const char* CallFrameTextValue(uint32_t number, int64_t i) {
  const ScriptTask* task = CurrentTask.task;
  if (!task || task->call_depth < 0) return "";
  const CallFrame* f = task->call_frames[task->call_depth];
  if (!f) return "";
  const bool param = number == kSysVarTextParam;
  const uint8_t count = param ? f->string_param_count : f->string_return_count;
  if (i < 1 || i > count || i >= kTaskParameters) return "";
  const char* text = param ? f->string_params[i] : f->string_returns[i];
  return text ? text : "";
}

// The getter of 55 and 62.
void CallFrameText(uint32_t number, int64_t i, char* buffer, size_t capacity);

inline bool CallFrameTextsInstalled() {
  return SysVarStringGetterOf(kSysVarTextParam) == CallFrameText &&
         SysVarStringGetterOf(kSysVarTextReturn) == CallFrameText;
}

}  // namespace qv
