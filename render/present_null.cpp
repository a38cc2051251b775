// Headless presentation: the plan of present.h is made and its scaler run, so the frame a window
// would show is in memory (the root image's pixels, or the frame buffer when the frame is scaled);
// nothing is blitted.
#include "foundation/engine_state.h"
#include "foundation/window.h"
#include "graphics/image_payload.h"
#include "render/present.h"

namespace qv {

int RepaintWindow(int window) {
  if (window >= 0 && window < kWindowCount && WindowExists[window] == 1) {
    WindowRecord* record = gWindowRecords[window];
    ImagePayload* root = record ? PayloadOf(record->layer_root) : nullptr;
    if (root && DecideRepaint(record, false) == RepaintAction::kPresent) {
      const PresentPlan plan = PlanPresentation(GatherPresentInput(*record, *root));
      ApplyPresentPlan(plan, record);
      if (plan.blit) RunPresentScaler(plan, *root);
    }
  }
  return StopFlag.load();
}

void PresentFrame(WindowRecord*, ImagePayload*) {}

}  // namespace qv
