#include "media/emote_variable_list.h"

#include <cmath>
#include <cstdlib>

#include "foundation/sjis_text.h"

namespace qv {

namespace {

constexpr char kSeparator[] = "\x81\x92";

// A decimal 64-bit integer at the start of the token (as strtoll reads it: leading spaces, a
// sign, digits; anything else ends it), saturated.
int64_t ReadDecimal(const std::string& token) {
  return static_cast<int64_t>(std::strtoll(token.c_str(), nullptr, 10));
}

}  // namespace

std::vector<EmoteVariableValue> ParseEmoteVariableList(std::string_view text) {
  std::vector<EmoteVariableValue> pairs;
  std::string name;
  bool have_name = false;
  size_t start = 0;
  for (size_t pos = 0; pos < text.size();) {
    const size_t length = SjisCharLength(text, pos);
    if (length == 2 && text.compare(pos, 2, kSeparator) == 0) {
      std::string token(text.substr(start, pos - start));
      if (have_name) {
        pairs.push_back({std::move(name), ReadDecimal(token)});
        name.clear();
      } else {
        name = std::move(token);
      }
      have_name = !have_name;
      start = pos + 2;
    }
    pos += length;
  }
  return pairs;
}

void AppendEmoteVariable(std::string* list, std::string_view name, int64_t thousandths) {
  list->append(name);
  list->append(kSeparator);
  list->append(std::to_string(thousandths));
  list->append(kSeparator);
}

int64_t EmoteThousandths(float value) {
  if (std::isnan(value)) return 0;
  const double scaled = static_cast<double>(value) * 1000.0;
  // 2^63 is exact as a double; anything at or beyond either end saturates.
  if (scaled >= 9223372036854775808.0) return INT64_MAX;
  if (scaled <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<int64_t>(scaled);
}

}  // namespace qv
