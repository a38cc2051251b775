// The frame's order, walked natively through the shell's headless twin after a real start-up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/frame.h"
#include "graphics/image_payload.h"
#include "media/emote_binding.h"
#include "media/emote_state.h"
#include "script/variables.h"
#include "tests/unit/shell_fixture.h"

namespace qv {
namespace {

using Calls = std::vector<std::string>;

class Frame : public ShellFixture {
 protected:
  void Start(const std::string& script) {
    WriteGame("width = 160\nheight = 120\n", script);
    ASSERT_EQ(InitApplication(), 0);
    TakeCalls();
    gFramePacing.reference_time = gHeadlessPlatform.time_ms;  // the first frame is on time
  }
};

constexpr const char* kIdleScript = "label SYSTEM_START\nwait(frames = 1)\njump SYSTEM_START\n";

TEST_F(Frame, ShowsTheWindowAfterTheFirstCompositionAndPacesEveryFrame) {
  Start(kIdleScript);
  gLoop.redraw_countdown = 1;
  const uint32_t start = gHeadlessPlatform.time_ms;
  EXPECT_EQ(RunFrame(), 0);
  EXPECT_EQ(TakeCalls(), (Calls{"RedrawDesktop", "ShowMainWindowAfterFirstFrame"}));
  EXPECT_EQ(gWindowRecords[0]->presented, 1);  // composed and shown
  EXPECT_EQ(RunFrame(), 0);
  EXPECT_EQ(RunFrame(), 0);
  EXPECT_EQ(TakeCalls(), Calls{});
  EXPECT_EQ(gLoop.frame_call_count, 3u);
  EXPECT_EQ(gLoop.scheduler_pass_count, 3u);
  // Three frames at 60 a second on the clock that moves only as frames are paced.
  EXPECT_EQ(gHeadlessPlatform.time_ms - start, 16u + 17u + 16u);
}

TEST_F(Frame, ASuspendedFrameDoesNothingAndAStoppedOneReportsTheStop) {
  Start(kIdleScript);
  gLoop.frame_suspend = 1;
  EXPECT_EQ(RunFrame(), 0);
  EXPECT_EQ(gLoop.frame_call_count, 1u);
  EXPECT_EQ(gLoop.scheduler_pass_count, 0u);
  gLoop.frame_suspend = 0;
  StopFlag = 1;
  EXPECT_EQ(RunFrame(), 1);
  EXPECT_EQ(gLoop.scheduler_pass_count, 0u);
  EXPECT_EQ(TakeCalls(), Calls{});
}

TEST_F(Frame, AFailedScriptStepEndsTheFrameBeforeAnythingIsDrawn) {
  Start("label SYSTEM_START\nnop\n");  // runs off the end of its script: a fatal error
  EXPECT_EQ(RunFrame(), 1);
  EXPECT_EQ(TakeCalls(), Calls{});
  EXPECT_EQ(gWindowRecords[0]->presented, 0);
  EXPECT_EQ(gLoop.first_frame_done, 0);
  EXPECT_NE(log_.Read().find("error\tnumber=900000\tfatal=1"), std::string::npos);
  // The caller then ends the run.
  RequestQuit();
  EXPECT_EQ(TakeCalls(), Calls{"PostCloseToMainWindow"});
  EXPECT_EQ(gStartup.loop_running, 0);
}

TEST_F(Frame, ALateFrameSkipsTheNextRedrawButNotItsScripts) {
  Start("int n = 0\nlabel SYSTEM_START\nn += 1\nwait(frames = 1)\njump SYSTEM_START\n");
  EXPECT_EQ(RunFrame(), 0);
  // Four periods late: the next frame runs its scripts but neither composes nor presents.
  gHeadlessPlatform.time_ms += 5 * 17;
  EXPECT_EQ(RunFrame(), 0);
  EXPECT_EQ(gLoop.last_frame_skipped, 1);
  gWindowRecords[0]->presented = 0;
  EXPECT_EQ(RunFrame(), 0);
  EXPECT_EQ(gWindowRecords[0]->presented, 0);
  EXPECT_EQ(gLoop.last_frame_skipped, 0);
  EXPECT_EQ(RunFrame(), 0);
  EXPECT_EQ(gWindowRecords[0]->presented, 1);
  ASSERT_NE(FindVariable(1000), nullptr);
  EXPECT_EQ(FindVariable(1000)->ints[0], 4);
}

std::vector<float> gProgressFrames;  // what the E-mote player was advanced by
intptr_t RecordProgress(uint32_t, float frames) {
  gProgressFrames.push_back(frames);
  return 0;
}

// The time between frames reaches the E-mote players: each frame's pacing leaves the time since the
// reference time in every player's slot, and what no drawing took is sent on at the next frame; a
// stall beyond 10 s counts as one frame.
TEST_F(Frame, TheTimeBetweenFramesReachesTheEmotePlayers) {
  Start(kIdleScript);
  gProgressFrames.clear();
  gEmote.available = true;
  gEmote.entries[kEmoteDrvProgress] = reinterpret_cast<void*>(RecordProgress);
  EmoteState emote = kDefaultEmoteState;
  emote.player = 7;
  ImagePayload payload{};
  payload.emote = &emote;
  gEmote.slots[3] = &payload;
  gFramePacing.reference_time -= 40;  // this frame comes 40 ms after the reference time
  EXPECT_EQ(RunFrame(), 0);
  EXPECT_EQ(gEmote.pending_ms[3], 40.0f);
  EXPECT_TRUE(gProgressFrames.empty());
  gHeadlessPlatform.time_ms += 30;  // 6 ms past the reference the late frame moved on by 24
  EXPECT_EQ(RunFrame(), 0);
  EXPECT_EQ(gProgressFrames, std::vector<float>{static_cast<float>(40 * 0.06)});
  EXPECT_EQ(gEmote.pending_ms[3], 6.0f);
  gHeadlessPlatform.time_ms += 20000;
  EXPECT_EQ(RunFrame(), 0);
  EXPECT_EQ(gProgressFrames.back(), static_cast<float>(6 * 0.06));
  EXPECT_EQ(gEmote.pending_ms[3], 16.666f);
  ResetEmoteBinding();
}

}  // namespace
}  // namespace qv
