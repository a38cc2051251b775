/*
 * Checks how a finished picture gets from the engine's state onto a window. GatherPresentInput
 * condenses the window record, the image and the globals into a PresentInput, PlanPresentation
 * turns that into a PresentPlan, ApplyPresentPlan writes the plan's offsets and header back, and
 * RunPresentScaler fills the frame buffer. DecideRepaint stands beside this path and picks whether
 * a window is presented, blanked or left alone. The planning test runs on plain values, while the
 * fixture's tests share the engine globals, which are reset before and after each test.
 */
#include "app/engine_reset.h"
#include "render/present.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/display_state.h"
#include "foundation/engine_config.h"
#include "foundation/engine_state.h"
#include "foundation/object_tree.h"
#include "foundation/settings.h"
#include "foundation/window.h"
#include "graphics/image_payload.h"
#include "graphics/kernels/cpu_features.h"
#include "graphics/kernels/frame_scalers.h"
#include "tests/unit/test_pixels.h"

namespace qv {
namespace {

// The main window showing a 640 x 480 picture at (3, 4) in a 640 x 480 frame, smoothed with SSE.
PresentInput MainWindow() {
  PresentInput in;
  in.window_index = 0;
  in.drawn_left = 0;
  in.drawn_top = 0;
  // Drawn edges are inclusive: 0 to 639 spans 640 pixels, and left equal to right still means one
  // column.
  in.drawn_right = 639;
  in.drawn_bottom = 479;
  in.image_x = 3;
  in.image_y = 4;
  in.image_width = 640;
  in.image_height = 480;
  in.has_pixels = true;
  // Client, frame and picture start out equal, so scaling and centring appear only where a case
  // makes these sizes differ.
  in.frame_width = in.client_width = 640;
  in.frame_height = in.client_height = 480;
  in.has_frame_buffer = true;
  in.scaling_mode = 1;
  in.smooth_scaling = true;
  in.sse = true;
  return in;
}

void SetFrame(PresentInput& in, int32_t width, int32_t height) {
  in.frame_width = width;
  in.frame_height = height;
}

TEST(PresentPlan, ChoosesScalerPlaceAndHeader) {
  using S = FrameScaler;
  struct Case {
    const char* what;
    std::function<void(PresentInput&)> change;
    bool blit;
    S scaler;
    // from_frame tells whether the blit reads the scaled copy in the frame buffer or the picture's
    // own pixels.
    bool from_frame, colour_on_colour, set_offsets;
    int32_t offset_x, offset_y;
    int32_t dest_x, dest_y, dest_w, dest_h;  // header = source size
    int32_t header_w, header_h;
  };
  const Case cases[] = {
      {"frame size: unscaled at the picture's place", [](PresentInput&) {}, true, S::kNone, false,
       false, true, 0, 0, 3, 4, 640, 480, 640, 480},
      {"larger frame, smooth, SSE", [](PresentInput& in) { SetFrame(in, 1280, 960); }, true,
       S::kThreaded, true, true, true, 0, 0, 0, 0, 1280, 960, 1280, 960},
      {"larger frame, smooth, no SSE",
       [](PresentInput& in) {
         SetFrame(in, 1280, 960);
         // Without SSE the smooth scaler changes from kThreaded to kFiltered; the rest of the plan
         // is the same as in the case before.
         in.sse = false;
       },
       true, S::kFiltered, true, true, true, 0, 0, 0, 0, 1280, 960, 1280, 960},
      {"smaller frame, not smooth",
       [](PresentInput& in) {
         SetFrame(in, 320, 240);
         // SSE is still on here, but it plays no part once smoothing is off in a plain window.
         in.smooth_scaling = false;
       },
       true, S::kNearest, true, true, true, 0, 0, 0, 0, 320, 240, 320, 240},
      {"sub-window: unscaled at its place, whatever the display",
       [](PresentInput& in) {
         // Any offsets belong to the main window, so a plan for another index must not set them,
         // even with both display flags on.
         in.window_index = 2;
         SetFrame(in, 1280, 960);
         in.full_screen = in.maximized = true;
       },
       true, S::kNone, false, false, false, 0, 0, 3, 4, 640, 480, 640, 480},
      {"maximised: bilinear even when not smooth, centred",
       [](PresentInput& in) {
         in.maximized = true;
         // A maximised window ignores this switch; full screen, further down, obeys it and falls
         // back to kNearest.
         in.smooth_scaling = false;
         // Each offset is half the spare client size: (1920 - 1440) / 2 = 240 across and (1080 -
         // 1080) / 2 = 0 down.
         in.client_width = 1920;
         in.client_height = 1080;
         SetFrame(in, 1440, 1080);
       },
       true, S::kThreaded, true, true, true, 240, 0, 240, 0, 1440, 1080, 1440, 1080},
      {"maximised without SSE",
       [](PresentInput& in) {
         in.maximized = true;
         in.sse = false;
         in.client_width = 1000;
         in.client_height = 800;
         SetFrame(in, 960, 720);
       },
       true, S::kFiltered, true, true, true, 20, 40, 20, 40, 960, 720, 960, 720},
      {"full screen, scaling, smooth",
       [](PresentInput& in) {
         in.full_screen = in.maximized = true;
         in.client_width = 1280;
         in.client_height = 1024;
         SetFrame(in, 1280, 960);
       },
       true, S::kThreaded, true, true, true, 0, 32, 0, 32, 1280, 960, 1280, 960},
      {"full screen, scaling, not smooth",
       [](PresentInput& in) {
         in.full_screen = true;
         in.smooth_scaling = false;
         in.scaling_mode = 2;
         in.client_width = 1280;
         in.client_height = 1024;
         SetFrame(in, 1280, 960);
       },
       true, S::kNearest, true, true, true, 0, 32, 0, 32, 1280, 960, 1280, 960},
      {"full screen without scaling: GDI stretches the picture",
       [](PresentInput& in) {
         in.full_screen = true;
         // With mode 0 nothing is scaled beforehand: header and source stay 640 x 480 while the
         // destination is 1280 x 960, so the blit itself has to stretch.
         in.scaling_mode = 0;
         in.client_width = 1280;
         in.client_height = 1024;
         SetFrame(in, 1280, 960);
       },
       true, S::kNone, false, true, true, 0, 32, 0, 32, 1280, 960, 640, 480},
      {"client narrower than the frame: cut on both sides",
       [](PresentInput& in) {
         in.full_screen = true;
         in.client_width = 800;
         // One row short of the frame: (479 - 480) / 2 must round towards zero and give 0, where a
         // right shift would give -1. The width gives (800 - 1000) / 2 = -100.
         in.client_height = 479;
         SetFrame(in, 1000, 480);
       },
       true, S::kThreaded, true, true, true, -100, 0, -100, 0, 1000, 480, 1000, 480},
      {"no frame buffer to scale into: offsets only",
       [](PresentInput& in) {
         // The offsets are still worked out, (700 - 660) / 2 = 20, although there is nothing to
         // blit.
         in.has_frame_buffer = false;
         in.maximized = true;
         in.client_width = 700;
         SetFrame(in, 660, 480);
       },
       false, S::kNone, false, true, true, 20, 0, 0, 0, 0, 0, 0, 0},
      {"one drawn pixel is enough", [](PresentInput& in) { in.drawn_left = in.drawn_right = 7; },
       true, S::kNone, false, false, true, 0, 0, 3, 4, 640, 480, 640, 480},
      {"untouched frame",
       [](PresentInput& in) {
         // Left lies beyond right and top beyond bottom, which marks a frame in which nothing was
         // drawn.
         in.drawn_left = in.drawn_top = 999999999;
         in.drawn_right = in.drawn_bottom = -999999999;
       },
       false, S::kNone, false, false, false, 0, 0, 0, 0, 0, 0, 0, 0},
      {"edges far apart do not wrap into an empty size",
       [](PresentInput& in) {
         // The width here is 2^32, which is 0 in 32 bits; the size test needs wider arithmetic to
         // see that something was drawn.
         in.drawn_left = INT32_MIN;
         in.drawn_right = INT32_MAX;
       },
       true, S::kNone, false, false, true, 0, 0, 3, 4, 640, 480, 640, 480},
      {"stopping", [](PresentInput& in) { in.stopping = true; }, false, S::kNone, false, false,
       false, 0, 0, 0, 0, 0, 0, 0, 0},
      {"no frame size", [](PresentInput& in) { SetFrame(in, 0, 480); }, false, S::kNone, false,
       false, false, 0, 0, 0, 0, 0, 0, 0, 0},
      {"picture without pixels", [](PresentInput& in) { in.has_pixels = false; }, false, S::kNone,
       false, false, false, 0, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a fresh input, so changes do not add up from row to row.
    PresentInput in = MainWindow();
    c.change(in);
    const PresentPlan plan = PlanPresentation(in);
    EXPECT_EQ(plan.blit, c.blit);
    EXPECT_EQ(plan.scaler, c.scaler);
    EXPECT_EQ(plan.set_offsets, c.set_offsets);
    EXPECT_EQ(plan.offset_x, c.offset_x);
    EXPECT_EQ(plan.offset_y, c.offset_y);
    // Offsets are compared above this point because a plan may set them without a blit. The
    // members below are compared for blitting plans only.
    if (!c.blit) continue;
    EXPECT_EQ(plan.from_frame_buffer, c.from_frame);
    EXPECT_EQ(plan.colour_on_colour, c.colour_on_colour);
    EXPECT_EQ(plan.dest_x, c.dest_x);
    EXPECT_EQ(plan.dest_y, c.dest_y);
    EXPECT_EQ(plan.dest_width, c.dest_w);
    EXPECT_EQ(plan.dest_height, c.dest_h);
    EXPECT_EQ(plan.header_width, c.header_w);
    EXPECT_EQ(plan.header_height, c.header_h);
    EXPECT_EQ(plan.source_width, c.header_w);
    EXPECT_EQ(plan.source_height, c.header_h);
  }
}

// The engine's state as the plan sees it, and the plan applied back: offsets and the bitmap header
// with top-down rows.
class PresentStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineState();
    ASSERT_EQ(CreateWindowRecords(), 0);
    record_ = gWindowRecords[0];
    record_->width = 64;
    record_->height = 32;
    SetupWindowRecord(record_, "test");
    pixels_ = TestPicture(64, 32);
    image_.width = 64;
    image_.height = 32;
    // The image borrows the vector's storage, so pixels_ must not be resized while image_ is in
    // use.
    image_.pixels = pixels_.data();
    image_.visible = 1;
    node_.payload = &image_;
    record_->layer_root = &node_;
  }
  // This runs before the fixture's members are destroyed, so the reset happens while the record's
  // layer_root still points at a live node_.
  void TearDown() override { ResetEngineState(); }
  WindowRecord* record_ = nullptr;
  std::vector<uint8_t> pixels_;
  ImagePayload image_{};
  ObjectNode node_{};
};

TEST_F(PresentStateTest, GathersTheEngineState) {
  image_.drawn_left = (int64_t{1} << 32) + 5;  // only the low 32 bits count
  image_.drawn_top = 6;
  image_.drawn_right = -2;
  image_.drawn_bottom = 9;
  // The low 32 bits of this value are all ones, which read back as -1.
  image_.x = (int64_t{3} << 32) - 1;
  image_.y = 12;
  gFrame.width = 128;
  gFrame.height = 64;
  // Read back below as full screen, not maximised and a client of 1024 x 768.
  gDisplay = {1, 0, 1024, 768};
  gSettings.frame_scaling = 3;
  gSettings.smooth_scaling = 0;
  // Both switch values are tried because the gathered flag needs the setting and the processor's
  // feature together.
  for (uint8_t use_sse : {0, 1}) {
    gSettings.use_sse = use_sse;
    const PresentInput in = GatherPresentInput(*record_, image_);
    EXPECT_EQ(in.window_index, 0);
    EXPECT_FALSE(in.stopping);
    EXPECT_EQ(in.drawn_left, 5);
    EXPECT_EQ(in.drawn_top, 6);
    EXPECT_EQ(in.drawn_right, -2);
    EXPECT_EQ(in.drawn_bottom, 9);
    EXPECT_EQ(in.image_x, -1);
    EXPECT_EQ(in.image_y, 12);
    EXPECT_EQ(in.image_width, 64);
    EXPECT_TRUE(in.has_pixels);
    EXPECT_EQ(in.frame_width, 128);
    // gFrame has a size, but no ReallocFrameBuffer call has followed the reset; a size alone does
    // not count as a buffer.
    EXPECT_FALSE(in.has_frame_buffer);
    EXPECT_EQ(in.client_width, 1024);
    EXPECT_EQ(in.client_height, 768);
    EXPECT_TRUE(in.full_screen);
    EXPECT_FALSE(in.maximized);
    EXPECT_EQ(in.scaling_mode, 3);
    EXPECT_FALSE(in.smooth_scaling);
    EXPECT_EQ(in.sse, use_sse && gCpuFeatures.sse);
  }
  // Raised last, because the loop above expects stopping to be false.
  StopFlag = 1;
  EXPECT_TRUE(GatherPresentInput(*record_, image_).stopping);
}

TEST_F(PresentStateTest, AppliesOffsetsAndHeader) {
  PresentPlan plan;
  plan.blit = true;
  plan.set_offsets = true;
  plan.offset_x = -7;
  plan.offset_y = 9;
  plan.header_width = 320;
  plan.header_height = 200;
  ApplyPresentPlan(plan, record_);
  EXPECT_EQ(gFrame.present_offset_x, -7);
  EXPECT_EQ(gFrame.present_offset_y, 9);
  EXPECT_EQ(record_->bitmap_info.width, 320);
  // A negative height marks a bitmap whose first row is the top one, so 200 rows are stored as
  // -200.
  EXPECT_EQ(record_->bitmap_info.height, -200);

  // A sub-window's plan leaves the offsets alone.
  plan.set_offsets = false;
  // The new value differs from the -7 already stored, so an unwanted write would show.
  plan.offset_x = 50;
  ApplyPresentPlan(plan, record_);
  EXPECT_EQ(gFrame.present_offset_x, -7);
}

// The plan's scaler writes the whole picture scaled to the frame size into the frame buffer.
TEST_F(PresentStateTest, ScalesIntoTheFrameBuffer) {
  // ReallocFrameBuffer takes no arguments, so the size has to be in gFrame before the call.
  gFrame.width = 100;
  gFrame.height = 50;
  ASSERT_EQ(ReallocFrameBuffer(), 0);
  const size_t bytes = 100 * 50 * 4;
  std::vector<uint8_t> expected(bytes);
  for (FrameScaler scaler :
       {FrameScaler::kNearest, FrameScaler::kFiltered, FrameScaler::kThreaded}) {
    SCOPED_TRACE(static_cast<int>(scaler));
    switch (scaler) {
      case FrameScaler::kNearest:
        // The nearest scaler takes whole pixels with an inclusive last source pixel, 63 and 31.
        // The other two take edges and target size in hundredths, 63 becoming 6300 and 100
        // becoming 10000, while the source size stays 64 x 32.
        ScaleFrameNearest(expected.data(), pixels_.data(), 0, 0, 63, 31, 64, 32, 100, 50);
        break;
      case FrameScaler::kFiltered:
        ScaleFrameFiltered(expected.data(), pixels_.data(), 0, 0, 6300, 3100, 64, 32, 10000, 5000);
        break;
      default:
        ScaleFrameThreaded(expected.data(), pixels_.data(), 0, 0, 6300, 3100, 64, 32, 10000, 5000);
        break;
    }
    // Only the scaler is filled in, so the 100 x 50 target has to come from gFrame and not from
    // the plan.
    PresentPlan plan;
    plan.scaler = scaler;
    RunPresentScaler(plan, image_);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), gFrame.buffer));
  }
}

