// The blend tables built beside the start-up sequence.
#include "foundation/background_task.h"
#include "graphics/kernels/blend_tables.h"

namespace qv {

namespace {
BackgroundTask gTableBuilder;
}  // namespace

void StartBuildingBlendLookupTables() { gTableBuilder.Start(BuildBlendLookupTables); }

void WaitForBlendLookupTables() { gTableBuilder.Wait(); }

}  // namespace qv
