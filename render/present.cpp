/*
 * Separates deciding what a window shows from doing it. DecideRepaint tells whether a window needs
 * presenting, blanking or nothing. To present, GatherPresentInput copies engine state and the root
 * image's fields into a plain struct, PlanPresentation turns that into a plan without touching
 * shared state, ApplyPresentPlan stores the offsets and bitmap header, and RunPresentScaler fills
 * the frame buffer if the plan names a scaler. A plan starts with blit false, so returning it
 * untouched means nothing is drawn.
 */
#include "render/present.h"

#include <cstdint>
#include <limits>

#include "foundation/display_state.h"
#include "foundation/engine_config.h"
#include "foundation/engine_state.h"
#include "foundation/settings.h"
#include "foundation/window.h"
#include "graphics/compositor.h"
#include "graphics/image_payload.h"
#include "graphics/kernels/cpu_features.h"
#include "graphics/kernels/frame_scalers.h"
#include "graphics/kernels/scale_tables.h"

namespace qv {

PresentPlan PlanPresentation(const PresentInput& in) {
  PresentPlan plan;
  if (in.stopping) return plan;
  // 64-bit, so that no pair of edges can wrap into a size that looks drawn.
  const int64_t drawn_width = static_cast<int64_t>(in.drawn_right) - in.drawn_left + 1;
  // Edges are inclusive: 0 to 479 is 480 rows, and the default 0 to -1 is 0 rows, which counts as
  // nothing recomposed.
  const int64_t drawn_height = static_cast<int64_t>(in.drawn_bottom) - in.drawn_top + 1;
  // The drawn bounds only decide whether to present at all; the plans below always cover the whole
  // picture.
  if (drawn_width <= 0 || drawn_height <= 0 || in.frame_width <= 0 || in.frame_height <= 0)
    return plan;
  // A root image without pixels has nothing to show yet.
  if (!in.has_pixels || in.image_width <= 0 || in.image_height <= 0) return plan;

  // Header and source take the image's own size while the destination is passed in, so GDI
  // stretches only where the two differ.
  auto unscaled = [&](int32_t x, int32_t y, int32_t width, int32_t height) {
    plan.blit = true;
    plan.header_width = in.image_width;
    plan.header_height = in.image_height;
    plan.dest_x = x;
    plan.dest_y = y;
    plan.dest_width = width;
    plan.dest_height = height;
    plan.source_width = in.image_width;
    plan.source_height = in.image_height;
  };
  // The frame buffer holds the scaled picture at the frame size; a frame larger than the scalers'
  // tables cannot be scaled into.
  auto scaled = [&](FrameScaler scaler, int32_t x, int32_t y) {
    // Returning here leaves blit false, so nothing is drawn, yet the plan's offsets are still
    // stored.
    if (!in.has_frame_buffer || in.frame_width > kScaleTableSize ||
        in.frame_height > kScaleTableSize)
      return;
    plan.blit = true;
    plan.scaler = scaler;
    plan.from_frame_buffer = true;
    plan.header_width = in.frame_width;
    plan.header_height = in.frame_height;
    plan.dest_x = x;
    plan.dest_y = y;
    plan.dest_width = in.frame_width;
    plan.dest_height = in.frame_height;
    plan.source_width = in.frame_width;
    plan.source_height = in.frame_height;
  };
  const FrameScaler bilinear = in.sse ? FrameScaler::kThreaded : FrameScaler::kFiltered;
  const FrameScaler chosen = in.smooth_scaling ? bilinear : FrameScaler::kNearest;

  // Sub-windows leave before set_offsets is raised, because the stored offsets are shared state
  // that belongs to the main window.
  if (in.window_index != 0) {
    unscaled(in.image_x, in.image_y, in.image_width, in.image_height);
    return plan;
  }
  // Raised for an ordinary window too, where the offsets are 0, so that values left by full screen
  // or a maximised window are cleared.
  plan.set_offsets = true;
  if (!in.full_screen && !in.maximized) {
    if (in.image_width == in.frame_width && in.image_height == in.frame_height) {
      unscaled(in.image_x, in.image_y, in.image_width, in.image_height);
    } else {
      plan.colour_on_colour = true;
      scaled(chosen, 0, 0);
    }
    return plan;
  }
  // Centred in the larger (or, cut on both sides, the smaller) client area.
  plan.offset_x =
      static_cast<int32_t>((static_cast<int64_t>(in.client_width) - in.frame_width) / 2);
  // A client height of 1080 and a frame height of 720 give 180; a client height of 600 gives -60,
  // which cuts 60 rows at the top and at the bottom.
  plan.offset_y =
      static_cast<int32_t>((static_cast<int64_t>(in.client_height) - in.frame_height) / 2);
  plan.colour_on_colour = true;
  if (!in.full_screen) {
    // A maximised window is always smoothed.
    scaled(bilinear, plan.offset_x, plan.offset_y);
  } else if (in.scaling_mode != 0) {
    scaled(chosen, plan.offset_x, plan.offset_y);
  } else {
    // Full screen without scaling: GDI stretches the picture itself.
    unscaled(plan.offset_x, plan.offset_y, in.frame_width, in.frame_height);
  }
  return plan;
}

PresentInput GatherPresentInput(const WindowRecord& record, const ImagePayload& root) {
  PresentInput in;
  in.window_index = record.index;
  in.stopping = StopRequested();
  in.drawn_left = static_cast<int32_t>(root.drawn_left);
  in.drawn_top = static_cast<int32_t>(root.drawn_top);
  in.drawn_right = static_cast<int32_t>(root.drawn_right);
  in.drawn_bottom = static_cast<int32_t>(root.drawn_bottom);
  in.image_x = static_cast<int32_t>(root.x);
  in.image_y = static_cast<int32_t>(root.y);
  in.image_width = root.width;
  in.image_height = root.height;
  in.has_pixels = root.pixels != nullptr;
  in.frame_width = gFrame.width;
  in.frame_height = gFrame.height;
  in.has_frame_buffer = gFrame.buffer != nullptr;
  in.client_width = gDisplay.client_width;
  in.client_height = gDisplay.client_height;
  in.full_screen = gDisplay.full_screen_active != 0;
  in.maximized = gDisplay.window_maximized != 0;
  in.scaling_mode = gSettings.frame_scaling;
  // Only the value 1 turns smoothing on; any other value counts as off.
  in.smooth_scaling = gSettings.smooth_scaling == 1;
  in.sse = gCpuFeatures.sse != 0 && gSettings.use_sse != 0;
  return in;
}

void RunPresentScaler(const PresentPlan& plan, const ImagePayload& root) {
  if (plan.scaler == FrameScaler::kNone || !gFrame.buffer || !root.pixels) return;
  const int32_t width = root.width;
  const int32_t height = root.height;
  if (plan.scaler == FrameScaler::kNearest) {
    ScaleFrameNearest(gFrame.buffer, root.pixels, 0, 0, width - 1, height - 1, width, height,
                      gFrame.width, gFrame.height);
    return;
  }
  // The bilinear scalers take hundredths of a pixel.
  constexpr int64_t kLimit = std::numeric_limits<int32_t>::max() / 100;
  // The limit is 21474836, the largest size that still fits int32_t after the multiplication by
  // 100. Beyond it the scaler is skipped and the frame buffer keeps its old content.
  if (width > kLimit || height > kLimit || gFrame.width > kLimit || gFrame.height > kLimit) return;
  auto scale = plan.scaler == FrameScaler::kThreaded ? ScaleFrameThreaded : ScaleFrameFiltered;
  // An 800 pixel wide image passes 79900 as its last column, and a 1280 pixel wide frame passes
  // 128000.
  scale(gFrame.buffer, root.pixels, 0, 0, 100 * (width - 1), 100 * (height - 1), width, height,
        100 * gFrame.width, 100 * gFrame.height);
}

void ApplyPresentPlan(const PresentPlan& plan, WindowRecord* record) {
  if (plan.set_offsets) {
    gFrame.present_offset_x = plan.offset_x;
    gFrame.present_offset_y = plan.offset_y;
  }
  if (plan.blit) {
    record->bitmap_info.width = plan.header_width;
    record->bitmap_info.height = -plan.header_height;  // rows top-down
  }
}

RepaintAction DecideRepaint(WindowRecord* record, bool repaint_requested) {
  ObjectNode* node = record->layer_root;
  ImagePayload* root = PayloadOf(node);
  const bool hidden = record->shown == 0 || !root || root->visible == 0;
  if (!hidden) {
    // A requested repaint may come when nothing was recomposed, and PlanPresentation refuses empty
    // drawn bounds, so the whole image is marked first.
    if (repaint_requested) MarkWholeImageDrawn(root);
    if (!root->needs_redraw && !repaint_requested) return RepaintAction::kNothing;
    record->presented = 1;
    return RepaintAction::kPresent;
  }
  // Only a window that was presented before is blanked; clearing the byte makes the next call
  // return kNothing while it stays hidden.
  if (record->presented != 1) return RepaintAction::kNothing;
  record->presented = 0;
  return RepaintAction::kBlank;
}

}  // namespace qv
