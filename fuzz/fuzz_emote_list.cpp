// The variable list text of the E-mote command comes from scripts: parsing it must stay inside the
// text for any bytes (a lead byte at the end included), and writing the pairs out again must give
// a text that parses to the same pairs.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "media/emote_variable_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<qv::EmoteVariableValue> pairs = qv::ParseEmoteVariableList(text);
  std::string built;
  for (const qv::EmoteVariableValue& pair : pairs)
    qv::AppendEmoteVariable(&built, pair.name, pair.thousandths);
  const std::vector<qv::EmoteVariableValue> again = qv::ParseEmoteVariableList(built);
  if (again.size() != pairs.size()) std::abort();
  for (size_t i = 0; i < pairs.size(); ++i)
    if (again[i].name != pairs[i].name || again[i].thousandths != pairs[i].thousandths)
      std::abort();
  // A value the library gives back, as the list writes it.
  if (size >= 4) {
    float value;
    std::memcpy(&value, data, 4);
    const int64_t thousandths = qv::EmoteThousandths(value);
    std::string one;
    qv::AppendEmoteVariable(&one, "v", thousandths);
    if (qv::ParseEmoteVariableList(one).at(0).thousandths != thousandths) std::abort();
  }
  return 0;
}
