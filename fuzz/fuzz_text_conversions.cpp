// The code-page-932 conversions scripts reach through the variable operation: the case changes
// over any bytes, and the single-byte / full-width mappings over every code. A case change keeps
// the text's length and where each double-byte character starts (a trail byte is never changed
// as a character of its own), and doing it twice changes nothing more; a full-width form is a
// double-byte code whose narrow form is the single byte again (but for '`': the runtime narrows
// the opening quote to it, not the full-width grave accent), and a narrow form is one byte.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/cp932_convert.h"
#include "foundation/sjis_text.h"

namespace {

// The offsets where each character of the text starts, as one string of flags.
std::string Starts(const std::string& text) {
  std::string starts(text.size(), '0');
  for (size_t i = 0; i < text.size(); i += qv::SjisCharLength(text, i)) starts[i] = '1';
  return starts;
}

void CheckCaseChange(const std::string& text, void (*change)(std::string*)) {
  std::string once = text;
  change(&once);
  if (once.size() != text.size() || Starts(once) != Starts(text)) std::abort();
  std::string twice = once;
  change(&twice);
  if (twice != once) std::abort();
}

void CheckMapping(uint16_t code) {
  const uint16_t wide = qv::MbbToMbc(code);
  if (wide != code && (wide <= 0xFF || (code != '`' && qv::MbcToMbb(wide) != code)))
    std::abort();
  const uint16_t narrow = qv::MbcToMbb(code);
  if (narrow != code && narrow > 0xFF) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckCaseChange(text, qv::MbsUpper);
  CheckCaseChange(text, qv::MbsLower);
  for (size_t i = 0; i + 1 < size; i += 2)
    CheckMapping(static_cast<uint16_t>(data[i] << 8 | data[i + 1]));
  for (size_t i = 0; i < size; ++i) CheckMapping(data[i]);
  return 0;
}
