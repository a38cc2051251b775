// A Flash movie's root variable comes back from the control as any text the movie put there; the
// engine takes an integer from it only when the text is blanks, a sign, decimal digits and blanks,
// within 64 bits. The parse is checked against a plain reading of that rule: both must agree on
// every text, and an accepted text must give back its own digits.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "media/flash_host.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The rule read plainly: the trimmed text, its sign and its digits without leading zeros.
bool Reference(std::string_view text, bool* negative, std::string* digits) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  text = text.substr(begin, end - begin);
  *negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    *negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  while (text.size() > 1 && text[0] == '0') text.remove_prefix(1);
  digits->assign(text);
  // Within 64 bits: at most 19 digits, and then not above the largest value of its sign.
  if (digits->size() > 19) return false;
  if (digits->size() == 19)
    return *digits <= (*negative ? "9223372036854775808" : "9223372036854775807");
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  int64_t value = 0;
  const bool parsed = qv::ParseFlashInteger(text, &value);
  bool negative = false;
  std::string digits;
  if (parsed != Reference(text, &negative, &digits)) abort();
  if (parsed) {
    const std::string expected = (negative && digits != "0" ? "-" : "") + digits;
    if (std::to_string(value) != expected) abort();
  }
  return 0;
}
