// Pack files from anywhere: the index reader and the entry reader must refuse any damage with a
// numbered error, never read past what the file holds.
#include <cstdint>
#include <string>

#include "foundation/engine_state.h"
#include "foundation/file_locator.h"
#include "foundation/pack_index.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (qv::fuzz::IndexOnePack(data, size)) {
    for (const std::string& name : qv::gPackIndex.names) {
      qv::FileLocator locator;
      if (qv::LocateResource(&locator, name, true) == 2) qv::ReadLocatedFile(&locator, name);
    }
  }
  qv::StopFlag = 0;
  return 0;
}
