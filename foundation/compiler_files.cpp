/*
 * Serves files from a table in memory. The find step leaves the matching entry's index in the
 * locator and the read step copies that entry, so a successful find must come first.
 */
#include "foundation/compiler_files.h"

#include "foundation/file_locator.h"
#include "foundation/file_locator_internal.h"
#include "foundation/sjis_text.h"

namespace qv {

CompilerFileTable gCompilerFileTable;

int FindInCompilerFiles(FileLocator* locator, const std::string& name) {
  for (uint32_t i = 0; i < gCompilerFileTable.size(); ++i) {
    if (!EqualsNoCase(gCompilerFileTable[i].name, name)) continue;
    locator->source = DataSource::kCompiler;
    locator->compiler_index = i;
    return 3;
  }
  return 0;
}

int DataReadCompilerFile(FileLocator* locator, const std::string& name) {
  return CopyIntoLocator(locator, gCompilerFileTable[locator->compiler_index].data, name);
}

}  // namespace qv
