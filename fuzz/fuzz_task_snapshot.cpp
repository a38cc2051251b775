// Task snapshots are texts scripts keep and may change: restoring one must check every letter,
// depth and the name before the task changes, and a restored task must snapshot back to a text
// that restores the same state.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/engine_state.h"
#include "foundation/error_report.h"
#include "foundation/object_tree.h"
#include "script/script_loader.h"
#include "script/task_commands.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qv::ResetErrorReport();
  qv::gScripts.list.names = {"main.txt", "Other.txt"};
  qv::ObjectNode node{};
  qv::ScriptTask* task = qv::CreateScriptTask(&node);
  if (!task) return 0;
  int read = qv::RestoreTaskSnapshot(reinterpret_cast<const char*>(data), size, task);
  if (read > 0) {
    std::string first, second;
    qv::BuildTaskSnapshot(&first, task);
    qv::ScriptTask* copy = qv::CreateScriptTask(&node);
    if (copy && (qv::RestoreTaskSnapshot(first.data(), first.size(), copy) !=
                     static_cast<int>(first.size()) ||
                 (qv::BuildTaskSnapshot(&second, copy), second != first)))
      std::abort();
    qv::FreeScriptTask(copy);
  }
  qv::FreeScriptTask(task);
  qv::StopFlag = 0;
  return 0;
}
