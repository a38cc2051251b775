// The script compiler's hand-over in development use: the first mapping (status words, the file
// count and the folder) and the file records of the second, both written by another program. The
// records must be refused as a whole when any of them runs past the mapping, and the files they
// hand over must be found and read by name like any other source. The input is the first mapping
// (512 bytes) followed by the second.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/byte_reader.h"
#include "foundation/compiler_link.h"
#include "foundation/engine_state.h"
#include "foundation/error_report.h"
#include "foundation/file_locator.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Loose files are looked for in the scratch folder, which holds none.
  static const bool ready = (qv::fuzz::QuietReports(), qv::fuzz::ScratchFolder::Path(), true);
  (void)ready;
  if (size < qv::kCompilerMappingBytes) return 0;
  qv::ResetErrorReport();
  qv::LinkFolder(data);
  const uint32_t count = qv::LoadU32(data + qv::kLinkFileCount);
  const uint8_t* records = data + qv::kCompilerMappingBytes;
  if (qv::ParseCompilerFiles(records, size - qv::kCompilerMappingBytes, count,
                             &qv::gCompilerFileTable) == 0) {
    std::vector<std::string> names;
    for (const qv::CompilerFile& file : qv::gCompilerFileTable) names.push_back(file.name);
    for (const std::string& name : names) {
      qv::FileLocator locator;
      if (qv::LocateResource(&locator, name, true) > 0) qv::ReadLocatedFile(&locator, name);
    }
  }
  qv::gCompilerFileTable.clear();
  qv::StopFlag = 0;
  return 0;
}
