/*
 * Holds the shared position tables, zero until a scaler fills them, and checks at compile time
 * where the weight curve leaves 0, passes its middle and reaches 255.
 */
#include "graphics/kernels/scale_tables.h"

namespace qv {

std::array<uint32_t, kScaleTableSize> ScaleColumnTable;
std::array<uint32_t, kScaleTableSize> ScaleRowTable;
std::array<uint64_t, kScaleTableSize> ScaleColumnWeights;

static_assert(ScaleWeightCurve[26] == 0 && ScaleWeightCurve[27] == 1 && ScaleWeightCurve[28] == 3);
static_assert(ScaleWeightCurve[127] == 126 && ScaleWeightCurve[128] == 128);
static_assert(ScaleWeightCurve[200] == 218 && ScaleWeightCurve[229] == 254 &&
              ScaleWeightCurve[230] == 255);

}  // namespace qv
