// The compiled data files of a game: every parser must refuse damage with a numbered error, and a
// compiled script that decodes must hold only argument records and expressions inside its file.
#include <cstdint>
#include <vector>

#include "foundation/engine_state.h"
#include "foundation/error_report.h"
#include "script/script_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> image(data, data + size);
  qv::CommandDefs defs;
  qv::ParseCommandDefs(image, &defs);
  qv::VariableHeader header;
  qv::ParseVariableHeader(image, &header);
  qv::ScriptList list;
  qv::ParseScriptList(image, &list);
  qv::LabelTable labels;
  if (qv::ParseLabelTable(image, &labels) == 0) qv::FindLabel(labels, "SYSTEM_START");
  qv::DecodedScript script;
  if (qv::DecodeScriptFile(image, {1, 2, 3, 4}, "fuzz", &script) == 0) {
    for (const qv::ArgRecord& arg : script.args)
      if (static_cast<uint64_t>(arg.expr_offset) + arg.expr_length > script.expr_pool.size()) __builtin_trap();
  }
  qv::StopFlag = 0;
  return 0;
}
