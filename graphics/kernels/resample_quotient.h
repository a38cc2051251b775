// The last step of the convolution resamplers: a channel's weighted sum divided by the sum of
// the weights, truncated toward zero and clamped to a byte.
#pragma once

#include <cstdint>

namespace qv {

// sum / divisor truncated toward zero, clamped to 0..255, for a divisor of at most 2^24 in size
// (never 0). The division is a double one: correctly rounded, it reaches a whole number only
// when the true quotient is that number, since a quotient below 256 lies at least 1 / divisor
// (2^-24 or more) from the next whole number, far above the rounding step there (2^-44); beyond
// 0..255 the clamp decides alone. It is the integer division's result, several times faster.
inline uint8_t QuotientByte(int64_t sum, double divisor) {
  const double quotient = static_cast<double>(sum) / divisor;
  return quotient <= 0 ? 0 : quotient >= 255 ? 255 : static_cast<uint8_t>(quotient);
}

}  // namespace qv
