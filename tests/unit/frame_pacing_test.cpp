#include <gtest/gtest.h>

#include <vector>

#include "foundation/frame_pacing.h"

namespace qv {
namespace {

// A clock that only moves when slept or pushed, recording every sleep.
uint32_t gFakeNow = 0;
std::vector<uint32_t> gSleeps;
uint32_t FakeNow() { return gFakeNow; }
void FakeSleep(uint32_t ms) {
  gSleeps.push_back(ms);
  gFakeNow += ms;
}
constexpr FrameClock kFakeClock{FakeNow, FakeSleep};

class FramePacingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gFakeNow = 1000;
    gSleeps.clear();
    pacing_ = FramePacing();
    pacing_.reference_time = gFakeNow;
  }
  FramePacing pacing_;
};

TEST_F(FramePacingTest, PeriodsAverageExactlyAtSixtyFrames) {
  for (int i = 0; i < 12; ++i) EXPECT_EQ(WaitNextFrame(&pacing_, kFakeClock), 0);
  ASSERT_GE(gSleeps.size(), 6u);
  EXPECT_EQ(std::vector<uint32_t>(gSleeps.begin(), gSleeps.begin() + 6),
            (std::vector<uint32_t>{16, 17, 16, 17, 17, 16}));
  EXPECT_EQ(gFakeNow - 1000, 199u);  // twelve frames
  EXPECT_EQ(pacing_.frame_time, gFakeNow);
}

TEST_F(FramePacingTest, LateFramesSkipOnlyWhenThreePeriodsLate) {
  struct Case {
    uint32_t late_by;  // beyond the frame's period
    bool skip_enabled;
    uint8_t skip;
    uint32_t reference_offset;  // reference time after the frame, relative to now
  } cases[] = {
      {60, true, 1, 60},    // 60 >= 3 x 16
      {40, true, 0, 40},    // below 3 x 16
      {300, true, 0, 0},    // a long stall resynchronises
      {60, false, 0, 60},   // frame skip off
      {249, true, 1, 249},  // just below the resync limit
  };
  for (const Case& c : cases) {
    SetUp();
    pacing_.skip_enabled = c.skip_enabled;
    gFakeNow += 16 + c.late_by;  // the first period at 60 frames is 16 ms
    EXPECT_EQ(WaitNextFrame(&pacing_, kFakeClock), c.skip) << c.late_by;
    EXPECT_TRUE(gSleeps.empty());
    EXPECT_EQ(pacing_.reference_time, gFakeNow + c.reference_offset) << c.late_by;
    EXPECT_EQ(pacing_.frame_time, pacing_.reference_time) << c.late_by;
  }
}

TEST_F(FramePacingTest, FrameRateZeroIsRefused) {
  EXPECT_EQ(SetFrameRate(&pacing_, 0), -1);
  EXPECT_EQ(SetFrameRate(&pacing_, -5), -1);
  EXPECT_EQ(pacing_.frame_rate, 60);
  EXPECT_EQ(SetFrameRate(&pacing_, 1000), 0);
  EXPECT_EQ(WaitNextFrame(&pacing_, kFakeClock), 0);
  EXPECT_EQ(gSleeps, (std::vector<uint32_t>{1}));
  EXPECT_EQ(SetFrameRate(&pacing_, 30), 0);
  WaitNextFrame(&pacing_, kFakeClock);
  EXPECT_EQ(gSleeps.back(), 33u);
}

}  // namespace
}  // namespace qv
