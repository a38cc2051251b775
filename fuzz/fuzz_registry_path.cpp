// Registry key paths come from scripts, registry values from any program that wrote them: parsing
// a path and reading a value's text and number must stay inside their bytes for any input, a
// Shift-JIS lead byte at the end included. The first byte splits the input into the path and the
// value (its type from the byte after the split).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "system/registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t split = 1 + data[0] % size;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), split - 1);
  qv::RegistryPath path;
  if (qv::ParseRegistryPath(text, &path)) {
    // The subkey is what follows the root's name and its one separator.
    if (path.subkey.size() >= text.size()) abort();
  }
  qv::RegistryValue value;
  const uint8_t* bytes = data + split;
  size_t length = size - split;
  if (length > 0) {
    value.type = bytes[0] % 12;
    ++bytes;
    --length;
  }
  if (length > value.data.size()) length = value.data.size();
  std::copy(bytes, bytes + length, value.data.begin());
  value.size = static_cast<uint32_t>(length);
  if (qv::RegistryValueText(value).size() > length) abort();
  qv::RegistryValueNumber(value);
  return 0;
}
