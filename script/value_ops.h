// How the image commands change a numeric property by the argument's assignment operator
// (0 set, 1 add, 2 subtract, 3 multiply, 4 divide). Dividing by 0 leaves the value; any other
// operator leaves it too. The plain form wraps in 64 bits as the scripts' integers do; the limited
// forms hold an overflowing result at the end of the range it ran past, so the limit still holds.
#pragma once

#include <cstdint>

namespace qv {

int64_t ApplyValueOp(uint32_t op, int64_t current, int64_t value);
// Set is not limited (the argument's range check decides); add is limited to at most max,
// subtract to at least min, multiply and divide to min..max.
int64_t ApplyValueOpClamped(uint32_t op, int64_t current, int64_t value, int64_t min, int64_t max);
// Subtract, multiply and divide are raised to at least min; set and add are not.
int64_t ApplyValueOpMin(uint32_t op, int64_t current, int64_t value, int64_t min);

}  // namespace qv
