// The script writer reads what authors type: its lexer, expression and statement compilers must
// turn any text into compiled files or a "file:line: reason" message, and the files it writes must
// be ones the engine's readers accept. The input holds the project file, the error-text file and
// the scripts, separated by the file separator; an empty project or error-text file is absent.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/engine_state.h"
#include "foundation/error_report.h"
#include "foundation/startup.h"
#include "fuzz/fuzz_support.h"
#include "script/script_data.h"
#include "tools/script_compiler/script_compiler.h"

namespace {

template <typename Parsed>
int Parse(int (*parse)(const std::vector<uint8_t>&, Parsed*), const std::vector<uint8_t>& bytes) {
  Parsed parsed;
  return parse(bytes, &parsed);
}

// The engine's reader of a compiled file, by name: 0 when it accepts the file.
int ReadAsTheEngineDoes(const qv::CompiledFile& file) {
  const std::string& name = file.name;
  if (name == qv::kCommandDefsFile) return Parse(qv::ParseCommandDefs, file.bytes);
  if (name == qv::kVariableHeaderFile) return Parse(qv::ParseVariableHeader, file.bytes);
  if (name == qv::kScriptListFile) return Parse(qv::ParseScriptList, file.bytes);
  if (name == qv::kLabelFile) return Parse(qv::ParseLabelTable, file.bytes);
  if (name.rfind("qvbin\\qvt0", 0) == 0) {
    qv::DecodedScript script;
    return qv::DecodeScriptFile(file.bytes, qv::gDataKeys.script_key, name, &script);
  }
  return 0;  // variable definitions, error texts and configuration have targets of their own
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready =
      (qv::fuzz::QuietReports(), qv::BuildPackNameTableAndScriptKey(&qv::gDataKeys), true);
  (void)ready;
  const std::vector<std::string_view> pieces = qv::fuzz::SplitFiles(data, size);
  qv::ScriptSources sources;
  sources.has_project = !pieces[0].empty();
  sources.project = {qv::kProjectFileName, std::string(pieces[0])};
  sources.has_error_texts = pieces.size() > 1 && !pieces[1].empty();
  if (sources.has_error_texts)
    sources.error_texts = {qv::kErrorTextFileName, std::string(pieces[1])};
  for (size_t i = 2; i < pieces.size(); ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "s%03zu.txt", i - 2);
    sources.scripts.push_back({name, std::string(pieces[i])});
  }
  std::vector<qv::CompiledFile> files;
  std::string error;
  if (qv::CompileScripts(sources, &files, &error) != 0) {
    if (error.empty()) __builtin_trap();  // a refusal always says why
    return 0;
  }
  qv::ResetErrorReport();
  for (const qv::CompiledFile& file : files)
    if (ReadAsTheEngineDoes(file) != 0) __builtin_trap();
  qv::StopFlag = 0;
  return 0;
}
