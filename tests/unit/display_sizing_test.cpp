#include "foundation/display_sizing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "app/engine_reset.h"
#include "foundation/display_state.h"
#include "foundation/engine_config.h"
#include "foundation/engine_state.h"
#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/settings.h"
#include "foundation/startup.h"

namespace qv {
namespace {

TEST(DisplaySizing, FrameSizePerScalingMode) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  struct Case {
    uint8_t mode;
    bool fit_inside;
    int32_t iw, ih, cw, ch, sw, sh;
    Size32 want;
  } cases[] = {
      {1, false, 800, 600, 1920, 1080, 1920, 1080, {1440, 1080}},  // fit: height-bound
      {1, false, 800, 600, 1000, 1000, 1920, 1080, {1000, 750}},   // fit: width-bound
      {2, false, 800, 600, 1920, 1080, 1920, 1080, {1920, 1440}},  // fill: larger than the client
      {3, false, 800, 600, 1920, 1080, 1920, 1080, {1920, 1080}},  // stretch
      {0, false, 800, 600, 1920, 1080, 1920, 1080, {800, 600}},    // none
      {0, true, 800, 600, 1920, 1080, 1920, 1080, {1440, 1080}},   // maximised always fits
      {3, false, 800, 600, 2000, 1000, 1920, 1080, {960, 540}},    // wider than the screen: halved
      {0, false, 640, 2000, 1920, 1080, 1920, 1080, {960, 540}},   // taller than the screen
      {2, false, 100, 10000, 1920, 1080, 1920, 1080, {1920, 192000}},  // fill is never halved
      {1, false, 0, 600, 800, 600, 1920, 1080, {0, 600}},  // zero image width: no division
      {1, false, 800, 0, 800, 600, 1920, 1080, {800, 0}},  // zero image height
      {2, false, 1, 1000, kMax, 5, 10, 10, {kMax, kMax}},  // 64-bit arithmetic, saturated
  };
  for (const Case& c : cases) {
    FrameChoice choice{c.mode, c.fit_inside, c.iw, c.ih, c.cw, c.ch, c.sw, c.sh};
    Size32 got = ChooseFrameSize(choice);
    EXPECT_EQ(got, c.want) << int(c.mode) << " " << c.iw << "x" << c.ih << " in " << c.cw << "x"
                           << c.ch << ": " << got.width << "x" << got.height;
  }
}

TEST(DisplaySizing, FrameLimitHoldsBothWays) {
  EXPECT_TRUE(FrameSizeAllowed(8192, 8192));
  EXPECT_FALSE(FrameSizeAllowed(8193, 600));
  EXPECT_FALSE(FrameSizeAllowed(800, 8193));  // a tall filled frame is refused like a wide one
}

TEST(DisplaySizing, DisplayModeChoice) {
  // As a RandR screen started at 1920x1080 with smaller modes added reports them.
  const DisplayModeEntry modes[] = {
      {1920, 1080, 32}, {1366, 768, 32}, {1280, 720, 32}, {1024, 768, 32},
      {800, 600, 32},   {640, 360, 32},  {1280, 720, 16},
  };
  const size_t n = std::size(modes);
  EXPECT_EQ(ChooseDisplayMode(modes, n, {1920, 1080}, {800, 600}, 32), (Size32{1280, 720}));
  // 1366x768 has key 1778, not 1777: not taken even when it is the only one above the image.
  EXPECT_EQ(ChooseDisplayMode(modes, n, {1920, 1080}, {1300, 700}, 32), (Size32{1920, 1080}));
  EXPECT_EQ(ChooseDisplayMode(modes, n, {1920, 1080}, {640, 360}, 32), (Size32{640, 360}));
  EXPECT_EQ(ChooseDisplayMode(modes, n, {1920, 1080}, {800, 600}, 24), (Size32{1920, 1080}));
  EXPECT_EQ(ChooseDisplayMode(modes, n, {1024, 768}, {800, 600}, 32), (Size32{800, 600}));
  // Degenerate monitors and modes never divide by zero.
  const DisplayModeEntry odd[] = {{0, 0, 32}, {4000000000u, 1, 32}, {1280, 720, 32}};
  EXPECT_EQ(ChooseDisplayMode(odd, 3, {1920, 0}, {800, 600}, 32), (Size32{1920, 0}));
  EXPECT_EQ(ChooseDisplayMode(odd, 3, {1920, 1080}, {800, 600}, 32), (Size32{1280, 720}));
}

TEST(DisplaySizing, MonitorIndexStaysInTheTable) {
  MonitorRect table[kMonitorTableEntries] = {};
  EXPECT_EQ(UsableMonitorIndex(table, 3), 3);  // all empty: unchanged
  EXPECT_EQ(UsableMonitorIndex(table, 16), 0);
  EXPECT_EQ(UsableMonitorIndex(table, -1), 0);
  table[2] = {1920, 0, 1280, 1024};
  EXPECT_EQ(UsableMonitorIndex(table, 0), 2);
  EXPECT_EQ(UsableMonitorIndex(table, 99), 2);
  table[0] = {0, 0, 1920, 1080};
  EXPECT_EQ(UsableMonitorIndex(table, 2), 2);
}

TEST(DisplaySizing, SizingKeepsTheAspectPerEdge) {
  // An 800x600 client in a frame adding 16x39; the right edge dragged to a client width of 1000.
  const int32_t fx = 16, fy = 39;
  const double a = AspectRatio(800, 600);
  struct Case {
    int edge;
    SizingRect in, want;
  } cases[] = {
      {kEdgeRight, {0, 0, 1016, 639}, {0, 0, 1016, 789}},
      {kEdgeLeft, {-200, 0, 816, 639}, {-200, 0, 816, 789}},
      {kEdgeBottom, {0, 0, 816, 789}, {0, 0, 1016, 789}},  // the bottom edge changes the width
      {kEdgeTop, {0, -150, 816, 639}, {0, -150, 1016, 639}},
      // Corners: the height asks for a wider window: the dragged side's width grows...
      {kEdgeBottomRight, {0, 0, 816, 789}, {0, 0, 1016, 789}},
      {kEdgeBottomLeft, {0, 0, 816, 789}, {-200, 0, 816, 789}},
      {kEdgeTopLeft, {0, 0, 816, 789}, {-200, 0, 816, 789}},
      {kEdgeTopRight, {0, 0, 816, 789}, {0, 0, 1016, 789}},
      // ...otherwise the height on the dragged side follows the width.
      {kEdgeBottomRight, {0, 0, 1016, 639}, {0, 0, 1016, 789}},
      {kEdgeTopLeft, {0, 0, 1016, 639}, {0, -150, 1016, 639}},
      {9, {0, 0, 1016, 639}, {0, 0, 1016, 639}},
  };
  for (const Case& c : cases) {
    SizingRect r = c.in;
    CorrectSizingRect(c.edge, fx, fy, a, &r);
    EXPECT_EQ(r, c.want) << "edge " << c.edge << ": " << r.left << "," << r.top << "," << r.right
                         << "," << r.bottom;
  }
  SizingRect huge{std::numeric_limits<int32_t>::min(), 0, std::numeric_limits<int32_t>::max(), 1};
  CorrectSizingRect(kEdgeRight, fx, fy, a, &huge);  // saturates instead of overflowing
  EXPECT_EQ(huge.bottom, std::numeric_limits<int32_t>::max());
}

TEST(DisplaySizing, TrackLimits) {
  TrackLimits wide = ComputeTrackLimits(800, 600, 1920, 1080, 16, 39);
  EXPECT_EQ(wide.min_track, (Size32{200 + 16, 150 + 39}));
  EXPECT_EQ(wide.largest_client, (Size32{1440, 1080}));
  EXPECT_EQ(wide.max_track, (Size32{1440 + 16, 1080 + 39}));
  // A portrait picture: the largest client keeps its full height, not a square of its width.
  TrackLimits tall = ComputeTrackLimits(600, 800, 1920, 1080, 16, 39);
  EXPECT_EQ(tall.largest_client, (Size32{810, 1080}));
  EXPECT_EQ(tall.max_track, (Size32{810 + 16, 1080 + 39}));
  EXPECT_EQ(tall.min_track, (Size32{112 + 16, 150 + 39}));
  TrackLimits empty = ComputeTrackLimits(0, 0, 0, 0, 0, 0);
  EXPECT_EQ(empty.max_track, (Size32{0, 0}));
}

TEST(DisplaySizing, ResizedClientSnapsToTheAspect) {
  const double a = AspectRatio(800, 600);
  EXPECT_EQ(AspectClientSize(1000, 600, 1920, 1080, a), (Size32{800, 600}));     // too wide
  EXPECT_EQ(AspectClientSize(1000, 1000, 1920, 1080, a), (Size32{1000, 750}));   // too tall
  EXPECT_EQ(AspectClientSize(3000, 3000, 1920, 1080, a), (Size32{1440, 1080}));  // screen caps
  EXPECT_EQ(AspectClientSize(0, 0, 1920, 1080, a), (Size32{0, 0}));  // a minimised window
  EXPECT_EQ(AspectClientSize(-5, 10, 1920, 1080, a), (Size32{0, 0}));
}

TEST(DisplaySizing, ScreenBuffersFollowTheChosenFrame) {
  ResetEngineState();
  gSystemCaps.screen_width = 1920;
  gSystemCaps.screen_height = 1080;
  gSettings.frame_scaling = 3;
  gDisplay.window_maximized = 1;  // maximised as a window: fitted inside whatever the mode
  ASSERT_EQ(AllocScreenBuffers(800, 600, 1920, 1017), 0);
  EXPECT_EQ((Size32{gFrame.width, gFrame.height}), (Size32{1356, 1017}));
  ASSERT_NE(gFrame.buffer, nullptr);
  const uint32_t reallocations = gFrame.reallocations;
  ASSERT_EQ(AllocScreenBuffers(800, 600, 1920, 1017), 0);  // same size: kept
  EXPECT_EQ(gFrame.reallocations, reallocations);

  // Filling a wide client with a tall picture asks for a frame taller than the limit: refused.
  gDisplay.window_maximized = 0;
  gSettings.frame_scaling = 2;
  EXPECT_EQ(AllocScreenBuffers(100, 1000, 1920, 1080), -1);
  EXPECT_EQ(gErrorReport.last_number, kErrOutOfMemory);
  EXPECT_EQ(StopFlag, 1);
  ResetEngineState();
}

}  // namespace
}  // namespace qv
