// Headless: no compiler program is started. The compiled files are read from the data folder's
// "qvbin", as a game author's folder holds them after qvscript has run.
#include "app/shell.h"
#include "foundation/compiler_link.h"
#include "foundation/startup.h"

namespace qv {

int RunScriptCompiler() {
  gPaths.working_folder = gPaths.data_folder;
  return NullVerb("RunScriptCompiler", 0);
}

}  // namespace qv