TEST_F(PresentStateTest, RepaintPresentsRedrawnAndBlanksHiddenOnce) {
  struct Case {
    const char* what;
    int8_t shown;
    bool root;
    // presented remembers that the window still shows a picture. Blanking clears it, which is why
    // an already blank hidden window gets kNothing, even when a repaint is requested.
    uint8_t visible, needs_redraw, presented;
    bool requested;
    RepaintAction action;
    uint8_t presented_after;
  };
  using A = RepaintAction;
  const Case cases[] = {
      {"redrawn", 1, true, 1, 1, 0, false, A::kPresent, 1},
      {"nothing recomposed", 1, true, 1, 0, 1, false, A::kNothing, 1},
      {"repaint asked for", 1, true, 1, 0, 1, true, A::kPresent, 1},
      {"hidden window, shown before", 0, true, 1, 1, 1, false, A::kBlank, 0},
      {"hidden window, already blank", 0, true, 1, 1, 0, true, A::kNothing, 0},
      {"invisible root", 1, true, 0, 1, 1, false, A::kBlank, 0},
      {"no layer root", 1, false, 1, 1, 1, false, A::kBlank, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    record_->shown = c.shown;
    record_->layer_root = c.root ? &node_ : nullptr;
    record_->presented = c.presented;
    image_.visible = c.visible;
    image_.needs_redraw = c.needs_redraw;
    // Starting from an empty drawn area makes it visible whether DecideRepaint widened it.
    image_.drawn_left = image_.drawn_top = 999999999;
    image_.drawn_right = image_.drawn_bottom = -999999999;
    // The call also updates record_->presented and may change the image's drawn edges, so both are
    // checked after it.
    EXPECT_EQ(DecideRepaint(record_, c.requested), c.action);
    EXPECT_EQ(record_->presented, c.presented_after);
    // A repaint asked for shows the whole picture.
    const bool whole = c.requested && c.action == A::kPresent;
    // The widened area ends at the last pixel of the 64 x 32 picture, hence 63 and 31.
    EXPECT_EQ(image_.drawn_right, whole ? 63 : -999999999);
    EXPECT_EQ(image_.drawn_bottom, whole ? 31 : -999999999);
  }
}

}  // namespace
}  // namespace qv
