// The script writer: turns a game's script folder (Shift-JIS text) into the compiled data files
// the engine loads from "qvbin": command definitions, variable header, script list, variable
// definitions, labels, one compiled file per script, error texts and the engine configuration.
//
// Every *.txt file of the folder is one script, numbered in name order; the project file may name
// the one that comes first. The folder is compiled whole in memory, two passes over the sources:
// the first gives every declared variable its number (from 1000, in declaration order), so a
// script may use a global declared in a later file; the second turns statements into
// instructions, resolves the block and loop structure into the instruction indices the engine's
// control-flow commands read, and records the labels. Only when everything compiled are files
// written, so a source with an error never leaves a half-updated "qvbin" behind.
//
// Errors name the source file and line: "main.txt:12: unknown command 'wiat'".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

// The optional files beside the scripts.
inline constexpr const char* kProjectFileName = "project.cfg";
inline constexpr const char* kErrorTextFileName = "errors.cfg";

// Names of labels and variables: a label's length is stored in one byte.
inline constexpr size_t kMaxNameBytes = 255;
// Variable numbers are stored as u16; 0..999 are the system variables.
inline constexpr uint32_t kFirstDeclaredVariable = 1000;
inline constexpr uint32_t kMaxVariableNumber = 0xFFFF;
// Script numbers are stored as u16 in the labels.
inline constexpr size_t kMaxScripts = 0xFFFF;

struct SourceFile {
  std::string name;  // file name, as the script list and error reports show it
  std::string text;  // Shift-JIS bytes
};

struct ScriptSources {
  std::vector<SourceFile> scripts;  // in name order
  bool has_project = false;
  SourceFile project;
  bool has_error_texts = false;
  SourceFile error_texts;
};

// A compiled file: its name as the engine asks for it ("qvbin\qvc.qbn") and its bytes.
struct CompiledFile {
  std::string name;
  std::vector<uint8_t> bytes;
};

struct CompileSummary {
  uint32_t scripts = 0;
  uint32_t instructions = 0;
  uint32_t variables = 0;
  uint32_t labels = 0;
};

// Reads every *.txt of the folder (sorted by name) and the optional project and error-text files.
// 0, or -1 with the reason in *error.
int ReadScriptFolder(const std::string& folder, ScriptSources* sources, std::string* error);

// Compiles the sources into the files of "qvbin". 0, or -1 with "file:line: reason" in *error.
int CompileScripts(const ScriptSources& sources, std::vector<CompiledFile>* files,
                   std::string* error, CompileSummary* summary = nullptr);

// Writes the files below the output folder, making it and its "qvbin" folder when missing.
int WriteCompiledFiles(const std::string& output_folder, const std::vector<CompiledFile>& files,
                       std::string* error);

}  // namespace qv
