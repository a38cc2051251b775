// The field scan of the text files scripts load into string arrays: any bytes. Loading scans the
// file with a line end added, counting scans it as it is and starts at 1, so the two agree except
// for a last line of text without a comma, which only the count takes for a field. Every field
// lies inside the bytes and fits the field buffer.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "script/text_array.h"

namespace {

struct Bounds {
  const char* begin;
  const char* end;
};

void CheckField(void* context, const char* text, size_t length) {
  const auto* bounds = static_cast<const Bounds*>(context);
  if (text < bounds->begin || text + length > bounds->end || length > qv::kMaxTextFieldBytes)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char> loaded(data, data + size);
  loaded.push_back('\r');
  loaded.push_back('\n');
  Bounds bounds{loaded.data(), loaded.data() + loaded.size()};
  const qv::TextArrayScan load =
      qv::ScanTextArray(loaded.data(), loaded.size(), CheckField, &bounds);
  // The file alone, in a buffer of its own size, so that reading past it is caught.
  std::vector<char> file(data, data + size);
  const qv::TextArrayScan count = qv::ScanTextArray(file.data(), file.size(), nullptr, nullptr);
  if (count.fields + 1 != load.fields + (count.open_line_text ? 1 : 0)) std::abort();
  return 0;
}
