// The sound thread's ring and tick, the executors' state changes, and the mixer's laws, ramps and
// pauses, driven tick by tick on the fake device (and once on the real thread).
#include <gtest/gtest.h>

#include "foundation/startup.h"
#include "media/sound_executors.h"
#include "tests/unit/error_capture.h"
#include "tests/unit/headless_log_capture.h"
#include "tests/unit/sound_fixture.h"
#include "tools/sound_samples.h"

namespace qv {
namespace {

class SoundSystemTest : public SoundFixture {
 protected:
  void SetUp() override {
    SoundFixture::SetUp();
    AddFile("a.wav", MakeWave(CountingPcm(32000), 1, 8000, 16));  // 2 s
  }
  // A sound opened from a.wav, in state 1.
  ObjectNode* Loaded(const std::string& name, ObjectNode* parent = nullptr) {
    ObjectNode* node = MakeSound(name, 2, parent);
    EXPECT_EQ(Run(node, kSoundOpOpen, 0, "a.wav"), 0);
    return node;
  }
  int32_t BufferVolume(ObjectNode* node) { return Record(node)->sound_buffer->volume; }
};

TEST_F(SoundSystemTest, DeviceLawsForVolumePanAndSpeed) {
  const int32_t volumes[][2] = {{256, 0},    {128, -1204}, {1, -9632},
                                {0, -10000}, {300, 0},     {-5, -10000}};
  for (auto [volume, level] : volumes) EXPECT_EQ(VolumeToHundredths(volume), level) << volume;
  const int32_t pans[][2] = {{0, -10000}, {128, -1204}, {256, 0},
                             {384, 1204}, {512, 10000}, {600, 0}};
  for (auto [pan, level] : pans) EXPECT_EQ(PanToHundredths(pan), level) << pan;
  const int32_t speeds[][2] = {{0, 22050}, {256, 44100}, {512, 66150}, {-1, 44100}, {384, 55125}};
  for (auto [speed, rate] : speeds) EXPECT_EQ(SpeedToFrequency(44100, speed), uint32_t(rate));
}

TEST_F(SoundSystemTest, RingRunsInPostingOrderAndRefusesThe1024thEntry) {
  SoundCommandRing* ring = gSoundSystem.ring;
  for (int i = 0; i < 1023; ++i) ASSERT_EQ(PostSoundCommand(nullptr, kSoundOpStop, "", i), i);
  EXPECT_EQ(PostSoundCommand(nullptr, kSoundOpStop, "", 0), kSoundNotPosted);
  EXPECT_NE(TakeReportedError().find("(not fatal)"), std::string::npos);
  EXPECT_EQ(ring->parameter[1022], 1022);  // nothing queued was lost
  ASSERT_EQ(RunSoundTick(), 0);
  EXPECT_EQ(ring->read.load(), ring->write.load());
  EXPECT_EQ(ring->done[0] + ring->done[1022], 2u);
  // A name that does not fit an entry is refused, not cut.
  EXPECT_EQ(PostSoundCommand(nullptr, kSoundOpOpen, std::string(256, 'a'), 0), kSoundNotPosted);
  EXPECT_GE(PostSoundCommand(nullptr, kSoundOpOpen, std::string(255, 'a'), 0), 0);
}

TEST_F(SoundSystemTest, AnUnfinishedEntryBlocksTheEntriesBehindIt) {
  ObjectNode* node = Loaded("s");
  ASSERT_EQ(Run(node, kSoundOpPlay, 0), 0);
  // An open on a playing sound stops it first; the volume behind it waits for the second tick.
  const int32_t open = PostSoundCommand(node, kSoundOpOpen, "a.wav", 0);
  const int32_t volume = PostSoundCommand(node, kSoundOpSetVolume, "", 77);
  ASSERT_EQ(RunSoundTick(), 0);
  EXPECT_EQ(Record(node)->state, 0);
  EXPECT_EQ(gSoundSystem.ring->done[open] + gSoundSystem.ring->done[volume], 0u);
  ASSERT_EQ(RunSoundTick(), 0);
  EXPECT_EQ(Record(node)->state, 1);
  EXPECT_EQ(Record(node)->volume, 77);
  EXPECT_EQ(gSoundSystem.ring->done[volume], 1u);
}

TEST_F(SoundSystemTest, ExecutorsMoveTheStateAsTheTableSays) {
  // The state after each opcode, from each state; -1: the entry is not finished at once.
  struct Row {
    uint8_t opcode;
    int8_t after[5];
  } rows[] = {
      {kSoundOpOpen, {1, -1, -1, -1, -1}},  {kSoundOpPlay, {2, 2, 2, 2, -1}},
      {kSoundOpFadeOut, {0, 1, 4, 4, 4}},   {kSoundOpStop, {0, 0, 0, 0, 0}},
      {kSoundOpSetVolume, {0, 1, 2, 3, 4}}, {kSoundOpSetRepeat, {0, 1, 2, 3, 4}},
      {kSoundOpPause, {0, 1, 2, 3, 4}},
  };
  for (const Row& row : rows) {
    for (int8_t from = 0; from <= 4; ++from) {
      ObjectNode* node = MakeSound("t", 2);
      SoundRecord* record = Record(node);
      std::strcpy(record->name, "a.wav");
      if (from >= 1) ASSERT_EQ(Run(node, kSoundOpOpen, 0, "a.wav"), 0);
      if (from >= 2) ASSERT_EQ(Run(node, kSoundOpPlay, 1000), 0);
      if (from == 3) record->state = 3;
      if (from == 4) record->state = 4;
      ASSERT_EQ(record->state, from);
      const int32_t index =
          PostSoundCommand(node, row.opcode, row.opcode == kSoundOpOpen ? "a.wav" : "", 0);
      SoundExecutor executor = gSoundSystem.executors[row.opcode];
      const int result = executor(static_cast<uint32_t>(index));
      SCOPED_TRACE(testing::Message() << "opcode " << int(row.opcode) << " from " << int(from));
      if (row.after[from] < 0) {
        EXPECT_EQ(result, 0);
        EXPECT_EQ(record->state, 0);
        EXPECT_EQ(executor(static_cast<uint32_t>(index)), 1);  // the next tick finishes it
      } else {
        EXPECT_EQ(result, 1);
        EXPECT_EQ(record->state, row.after[from]);
      }
      gSoundSystem.ring->read = gSoundSystem.ring->write.load();
      UnloadSound(record);
      record->state = 0;
    }
  }
}

TEST_F(SoundSystemTest, SettersClampToTheLengthAndKeepTheirValuesWhileIdle) {
  ObjectNode* idle = MakeSound("idle", 2);
  ASSERT_EQ(Run(idle, kSoundOpSetVolume, 100), 0);
  ASSERT_EQ(Run(idle, kSoundOpSetFadeTarget, 200), 0);
  EXPECT_EQ(Record(idle)->volume, 100);
  EXPECT_EQ(Record(idle)->fade_base, 100);
  EXPECT_EQ(Record(idle)->fade_target, 200);
  ASSERT_EQ(Run(idle, kSoundOpSetPan, 9), 0);  // loaded only
  EXPECT_EQ(Record(idle)->pan, 256);
  ObjectNode* node = Loaded("s");
  SoundRecord* record = Record(node);
  EXPECT_EQ(record->length_ms, 2000);
  ASSERT_EQ(Run(node, kSoundOpSetLoopEnd, 5000), 0);
  EXPECT_EQ(record->loop_end_ms, 2000);
  ASSERT_EQ(Run(node, kSoundOpSetStartPos, 2000), 0);
  EXPECT_EQ(record->start_ms, 0);
  ASSERT_EQ(Run(node, kSoundOpSetLoopStart, 1999), 0);
  EXPECT_EQ(record->loop_back_ms, 1999);
  ASSERT_EQ(Run(node, kSoundOpSetSpeed, 512), 0);
  EXPECT_EQ(record->sound_buffer->frequency, 12000u);
  ASSERT_EQ(Run(node, kSoundOpStop), 0);
  ASSERT_EQ(Run(node, kSoundOpPlay), 0);  // after a stop, play does nothing
  EXPECT_EQ(record->state, 0);
}

TEST_F(SoundSystemTest, RampsFollowTheirTimeline) {
  ObjectNode* node = Loaded("s");
  SoundRecord* record = Record(node);
  ASSERT_EQ(Run(node, kSoundOpSetVolume, 0), 0);
  ASSERT_EQ(Run(node, kSoundOpSetFadeTarget, 256), 0);
  ASSERT_EQ(Run(node, kSoundOpPlay, 1000), 0);
  EXPECT_EQ(record->fade_rate, 262);
  gSoundTestClock += 500;
  ASSERT_EQ(RunSoundTick(), 0);
  EXPECT_EQ(record->volume, 127);
  EXPECT_EQ(BufferVolume(node), VolumeToHundredths(127));
  // Paused for 5 s in the middle, the ramp ends 5 s later.
  ASSERT_EQ(Run(node, kSoundOpPause, 1), 0);
  gSoundTestClock += 5000;
  ASSERT_EQ(RunSoundTick(), 0);
  ASSERT_EQ(Run(node, kSoundOpPause, 0), 0);
  EXPECT_EQ(record->volume, 127);
  gSoundTestClock += 499;
  ASSERT_EQ(RunSoundTick(), 0);
  EXPECT_EQ(record->state, 2);
  gSoundTestClock += 2;
  ASSERT_EQ(RunSoundTick(), 0);
  EXPECT_EQ(record->volume, 256);
  EXPECT_EQ(record->state, 3);
  // A fade-out of 0 ms ends and unloads the sound at the next tick.
  ASSERT_EQ(Run(node, kSoundOpFadeOut, 0), 0);
  EXPECT_EQ(record->state, 4);
  gSoundTestClock += 1;
  ASSERT_EQ(RunSoundTick(), 0);
  EXPECT_EQ(record->state, 0);
  EXPECT_EQ(record->volume, 256);
  EXPECT_EQ(record->sound_buffer, nullptr);
}

TEST_F(SoundSystemTest, AReRampArrivesEvenWhenItsBaseRatePointsAway) {
  ObjectNode* node = Loaded("s");
  SoundRecord* record = Record(node);
  ASSERT_EQ(Run(node, kSoundOpSetVolume, 200), 0);
  ASSERT_EQ(Run(node, kSoundOpPlay, 1000), 0);  // from 0 up to 200
  gSoundTestClock += 100;
  ASSERT_EQ(RunSoundTick(), 0);
  ASSERT_EQ(record->state, 2);
  // New target 200 from base 200: the base rate is 0; the ramp goes on from where it stands.
  ASSERT_EQ(Run(node, kSoundOpSetFadeTarget, 200), 0);
  ASSERT_EQ(Run(node, kSoundOpPlay, 100), 0);
  EXPECT_GT(record->fade_rate, 0);
  gSoundTestClock += 101;
  ASSERT_EQ(RunSoundTick(), 0);
  EXPECT_EQ(record->volume, 200);
  EXPECT_EQ(record->state, 3);
}

TEST_F(SoundSystemTest, FolderVolumesMultiplyAndADisabledSoundFallsSilent) {
  ObjectNode* folder = CreateObjectNode(folder_, "bgm", true, 1);
  ASSERT_NE(CreateSoundRecord(folder), nullptr);
  ObjectNode* node = Loaded("s", folder);
  ASSERT_EQ(Run(node, kSoundOpSetVolume, 128), 0);
  ASSERT_EQ(Run(folder, kSoundOpSetVolume, 128), 0);
  EXPECT_EQ(GetEffectiveVolume(node), 64);
  EXPECT_EQ(BufferVolume(node), VolumeToHundredths(64));
  Record(node)->enabled = 0;
  ASSERT_EQ(Run(node, kSoundOpApplyVolume), 0);
  EXPECT_EQ(BufferVolume(node), -10000);
  Record(node)->enabled = 1;
  Record(folder)->enabled = 0;
  ASSERT_EQ(Run(folder, kSoundOpApplyVolume), 0);
  EXPECT_EQ(BufferVolume(node), -10000);
}

TEST_F(SoundSystemTest, PausesFollowTheChainAndTheFocus) {
  ObjectNode* folder = CreateObjectNode(folder_, "se", true, 1);
  ASSERT_NE(CreateSoundRecord(folder), nullptr);
  ObjectNode* node = Loaded("s", folder);
  ObjectNode* own = Loaded("own", folder);
  ASSERT_EQ(Run(node, kSoundOpPlay, 0), 0);
  ASSERT_EQ(Run(own, kSoundOpPlay, 0), 0);
  ASSERT_EQ(Run(own, kSoundOpPause, 1), 0);
  // A folder pause releases the buffers below it; the ticks skip them without an error.
  ASSERT_EQ(Run(folder, kSoundOpPause, 1), 0);
  EXPECT_EQ(Record(node)->sound_buffer, nullptr);
  ASSERT_EQ(RunSoundTick(), 0);
  // Resuming the sound alone does nothing while its folder is paused.
  ASSERT_EQ(Run(node, kSoundOpPause, 0), 0);
  EXPECT_EQ(Record(node)->sound_buffer, nullptr);
  // A play below a paused folder starts paused.
  ObjectNode* late = Loaded("late", folder);
  ASSERT_EQ(Run(late, kSoundOpPlay, 0), 0);
  EXPECT_EQ(Record(late)->sound_buffer, nullptr);
  EXPECT_NE(Record(late)->pause_time, 0u);
  ASSERT_EQ(Run(folder, kSoundOpPause, 0), 0);
  EXPECT_NE(Record(node)->sound_buffer, nullptr);
  EXPECT_NE(Record(late)->sound_buffer, nullptr);
  EXPECT_EQ(Record(own)->sound_buffer, nullptr);  // paused by the script, stays paused

  // The focus pause: rows of (run while inactive, engine paused, window active) -> paused.
  struct Row {
    SoundFocusInputs in;
    uint8_t paused;
  } rows[] = {
      {{0, 0, 0}, 1}, {{0, 0, 1}, 0}, {{0, 1, 1}, 1}, {{0, 0, 1}, 0},
      {{1, 0, 0}, 0}, {{1, 1, 0}, 1}, {{1, 0, 1}, 0},
  };
  static SoundFocusInputs current;
  gSoundSystem.focus = [] { return current; };
  for (const Row& row : rows) {
    current = row.in;
    ASSERT_EQ(RunSoundTick(), 0);
    EXPECT_EQ(gSoundSystem.paused_by_focus, row.paused);
    EXPECT_EQ(Record(node)->sound_buffer == nullptr, row.paused == 1);
    EXPECT_EQ(Record(own)->sound_buffer, nullptr);
  }
}

TEST_F(SoundSystemTest, AConvertedWaveResumesFromItsKeptPcm) {
  ObjectNode* node = Loaded("s");
  SoundRecord* record = Record(node);
  ASSERT_EQ(Run(node, kSoundOpPlay, 0), 0);
  // As a conversion leaves it: the image is the PCM itself, without headers.
  const uint8_t* pcm = record->data;
  auto* kept = static_cast<uint8_t*>(AllocZeroed(record->data_size));
  std::memcpy(kept, pcm, record->data_size);
  FreeMemory(record->file_image);
  record->file_image = kept;
  record->image_size = record->data_size;
  record->data = kept;
  record->form = 2;
  ASSERT_EQ(Run(node, kSoundOpPause, 1), 0);
  ASSERT_EQ(Run(node, kSoundOpPause, 0), 0);
  EXPECT_NE(record->sound_buffer, nullptr);
}

TEST_F(SoundSystemTest, AnErrorShowsOneBoxAndStopsTheProgram) {
  ObjectNode* node = Loaded("s");
  ASSERT_EQ(Run(node, kSoundOpPlay, 0), 0);
  gFakeSoundDevice.fail_position = true;
  const int code = RunSoundTick();
  EXPECT_EQ(code, -320);
  ShowSoundError(code);
  EXPECT_EQ(StopFlag.load(), 1);
  // While stopping, the walks quieten every sound and set it idle.
  gFakeSoundDevice.fail_position = false;
  ASSERT_EQ(RunSoundTick(), 0);
  EXPECT_EQ(Record(node)->state, 0);
  StopFlag = 0;
}

TEST_F(SoundSystemTest, PostingWhileTheThreadTicks) {
  gSoundSystem.now_ms = nullptr;  // the thread runs on the system clock
  ASSERT_EQ(StartSoundSystem(), 0);
  ObjectNode* root = gObjects.sounds.root.first_child->next_sibling;
  ASSERT_STREQ(root->name, "ROOT");
  ObjectNode* node = MakeSound("s", 2);
  for (int i = 0; i < 200; ++i) {
    const int32_t index = PostSoundCommand(node, kSoundOpSetVolume, "", i);
    if (i % 50 == 0) WaitSoundCommandDone(index);
  }
  WaitSoundCommandDone(PostSoundCommand(node, kSoundOpOpen, "a.wav", 0));
  WaitSoundCommandDone(PostSoundCommand(node, kSoundOpPlay, "", 0));
  {
    std::lock_guard<std::mutex> guard(EngineLock);
    EXPECT_GE(Record(node)->state, 2);
    EXPECT_EQ(Record(node)->fade_target, 199);
    EXPECT_GE(Record(root)->state, 2);
  }
  // The silent sound reaches its volume 2 after its ramp of 0 ms, on a later tick.
  EXPECT_TRUE(SoundStateReached([&] {
    return Record(root)->volume == 2 && Record(root)->state == 3;
  })) << "volume "
      << Record(root)->volume << ", state " << int{Record(root)->state};
  StopFlag = 1;
  WaitSoundIdle(Record(node));
  ReleaseDirectSound();
  EXPECT_EQ(gStartup.sound_thread_ended, 1);
  EXPECT_EQ(Record(node)->sound_buffer, nullptr);
  StopFlag = 0;
  gStartup.sound_thread_ended = 255;
}

TEST_F(SoundSystemTest, AnErrorOnTheThreadShowsOneBoxThenTheThreadEnds) {
  HeadlessLogCapture log;
  gSoundSystem.now_ms = nullptr;
  AddFile("bad.ogg", std::vector<uint8_t>(300, 'x'));
  ASSERT_EQ(StartSoundSystem(), 0);
  ObjectNode* node = MakeSound("bad", 1);
  const int32_t open = PostSoundCommand(node, kSoundOpOpen, "bad.ogg", 0);
  const int32_t after = PostSoundCommand(node, kSoundOpSetVolume, "", 9);
  WaitSoundCommandDone(open);  // ends with the thread, though the entry never finishes
  ReleaseDirectSound();
  EXPECT_EQ(StopFlag.load(), 1);
  EXPECT_EQ(gStartup.sound_thread_ended, 1);
  EXPECT_EQ(gSoundSystem.ring->done[after], 0u);
  const std::string text = log.Read();
  EXPECT_NE(text.find("msgbox\tcaption=DEBUG Message\ttext=エラー番号：1030\\n\\noggファイル"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("msgbox", text.find("msgbox") + 1), std::string::npos);  // one box
  StopFlag = 0;
  gStartup.sound_thread_ended = 255;
}

}  // namespace
}  // namespace qv
