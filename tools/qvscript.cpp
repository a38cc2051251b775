// qvscript: compiles a game's script folder into the engine's data files.
//   qvscript SOURCE_FOLDER OUTPUT_FOLDER
// Every *.txt of SOURCE_FOLDER is a script (Shift-JIS); the files go to OUTPUT_FOLDER/qvbin.
// Nothing is written unless every script compiles.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/script_compiler/script_compiler.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: qvscript SOURCE_FOLDER OUTPUT_FOLDER\n");
    return 2;
  }
  qv::ScriptSources sources;
  std::vector<qv::CompiledFile> files;
  qv::CompileSummary summary;
  std::string error;
  if (qv::ReadScriptFolder(argv[1], &sources, &error) != 0 ||
      qv::CompileScripts(sources, &files, &error, &summary) != 0 ||
      qv::WriteCompiledFiles(argv[2], files, &error) != 0) {
    std::fprintf(stderr, "qvscript: %s\n", error.c_str());
    return 1;
  }
  std::printf("qvscript: %u scripts, %u instructions, %u variables, %u labels -> %s/qvbin\n",
              summary.scripts, summary.instructions, summary.variables, summary.labels, argv[2]);
  return 0;
}
