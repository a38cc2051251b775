// The random generator and the math commands as scripts use them. Expected values come from
// Python (its own Mersenne Twister started from the same words, its math module and zlib):
//
//   w = [5489]; w += [(1812433253 * (w[-1] ^ (w[-1] >> 30)) + i) & 0xFFFFFFFF for i in 1..623]
//   g = random.Random(); g.setstate((3, tuple(w) + (624,), None)); r = g.getrandbits(32)
//   draw(a, b) = min(a, b) + r % (max(a, b) - min(a, b) + 1)
//   math.sin(3.5), math.tan(3.0), ...; zlib.crc32("日本語".encode("cp932"))
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>

#include "foundation/hashes.h"
#include "foundation/mersenne_twister.h"
#include "script/math_commands.h"
#include "script/variables.h"
#include "tests/unit/script_engine_fixture.h"

namespace qv {
namespace {

TEST(MersenneTwisterTest, GivesTheReferenceSequence) {
  for (uint32_t seed : {0u, 1u, 5489u, 0xFFFFFFFFu}) {
    std::mt19937 reference(seed);
    SeedMersenneTwister(seed);
    for (int i = 0; i < 2000; ++i)
      ASSERT_EQ(NextMersenneTwister(), reference()) << seed << " " << i;
  }
  // Draws 1, 624, 625 and 10000: the first of each regenerated state and the ones around it.
  SeedMersenneTwister(5489);
  uint32_t draws[10001] = {};
  for (int i = 1; i <= 10000; ++i) draws[i] = NextMersenneTwister();
  EXPECT_EQ(draws[1], 3499211612u);
  EXPECT_EQ(draws[624], 4020325887u);
  EXPECT_EQ(draws[625], 4178893912u);
  EXPECT_EQ(draws[10000], 4123659995u);
}

// Real checksums: every changelog.Debian.gz the installed packages hold ends with the CRC-32 of its
// contents (the gzip trailer), which Crc32 of the inflated bytes must equal.
TEST(Crc32Test, AgreesWithTheTrailersOfInstalledChangelogs) {
  const std::filesystem::path docs = "/usr/share/doc";
  std::error_code error;
  if (!std::filesystem::is_directory(docs, error)) GTEST_SKIP() << "no " << docs;
  int checked = 0;
  for (const auto& entry : std::filesystem::directory_iterator(docs, error)) {
    const std::filesystem::path path = entry.path() / "changelog.Debian.gz";
    std::ifstream file(path, std::ios::binary);
    if (!file) continue;
    const std::string packed((std::istreambuf_iterator<char>(file)), {});
    if (packed.size() < 18) continue;
    uint32_t trailer = 0;
    std::memcpy(&trailer, packed.data() + packed.size() - 8, 4);  // little-endian
    z_stream z{};
    ASSERT_EQ(inflateInit2(&z, 16 + MAX_WBITS), Z_OK);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = static_cast<uInt>(packed.size());
    std::string text;
    char chunk[65536];
    int rc = Z_OK;
    while (rc == Z_OK) {
      z.next_out = reinterpret_cast<Bytef*>(chunk);
      z.avail_out = sizeof chunk;
      rc = inflate(&z, Z_NO_FLUSH);
      text.append(chunk, sizeof chunk - z.avail_out);
    }
    inflateEnd(&z);
    ASSERT_EQ(rc, Z_STREAM_END) << path;
    EXPECT_EQ(Crc32(text.data(), text.size()), trailer) << path;
    ++checked;
  }
  if (checked == 0) GTEST_SKIP() << "no changelog.Debian.gz below " << docs;
}

// Distance in units in the last place between two finite doubles of the same sign.
int64_t UlpDistance(double a, double b) {
  int64_t ia = 0;
  int64_t ib = 0;
  std::memcpy(&ia, &a, sizeof a);
  std::memcpy(&ib, &b, sizeof b);
  return ia > ib ? ia - ib : ib - ia;
}

class MathCommandsTest : public ScriptEngineFixture {};

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int kExact = 0;
constexpr int kLibm = 4;  // another runtime's functions may round differently in the last bits

struct FloatCase {
  const char* args;
  double want;
  int ulps;
};

// Each case is one command `math(out = f[i], ARGS)`.
constexpr FloatCase kFloatCases[] = {
    {"x = 7 / 2, sin = 1", -0.35078322768961984, kLibm},     // floating whatever the type: 3.5
    {"x = 1, cos = 1, sin = 1", 0.8414709848078965, kLibm},  // sine comes first
    {"x = 7 / 2, cos = 1", -0.9364566872907963, kLibm},
    {"x = 7 / 2, tan = 1", -0.1425465430742778, kLibm},  // integer arithmetic: tan 3
    {"x = 7.0 / 2, tan = 1", 0.3745856401585947, kLibm},
    {"x = 0.5, asin = 1", 0.5235987755982989, kLibm},
    {"x = 0.5, acos = 1", 1.0471975511965979, kLibm},
    {"x = 1.5, sinh = 1", 2.1292794550948173, kLibm},
    {"x = 1.5, cosh = 1", 2.352409615243247, kLibm},
    {"x = 0.5, tanh = 1", 0.46211715726000974, kLibm},
    {"x = 2, atan = 1", 1.1071487177940904, kLibm},
    {"x = 1, y = 2, atan2 = 1", 0.4636476090008061, kLibm},  // x is atan2's first argument
    {"x = 1, y = 0, atan2 = 1", 1.5707963267948966, kExact},
    {"x = 2, sqrt = 1", 1.4142135623730951, kExact},
    {"x = -5, abs = 1", 5.0, kExact},
    {"x = -2.5, abs = 1", 2.5, kExact},
    {"x = -9223372036854775807 - 1, abs = 1", 9223372036854775808.0, kExact},
    {"x = 1, exp = 1", 2.718281828459045, kLibm},
    {"x = 1000, exp = 1", kInf, kExact},
    {"x = 10, log = 1", 2.302585092994046, kLibm},
    {"x = 0, log = 1", -kInf, kExact},
    {"x = 1000, log10 = 1", 3.0, kLibm},
    {"x = 2, y = 0.5, pow = 1", 1.4142135623730951, kLibm},
    {"x = 2, y = 10, pow = 1", 1024.0, kExact},
};

struct IntCase {
  const char* args;
  int64_t want;
};

// `math(out = r[i], ARGS)`, run in this order on a generator seeded with 5489.
constexpr IntCase kIntCases[] = {
    {"x = 10, y = 1, random = 1", 3},  // bounds swapped: 1..10
    {"x = 1, y = 10, random = 1", 3},
    {"x = 5, y = 5, random = 1", 5},                    // a span of 1 still draws
    {"x = 0, y = 4294967296, random = 1", 3586334585},  // span 2^32 + 1
    {"x = -4611686018427387904, y = 4611686018427387904, random = 1",
     -4611686017881983700},  // span 2^63 + 1
    {"x = -9223372036854775807 - 1, y = 9223372036854775807, random = 1",
     -9223372032693520417},             // all of i64: lo + r
    {"x = 2.9, y = 0, random = 1", 2},  // a floating bound is truncated: 0..2
    {"x = 1.0e300, y = 0, random = 1", -9223372035905441823},  // beyond i64: -2^63..0
    {"text = \"\", crc32 = 1", 0},
    {"text = \"abc\", crc32 = 1", 891568578},
    {"text = \"日本語\", crc32 = 1", 1070753882},  // the Shift-JIS bytes
    {"text = \"a\", crc32 = 1", 3904355907},       // above 2^31: stored unsigned
    {"x = 3", -1},                                 // no function: nothing stored
};

TEST_F(MathCommandsTest, FunctionsDrawsAndChecksums) {
  std::string script = "global float f[32] = 0\nglobal int r[16] = -1\nlabel SYSTEM_START\n";
  int i = 0;
  for (const FloatCase& c : kFloatCases)
    script += "math(out = f[" + std::to_string(i++) + "], " + c.args + ")\n";
  i = 0;
  for (const IntCase& c : kIntCases)
    script += "math(out = r[" + std::to_string(i++) + "], " + c.args + ")\n";
  // NaN, and a double result into an integer variable (truncated).
  script += "math(out = f[30], x = -1, sqrt = 1)\nmath(out = r[15], x = 2, y = 0.5, pow = 1)\n";
  SeedMersenneTwister(5489);
  RunMain(script);
  ASSERT_EQ(StopFlag.load(), 0) << gErrorReport.last_text;
  i = 0;
  for (const FloatCase& c : kFloatCases) {
    const double got = VarGetFloatElement(1000, i++);
    if (std::isinf(c.want))
      EXPECT_EQ(got, c.want) << c.args;
    else
      EXPECT_LE(UlpDistance(got, c.want), c.ulps) << c.args << ": " << got;
  }
  EXPECT_TRUE(std::isnan(VarGetFloatElement(1000, 30)));
  i = 0;
  for (const IntCase& c : kIntCases) EXPECT_EQ(VarGetIntElement(1001, i++), c.want) << c.args;
  EXPECT_EQ(VarGetIntElement(1001, 15), 1);
}

TEST_F(MathCommandsTest, OutputOfTheWrongTypeIsAnError) {
  RunMain("global string s = \"\"\nlabel SYSTEM_START\nmath(out = s, x = 1, sin = 1)\n");
  EXPECT_NE(StopFlag.load(), 0);
  EXPECT_EQ(gErrorReport.last_number, 101140u);
}

// The transform through scripts: variables of each kind as the block.
//
//   def transform(n, d): the steps in the same order with Python floats (2.0 ** v for the powers)
//   d = [k * 1.25 - 7 for k in range(35)]; n = [0, 1, N2, 0, N4, 640, 480, 0]
TEST_F(MathCommandsTest, ParamBlockTransform) {
  struct Case {
    int n1, n2, n4;
    double want[4];
  };
  constexpr Case kCases[] = {
      {1, 1, 0, {327.71558887376267, 248.092496214413, 17.727776809381616, 19.43237073336062}},
      {1, 2, 0, {315.0071474800213, 235.97644785822024, 17.727776809381616, 19.43237073336062}},
      {1, 2, 1, {289.109032160074, 209.12995607928363, 16.397906314806242, 17.974628075845306}},
  };
  // Variables 1000 + 2c and 1001 + 2c: the block of case c.
  std::string script;
  for (size_t c = 0; c < std::size(kCases); ++c)
    script += "global int n" + std::to_string(c) + "[8] = 0\nglobal float d" + std::to_string(c) +
              "[35] = 0\n";
  script += "global int k = 0\nlabel SYSTEM_START\n";
  for (size_t c = 0; c < std::size(kCases); ++c) {
    const std::string n = "n" + std::to_string(c);
    const std::string d = "d" + std::to_string(c);
    script += "k = 0\nloop 35\n" + d + "[k] = k * 1.25 - 7\nk += 1\nend loop\n" + n +
              "[5] = 640\n" + n + "[6] = 480\n" + n + "[1] = " + std::to_string(kCases[c].n1) +
              "\n" + n + "[2] = " + std::to_string(kCases[c].n2) + "\n" + n +
              "[4] = " + std::to_string(kCases[c].n4) + "\nparam_transform(ints = " + n +
              "[], doubles = " + d + "[])\n";
  }
  RunMain(script);
  ASSERT_EQ(StopFlag.load(), 0) << gErrorReport.last_text;
  for (size_t c = 0; c < std::size(kCases); ++c)
    for (int k = 0; k < 4; ++k)
      EXPECT_LE(UlpDistance(VarGetFloatElement(1001 + 2 * c, 31 + k), kCases[c].want[k]), kLibm)
          << "case " << c << " D[" << 31 + k << "]";
}

TEST_F(MathCommandsTest, ParamBlockVariablesOfOtherKinds) {
  // A fixed placement into an integer array (read converted, stored truncated), a block too short
  // for two of the results, and a text block, refused before anything is written.
  RunMain(
      "global int n[8] = 0\nglobal int di[35] = 0\nglobal float ds[33] = 0\n"
      "global string t[35] = \"\"\nlabel SYSTEM_START\n"
      "n[7] = 1\ndi[13] = 100\ndi[16] = 50\ndi[18] = 21\ndi[17] = 7\n"
      "param_transform(ints = n[], doubles = di[])\n"
      "n[7] = 0\nn[5] = 640\nn[6] = 480\nds[16] = 100\nds[17] = 100\n"
      "param_transform(ints = n[], doubles = ds[])\n"
      "param_transform(ints = n[], doubles = t[])\n");
  EXPECT_EQ(gErrorReport.last_number, 101140u);
  EXPECT_EQ(VarGetIntElement(1001, 31), 89);  // 100 - 50 x 21 / 100 = 89.5
  EXPECT_EQ(VarGetIntElement(1001, 33), 50);
  EXPECT_EQ(VarGetIntElement(1001, 34), 7);
  EXPECT_EQ(VarGetFloatElement(1002, 31), 320.0);
  EXPECT_EQ(VarGetFloatElement(1002, 32), 240.0);
  EXPECT_STREQ(VarGetStringElement(1003, 31), "");
}

}  // namespace
}  // namespace qv
