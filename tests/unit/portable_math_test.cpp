/*
 * Holds the portable sine, cosine and hypotenuse against the runtime's results and known values,
 * and the random generator against a fixed sequence.
 */
#include "foundation/portable_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "foundation/crt_random.h"

namespace qv {
namespace {

TEST(PortableMathTest, AgreesWithTheRuntimeToTheLastBitsOverPictureAngles) {
  // Degrees as the picture operations give them, whole and tenths, far beyond one turn.
  for (int tenths = -72000; tenths <= 72000; tenths += 7) {
    const double x = tenths / 10.0 * 3.14159265358979 / 180.0;
    EXPECT_NEAR(PortableSin(x), std::sin(x), 4e-16) << tenths;
    EXPECT_NEAR(PortableCos(x), std::cos(x), 4e-16) << tenths;
  }
  EXPECT_EQ(PortableSin(0.0), 0.0);
  EXPECT_EQ(PortableCos(0.0), 1.0);
  EXPECT_TRUE(std::isnan(PortableSin(INFINITY)));
  EXPECT_TRUE(std::isnan(PortableCos(NAN)));
}

TEST(PortableMathTest, HypotIsExactWhereTheSquareRootIs) {
  EXPECT_EQ(PortableHypot(3, 4), 5.0);
  EXPECT_EQ(PortableHypot(-1280, 720), std::sqrt(1280.0 * 1280 + 720 * 720));
  EXPECT_EQ(PortableHypot(0, 0), 0.0);
  // Squaring 1e300 directly would overflow a double to infinity, so this needs a method that
  // avoids the plain sum of squares.
  EXPECT_EQ(PortableHypot(1e300, 1e300), 1e300 * std::sqrt(2.0));
}

// The same truncated values on every build: this sum is checked natively and under Wine.
TEST(PortableMathTest, TruncatedResultsAreTheSameOnEveryBuild) {
  uint64_t sum = 0;
  for (int degree = -720; degree <= 720; ++degree) {
    const double radians = degree * static_cast<double>(3.14159265358979f / 180.0f);
    // The cast to int64_t comes first because converting a negative double straight to an unsigned
    // type is undefined. The sum wraps at 64 bits, and multiplying by 31 makes the order of the
    // values count as well.
    sum = sum * 31 + static_cast<uint64_t>(static_cast<int64_t>(PortableSin(radians) * 65536));
    sum = sum * 31 + static_cast<uint64_t>(static_cast<int64_t>(PortableCos(radians) * 65536));
    sum = sum * 31 + static_cast<uint64_t>(PortableHypot(degree, 37) * 1000);
  }
  EXPECT_EQ(sum, 7616283071459058740u);
}

TEST(CrtRandomTest, FollowsTheRuntimeSequence) {
  SeedCrtRandom(1);
  EXPECT_EQ(CrtRandom(), 41);
  EXPECT_EQ(CrtRandom(), 18467);
  EXPECT_EQ(CrtRandom(), 6334);
  // Seeding starts the sequence over, so the same seed gives the same first number whatever was
  // drawn before.
  SeedCrtRandom(12345);
  const int first = CrtRandom();
  SeedCrtRandom(12345);
  EXPECT_EQ(CrtRandom(), first);
}

}  // namespace
}  // namespace qv
