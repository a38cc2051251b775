/*
 * Evaluates every blend rule once for each pair of bytes, so that blending a channel becomes an
 * array read. The signed multiplication tables come first because later rules index them;
 * FillModeTable then runs one rule over each 256 x 256 mode table. The arrays are plain globals
 * written without a lock, so a build has to finish before another thread reads them.
 * BlendTablesChecksum reads the finished arrays back and condenses them into one number.
 */
#include "graphics/kernels/blend_tables.h"

#include <cfloat>
#include <cmath>

#include "foundation/hashes.h"

// The soft-light table must come out the same on every build. x87 arithmetic would round its
// intermediates differently from SSE2; the i686 toolchain selects SSE2 math for that reason.
static_assert(FLT_EVAL_METHOD == 0, "double arithmetic must not use extended precision");

namespace qv {

int16_t SignedMul256Table[257][512];
int16_t SignedMul255Table[257][512];
uint16_t DivTable[256][256];
uint8_t SatAddTable[511];
uint8_t SatSubTable[511];
uint8_t MulTable[256][256];
uint8_t DivideTable[256][256];
uint8_t ScreenTable[256][256];
uint8_t DifferenceTable[256][256];
uint8_t ExclusionTable[256][256];
uint8_t ColorDodgeTable[256][256];
uint8_t ColorBurnTable[256][256];
uint8_t HardLightTable[256][256];
uint8_t SoftLightTable[256][256];
uint8_t VividLightTable[256][256];
uint8_t LinearLightTable[256][256];
uint8_t LinearBurnTable[256][256];
uint8_t OverlayTable[256][256];
uint8_t PinLightTable[256][256];
uint8_t LightenTable[256][256];
uint8_t DarkenTable[256][256];

namespace {

int Clamp255(int x) { return x < 0 ? 0 : (x > 255 ? 255 : x); }

// Fills a [source][destination] table from a rule giving an int in 0..255.
template <typename Rule>
void FillModeTable(uint8_t (&table)[256][256], Rule rule) {
  // The cast keeps only the low byte, so a rule that returned 256 would store 0; rules clamp
  // wherever their arithmetic can leave the range.
  for (int s = 0; s < 256; ++s) {
    for (int d = 0; d < 256; ++d) table[s][d] = static_cast<uint8_t>(rule(s, d));
  }
}

// At s = 128 the product is 0 and d comes back unchanged. For s = 255, d = 0 the root is 16, t =
// 16384 - 16 x 768 = 4096, and 127 x 4096 >> 15 gives 15.
int SoftLight(int s, int d) {
  // Truncating conversions of double results; sqrt is correctly rounded everywhere.
  double root = std::sqrt(static_cast<double>(256 - d));
  int result;
  if (s < 128) {
    int t = static_cast<int>(16384.0 - root);
    // The product is negative here and the shift rounds it down, so s = 127, d = 0 gives -1 before
    // the clamp.
    result = d + (((s - 128) * t) >> 15);
  } else if (d <= 32) {
    int t = static_cast<int>(16384.0 - root * static_cast<double>(768 - 8 * d));
    result = d + (((s - 128) * t) >> 15);
  } else {
    int t = static_cast<int>(16384.0 - root);
    result = d + (((s - 128) * t) >> 16);
  }
  // The upper bound is needed too: s = 255, d = 255 reaches 286.
  return Clamp255(result);
}

int VividLight(int s, int d) {
  // Keeps the divisor 2s below from being 0.
  if (s == 0) return 0;
  if (s < 128) {
    // The quotient cannot pass 255, since d <= 255 keeps the numerator within 510s, so only the
    // lower bound is checked. For s = 64, d = 200 it is 18615 / 128 = 145.
    int x = (255 * d + 510 * s - 65025) / (2 * s);  // integer division truncates toward zero
    return x < 0 ? 0 : x;
  }
  // s = 255 is left out because 510 - 2s would be 0; it gives 255 even over d = 0.
  if (s < 255) {
    int x = 255 * d / (510 - 2 * s);
    return x > 255 ? 255 : x;
  }
  return 255;
}

}  // namespace

void BuildSignedMulTables() {
  for (int a = 0; a <= 256; ++a) {
    for (int j = 0; j < 512; ++j) {
      // Division truncates toward zero where a shift would round down: a = 128, j = 254 stores 0,
      // not -1.
      SignedMul256Table[a][j] = static_cast<int16_t>(a * (j - 255) / 256);
      SignedMul255Table[a][j] = static_cast<int16_t>(a * (j - 255) / 255);
    }
  }
}

void BuildBlendLookupTables() {
  BuildSignedMulTables();  // screen, overlay and hard light read them
  for (int j = 0; j < 256; ++j) {
    // Entries need 16 bits: j = 1, i = 255 gives 65280. Where i <= j they stay within 256.
    for (int i = 0; i < 256; ++i) DivTable[j][i] = static_cast<uint16_t>(j == 0 ? 0 : 256 * i / j);
  }
  for (int x = 0; x < 511; ++x) {
    SatAddTable[x] = static_cast<uint8_t>(x > 255 ? 255 : x);
    SatSubTable[x] = static_cast<uint8_t>(x < 255 ? 0 : x - 255);
  }
  FillModeTable(MulTable, [](int s, int d) { return s * d / 255; });
  FillModeTable(DivideTable, [](int s, int d) {
    if (d == 0) return s == 0 ? 0 : 255;
    int x = 255 * s / d;
    return x > 255 ? 255 : x;
  });
  // Column d + 255 stands for the difference d, so the lookup is s x d / 255: for s = d = 128, 256
  // - 64 = 192.
  FillModeTable(ScreenTable, [](int s, int d) { return s + d - SignedMul255Table[s][d + 255]; });
  FillModeTable(LightenTable, [](int s, int d) { return s > d ? s : d; });
  FillModeTable(DarkenTable, [](int s, int d) { return s < d ? s : d; });
  FillModeTable(DifferenceTable, [](int s, int d) { return s > d ? s - d : d - s; });
  FillModeTable(ExclusionTable, [](int s, int d) { return s + d - 2 * (s * d / 255); });
  FillModeTable(OverlayTable, [](int s, int d) {
    if (d < 128) return static_cast<int>(SignedMul255Table[s][2 * d + 255]);
    // The formula below would give s - 1 here for every s but 0 and 255, for example 99 for s =
    // 100.
    if (d == 128) return s;
    // For s = 100, d = 200 the lookup gives 100 x 112 / 255 = 43, and 43 + 143 = 186.
    return SignedMul255Table[s][2 * (256 - d) + 255] + 2 * d - 257;
  });
  FillModeTable(ColorDodgeTable, [](int s, int d) {
    // The divisor runs from 1 to 256, so s = 255 needs no case of its own: it gives 0 for d = 0
    // and 255 for any other d.
    int x = 256 * d / (256 - s);
    return x > 255 ? 255 : x;
  });
  FillModeTable(ColorBurnTable, [](int s, int d) {
    int x = 255 - 256 * (255 - d) / (s + 1);
    return x < 0 ? 0 : x;
  });
  FillModeTable(LinearBurnTable, [](int s, int d) { return Clamp255(s + d - 255); });
  FillModeTable(HardLightTable, [](int s, int d) {
    if (s < 128) return static_cast<int>(SignedMul255Table[d][2 * s + 255]);
    if (s == 128) return d;
    return SignedMul255Table[d][2 * (256 - s) + 255] + 2 * s - 257;
  });
  FillModeTable(SoftLightTable, SoftLight);
  FillModeTable(VividLightTable, VividLight);
  FillModeTable(LinearLightTable, [](int s, int d) { return Clamp255(d + 2 * s - 256); });
  FillModeTable(PinLightTable, [](int s, int d) {
    if (s < 128) return d < 2 * s ? d : 2 * s;
    return d > 2 * s - 255 ? d : 2 * s - 255;
  });
}

uint32_t BlendTablesChecksum() {
  struct Span {
    const void* data;
    size_t size;
  };
  // The order of this list is part of the result, and a table left out of it is not covered by the
  // checksum.
  const Span tables[] = {
      {SignedMul256Table, sizeof SignedMul256Table},
      {SignedMul255Table, sizeof SignedMul255Table},
      {DivTable, sizeof DivTable},
      {SatAddTable, sizeof SatAddTable},
      {SatSubTable, sizeof SatSubTable},
      {MulTable, sizeof MulTable},
      {DivideTable, sizeof DivideTable},
      {ScreenTable, sizeof ScreenTable},
      {DifferenceTable, sizeof DifferenceTable},
      {ExclusionTable, sizeof ExclusionTable},
      {ColorDodgeTable, sizeof ColorDodgeTable},
      {ColorBurnTable, sizeof ColorBurnTable},
      {HardLightTable, sizeof HardLightTable},
      {SoftLightTable, sizeof SoftLightTable},
      {VividLightTable, sizeof VividLightTable},
      {LinearLightTable, sizeof LinearLightTable},
      {LinearBurnTable, sizeof LinearBurnTable},
      {OverlayTable, sizeof OverlayTable},
      {PinLightTable, sizeof PinLightTable},
      {LightenTable, sizeof LightenTable},
      {DarkenTable, sizeof DarkenTable},
  };
  // Each CRC as four little-endian bytes, so the result does not depend on the host's order.
  uint8_t crcs[sizeof tables / sizeof tables[0] * 4];
  size_t n = 0;
  for (const Span& table : tables) {
    uint32_t crc = Crc32(table.data, table.size);
    for (int k = 0; k < 4; ++k) crcs[n++] = static_cast<uint8_t>(crc >> (8 * k));
  }
  return Crc32(crcs, sizeof crcs);
}

}  // namespace qv
