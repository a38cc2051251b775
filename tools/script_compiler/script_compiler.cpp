/*
 * Carries a game's scripts from a source folder to the data files in three steps: ReadScriptFolder
 * loads the sources, CompileScripts turns them into named byte buffers, and WriteCompiledFiles
 * puts those on disk. The steps share no state; each takes the result of the one before, and each
 * reports failure as -1 with a reason. CompileScripts settles the script order first, because the
 * position in that order is the script number used by both passes, the script list and the
 * compiled file names. It then runs the Compiler twice, checks the labels, and finally encodes the
 * tables the passes left behind.
 */
#include "tools/script_compiler/script_compiler.h"

#include <algorithm>
#include <cstdio>

#ifdef _WIN32
#include <direct.h>
#else
#include <sys/stat.h>
#endif

#include "foundation/engine_config_file.h"
#include "foundation/error_texts.h"
#include "foundation/file_io.h"
#include "foundation/sjis_text.h"
#include "foundation/startup.h"
#include "script/script_data.h"
#include "tools/pack_builder.h"
#include "tools/script_compiler/command_list.h"
#include "tools/script_compiler/script_writer_internal.h"
#include "tools/script_compiler/source_encoding.h"
#include "tools/script_files.h"

namespace qv {

namespace {

using namespace script_writer;

constexpr const char* kStartLabel = "SYSTEM_START";

// A text shorter than three bytes, even an empty one, compares as different.
bool HasUtf8Mark(const std::string& text) { return text.compare(0, 3, "\xEF\xBB\xBF") == 0; }

// Flattens the instructions into parallel arrays with one entry per instruction, plus one argument
// list and one pool of expression bytes shared by the whole script.
DecodedScript BuildScript(const std::vector<Instruction>& code) {
  DecodedScript s;
  s.instruction_count = static_cast<uint32_t>(code.size());
  for (const Instruction& instruction : code) {
    s.command_codes.push_back(instruction.code);
    s.arg_counts.push_back(static_cast<uint8_t>(instruction.args.size()));
    s.words.push_back(instruction.word);
    s.line_numbers.push_back(instruction.line);
    // Taken before this instruction's arguments are added, so it is the index of the first of
    // them: instructions with 2 and 1 arguments get 0 and 2.
    s.first_arg.push_back(static_cast<uint32_t>(s.args.size()));
    for (const ArgOut& arg : instruction.args) {
      ArgRecord record = {arg.id, 0, arg.type, arg.op, 0, 0};
      // A jump target has no byte code: its instruction index goes into the length field, and the
      // offset stays 0.
      if (arg.is_target) {
        record.expr_length = arg.target;
      } else {
        record.expr_length = static_cast<uint32_t>(arg.code.size());
        // The offset is the pool's size before the insert. With 10 bytes in the pool, a 4-byte
        // expression gets offset 10, and the next one starts at 14.
        record.expr_offset = static_cast<uint32_t>(s.expr_pool.size());
        s.expr_pool.insert(s.expr_pool.end(), arg.code.begin(), arg.code.end());
      }
      s.args.push_back(record);
    }
  }
  return s;
}

}  // namespace

int ReadScriptFolder(const std::string& folder, ScriptSources* sources, std::string* error) {
  *sources = ScriptSources();
  std::vector<std::string> names;
  if (!ListFolder(folder, [&](const std::string& name, bool is_folder) {
        if (!is_folder && EndsWithNoCase(name, ".txt")) names.push_back(name);
      })) {
    *error = "cannot read the folder " + folder;
    return -1;
  }
  // Script numbers follow this order, so it must not depend on how the folder is listed. The
  // comparison is by bytes: "B.txt" comes before "a.txt".
  std::sort(names.begin(), names.end());
  auto read = [&](const std::string& name, SourceFile* out) {
    out->name = name;
    std::string path = folder + "/" + name;
    std::vector<uint8_t> bytes;
    if (ReadWholeFile(path, &bytes) != 0) {
      *error = "cannot read " + path;
      return false;
    }
    out->text.assign(bytes.begin(), bytes.end());
    return true;
  };
  for (const std::string& name : names) {
    sources->scripts.emplace_back();
    if (!read(name, &sources->scripts.back())) return -1;
  }
  // The optional files may be missing, but one that exists and cannot be read is an error.
  if (FileExists(folder + "/" + kProjectFileName)) {
    sources->has_project = true;
    if (!read(kProjectFileName, &sources->project)) return -1;
  }
  if (FileExists(folder + "/" + kErrorTextFileName)) {
    sources->has_error_texts = true;
    if (!read(kErrorTextFileName, &sources->error_texts)) return -1;
  }
  return 0;
}

// *files is emptied at the start and filled only after every check has passed, so it is empty
// whenever this returns -1. *summary is written only on success.
int CompileScripts(const ScriptSources& sources, std::vector<CompiledFile>* files,
                   std::string* error, CompileSummary* summary) {
  files->clear();
  // Sources are Shift-JIS; a UTF-8 file would compile into texts the engine shows as garbage.
  auto refuse_utf8 = [error](const SourceFile& source) {
    if (HasUtf8Mark(source.text)) {
      *error = Where(source.name, 1) +
               "the file starts with a UTF-8 byte-order mark: save it as Shift-JIS";
      return true;
    }
    // Utf8LookingLine gives a line number counted from 1, or 0 when no line looks like UTF-8.
    const size_t line = Utf8LookingLine(source.text);
    if (line == 0) return false;
    *error = Where(source.name, line) + "looks like UTF-8: save it as Shift-JIS";
    return true;
  };
  for (const SourceFile& source : sources.scripts)
    if (refuse_utf8(source)) return -1;
  if (sources.has_project && refuse_utf8(sources.project)) return -1;
  if (sources.has_error_texts && refuse_utf8(sources.error_texts)) return -1;

  Project project;
  if (sources.has_project && ParseProject(sources.project, &project, error) != 0) return -1;

  Compiler c;
  c.sources = &sources;
  // The order holds pointers into sources.scripts, so reordering moves no text, and sources must
  // stay unchanged while the compiler runs.
  for (const SourceFile& source : sources.scripts) c.order.push_back(&source);
  if (!project.first.empty()) {
    // The name must match exactly, with its extension and the same upper and lower case.
    auto it = std::find_if(c.order.begin(), c.order.end(),
                           [&](const SourceFile* s) { return s->name == project.first; });
    if (it == c.order.end()) {
      *error = sources.project.name + ": the first script '" + project.first + "' is not there";
      return -1;
    }
    // Moves the chosen script to the front and keeps the others in name order: with c first, a b c
    // d becomes c a b d.
    std::rotate(c.order.begin(), it, it + 1);
  }
  if (c.order.empty()) {
    *error = "no script (*.txt) to compile";
    return -1;
  }
  if (c.order.size() > kMaxScripts) {
    *error = "more than " + std::to_string(kMaxScripts) + " scripts";
    return -1;
  }
  // Both passes index these by script number, so they need one entry per script before the first
  // pass starts.
  c.vars.locals.resize(c.order.size());
  c.scripts.resize(c.order.size());
  // The declaration pass must finish first, since the second looks variables up; if it fails, the
  // second is not run.
  if (c.RunPass(true) != 0 || c.RunPass(false) != 0) {
    *error = c.error;
    return -1;
  }
  // Labels are checked only after all scripts are compiled, because a use may come before its
  // label or name one in another script.
  for (const LabelUse& use : c.label_uses) {
    if (c.label_places.count(use.name)) continue;
    *error = Where(use.file, use.line) + "unknown label '" + use.name + "'";
    return -1;
  }
  if (!c.label_places.count(kStartLabel)) {
    *error = std::string("no script has the label ") + kStartLabel + ", where the game starts";
    return -1;
  }

  // Built before the first push to *files because it can still fail.
  std::vector<uint8_t> error_texts;
  if (WriteErrorTexts(sources.has_error_texts ? &sources.error_texts : nullptr, &error_texts,
                      error) != 0)
    return -1;

  DataKeys keys;
  BuildPackNameTableAndScriptKey(&keys);
  // The number of the last declared variable: three declarations give 1002, and none gives 999,
  // the last system variable.
  uint32_t highest = kFirstDeclaredVariable - 1 + static_cast<uint32_t>(c.vars.declarations.size());
  std::vector<std::string> names;
  // Names are listed in script number order, matching the numbers given to ScriptFileName below.
  for (const SourceFile* source : c.order) names.push_back(source->name);

  files->push_back({kCommandDefsFile, WriteCommandDefs(BuildCommandDefs())});
  files->push_back(
      {kVariableHeaderFile, WriteVariableHeader(highest, static_cast<uint32_t>(c.order.size()))});
  files->push_back({kScriptListFile, WriteScriptList(names, std::vector<uint32_t>(names.size()))});
  files->push_back({kVariableDefsFile, WriteVariableDefs(c.vars)});
  files->push_back({kLabelFile, WriteLabelTable(c.labels)});
  uint32_t instructions = 0;
  for (size_t s = 0; s < c.scripts.size(); ++s) {
    instructions += static_cast<uint32_t>(c.scripts[s].size());
    files->push_back({ScriptFileName(static_cast<uint32_t>(s)),
                      EncodeScriptFile(BuildScript(c.scripts[s]), keys.script_key)});
  }
  files->push_back({kErrorTextFile, std::move(error_texts)});
  files->push_back({kEngineConfigFile, WriteEngineConfig(project.config, kDataVersion)});
  if (summary) {
    summary->scripts = static_cast<uint32_t>(c.order.size());
    summary->instructions = instructions;
    summary->variables = static_cast<uint32_t>(c.vars.declarations.size());
    summary->labels = static_cast<uint32_t>(c.labels.size());
  }
  return 0;
}

int WriteCompiledFiles(const std::string& output_folder, const std::vector<CompiledFile>& files,
                       std::string* error) {
  // '/' separates folders on both systems the writer runs on.
  auto make_folder = [](const std::string& path) {
#ifdef _WIN32
    _mkdir(path.c_str());
#else
    mkdir(path.c_str(), 0755);
#endif
  };
  // The output folder comes first because each call makes only one level. The results are ignored:
  // an existing folder also makes the call fail, and a folder that could not be made shows up as a
  // failed write below.
  make_folder(output_folder);
  make_folder(output_folder + "/qvbin");
  for (const CompiledFile& file : files) {
    std::string name = file.name;
    // File names are built the way the engine asks for them, with a backslash: "qvbin\qvc.qbn" is
    // written to "qvbin/qvc.qbn".
    std::replace(name.begin(), name.end(), '\\', '/');
    std::string path = output_folder + "/" + name;
    if (WriteFileAtomically(path, file.bytes) != 0) {
      *error = "cannot write " + path;
      return -1;
    }
  }
  return 0;
}

}  // namespace qv
