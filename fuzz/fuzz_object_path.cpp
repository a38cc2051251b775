// Object paths and resource names come from scripts: resolving them must stay inside its buffers
// for any bytes, Shift-JIS lead bytes at the end included.
#include <cstdint>
#include <string>

#include "foundation/engine_state.h"
#include "foundation/error_report.h"
#include "foundation/object_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t split = data[0] % (size);
  std::string current(reinterpret_cast<const char*>(data + 1), split > 0 ? split - 1 : 0);
  std::string relative(reinterpret_cast<const char*>(data + split), size - split);
  std::string out;
  qv::ResetErrorReport();
  qv::ResolveObjectPath(&out, relative, current, (data[0] & 1) != 0);
  qv::ObjectNode root{};
  qv::FindObjectByPath(&root, out, qv::FindMode::kEither);
  qv::StopFlag = 0;
  return 0;
}
