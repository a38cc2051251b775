// The text form of an E-mote player's variables, as scripts write and read it: a name and a value,
// each followed by the separator "￡" (Shift-JIS 0x81 0x92), repeated. The value is the variable
// times 1000 as a decimal integer, so "a￡1500￡b￡-250￡" is a = 1.5, b = -0.25.
//
// The text comes from scripts: it is cut only on whole Shift-JIS characters (a 0x81 0x92 whose
// 0x81 is the trail byte of the character before is no separator), names and lists have no length
// limit, and a value out of the 64-bit range saturates.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

struct EmoteVariableValue {
  std::string name;  // passed to and from the library as it is (Shift-JIS)
  int64_t thousandths;
};

// The (name, value) pairs of the text in order; a last token without a separator after it is
// ignored, so is a name without its value.
std::vector<EmoteVariableValue> ParseEmoteVariableList(std::string_view text);

// Appends "name￡value￡".
void AppendEmoteVariable(std::string* list, std::string_view name, int64_t thousandths);

// A variable's value as the list's integer: value x 1000 truncated toward zero, saturated to the
// 64-bit range; NaN gives 0.
int64_t EmoteThousandths(float value);

}  // namespace qv
