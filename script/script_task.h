// Script tasks: each running script is the payload of a node of the task tree, with its waits, its
// position and three stacks of frames for open conditional blocks, subroutine calls and counted
// loops. Frames are allocated on first use and kept for the life of the task.
#pragma once

#include <cstdint>

#include "foundation/object_tree.h"

namespace qv {

// Frames per stack; a block, call or loop at depth 63 is the deepest one that may be open.
inline constexpr int kMaxFrameDepth = 64;
inline constexpr int kTaskParameters = 17;  // entries 1..16; entry 0 unused

struct BlockFrame {
  uint8_t saved_loop_depth;
  uint32_t head;  // index of the opening if instruction
  uint32_t end;   // index of the block's end instruction
};

struct LoopFrame {
  uint8_t saved_block_depth;
  uint32_t body_start;
  uint32_t end;
  int64_t counter;
  int64_t limit;  // -1 endless
};

struct CallFrame {
  int8_t saved_block_depth;
  int8_t saved_loop_depth;
  uint32_t return_index;
  uint16_t return_script;
  uint32_t call_line;
  int64_t int_params[kTaskParameters];
  double double_params[kTaskParameters];
  char* string_params[kTaskParameters];
  int64_t int_returns[kTaskParameters];
  double double_returns[kTaskParameters];
  char* string_returns[kTaskParameters];
  uint8_t int_param_count, int_param_given[16];
  uint8_t double_param_count, double_param_given[16];
  uint8_t string_param_count, string_param_given[16];
  uint8_t int_return_count, int_return_given[16];
  uint8_t double_return_count, double_return_given[16];
  uint8_t string_return_count, string_return_given[16];
};

struct LoadedScript;

struct ScriptTask {
  uint64_t serial;       // this task's own for the whole run: a later task never has it again
  uint64_t frame_stamp;  // scheduler pass in which the task last ran
  uint8_t main_task;     // 1 for "SYSTEM"
  uint8_t message_wait;
  uint32_t text_block_word1;
  uint32_t text_block_word2;
  uint8_t run_a;
  uint8_t run_b;
  uint32_t frames_to_wait;
  uint32_t wake_time;
  uint32_t next_instruction;
  LoadedScript* script;  // the loaded script the task runs; null before it is given one
  uint16_t script_number;
  int8_t block_depth;
  BlockFrame* block_frames[kMaxFrameDepth];
  int8_t call_depth;
  CallFrame* call_frames[kMaxFrameDepth];
  int8_t loop_depth;
  LoopFrame* loop_frames[kMaxFrameDepth];
  int64_t int_params[kTaskParameters];
  double double_params[kTaskParameters];
  char* string_params[kTaskParameters];
};

// A new task for the node with its first frame of each stack and both run bytes set. Null after
// reporting 100010.
ScriptTask* CreateScriptTask(ObjectNode* node);
// Frees the task, its frames and its strings.
void FreeScriptTask(ScriptTask* task);

}  // namespace qv
