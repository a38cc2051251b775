/*
 * Picks the row primitive set from processor features and settings, and holds the pointer callers
 * go through.
 */
#include "graphics/kernels/row_ops.h"

#include "foundation/settings.h"

namespace qv {

const RowOps* RowOpTable = &kRowOpsMmx;
int32_t RuleTable[256];

bool UseSseRowOps(const CpuFeatures& cpu, uint8_t sse_switch, uint8_t sse2_switch) {
  return (cpu.sse && sse_switch) || (cpu.sse2 && sse2_switch);
}

void SetupRowOpTable() {
  DetectCpuFeatures();
  // The choice reads gCpuFeatures, so detection has to run first.
  RowOpTable =
      UseSseRowOps(gCpuFeatures, gSettings.use_sse, gSettings.use_sse2) ? &kRowOpsSse : &kRowOpsMmx;
}

}  // namespace qv
