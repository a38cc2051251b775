// The sound commands as scripts use them, with the sound thread running on the fake device.
#include "commands/sound_commands.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/engine_config.h"
#include "foundation/error_numbers.h"
#include "foundation/file_cache.h"
#include "foundation/file_locator.h"
#include "media/sound_device_fake.h"
#include "media/sound_mixer.h"
#include "media/sound_system.h"
#include "tests/unit/error_capture.h"
#include "tests/unit/script_engine_fixture.h"
#include "tools/sound_samples.h"

namespace qv {
namespace {

// Runs short scripts through the compiled engine while the real sound thread ticks against a fake
// device, then checks the script variables, the sound tree, the error report and the device's
// buffers. Each test hands its script lines to Run, which starts the sound system, loads the
// script and runs one pass. Script and thread share the sound tree, so the helpers that read it
// take the EngineLock.
class SoundCommandsTest : public ScriptEngineFixture {
 protected:
  void SetUp() override {
    ScriptEngineFixture::SetUp();
    ResetFakeSoundDevice();
    OpenFakeSoundDevice();
    gEngineConfig.sound_switch = 1;
    // 32000 bytes at 8000 samples of 2 bytes a second last 2 s, the 2000 ms that a length query
    // must give.
    folder_.Write("a.wav", MakeWave(CountingPcm(32000), 1, 8000, 16));
    folder_.Write("b.ogg", EncodeOgg(8000, 1, 8000, 440));
  }
  void TearDown() override {
    ScriptEngineFixture::TearDown();
    ResetFakeSoundDevice();
  }
  // Runs the lines as the first frame's script, the sound thread running.
  void Run(const std::string& lines) {
    // The sound switch and cached files must be set before this call. The three lines put before
    // the test's own make its first line number 4. The globals r and f take variables 1000 and
    // 1001, so a test's own globals count from 1002.
    ASSERT_EQ(StartSoundSystem(), 0);
    ScriptSources sources;
    sources.scripts = {
        {"main.txt", "label SYSTEM_START\nglobal int r = -7\nglobal string f = \"x\"\n" + lines +
                         "\nlabel HALT\nwait(frames = 1)\njump HALT\n"}};
    ASSERT_EQ(CompileAndLoad(sources), 0) << gErrorReport.last_text;
    RunPass();
  }
  static ObjectNode* Node(const std::string& path, FindMode mode = FindMode::kObject) {
    std::lock_guard<std::mutex> guard(EngineLock);
    return FindObjectByPath(&gObjects.sounds.root, path, mode);
  }
  // Takes the EngineLock itself, a plain mutex, so a caller must not already hold it.
  static int8_t State(ObjectNode* node) {
    std::lock_guard<std::mutex> guard(EngineLock);
    return SoundRecordOf(node)->state;
  }
};

TEST_F(SoundCommandsTest, SetPlaysAndInfoAnswersTheFirstOrTheLastQuery) {
  Run("sound(name = \"bgm\", file = \"a.wav\", volume = 128, play = 1, time = 0, repeat = 2, "
      "pan = 384, start = 500)\n"
      "sound_info(name = \"bgm\", volume = 1, sounding = 1, out = r)\n"  // ids 1-7: the first
      "global int last = 0\n"
      "sound_info(name = \"bgm\", length = 1, kind = 1, out = last)\n"  // 8-22: the last
      "global int none = 5\n"
      "sound_info(name = \"nothing\", volume = 1, out = none)\n");
  EXPECT_EQ(gErrorReport.last_text, "");
  ObjectNode* node = Node("S0/bgm");
  ASSERT_NE(node, nullptr);
  EXPECT_GE(State(node), 2);  // the command returned after the play started
  {
    std::lock_guard<std::mutex> guard(EngineLock);
    SoundRecord* record = SoundRecordOf(node);
    // The target is checked because the current volume may still be on its way there on a later
    // tick.
    EXPECT_EQ(record->fade_target, 128);
    EXPECT_EQ(record->pass_limit, 2);
    EXPECT_EQ(record->pan, 384);
    // 384 lies halfway between the centre 256 and the right end 512, which the device law turns
    // into 1204 hundredths of a decibel.
    EXPECT_EQ(record->sound_buffer->pan, 1204);
  }
  EXPECT_EQ(VarGetIntElement(1000, 0), 1);  // sounding
  EXPECT_EQ(VarGetIntElement(1002, 0), 2000);
  // The variable began at 5, so the 0 was written by the query: an unknown sound answers 0 and
  // raises no error.
  EXPECT_EQ(VarGetIntElement(1003, 0), 0);
}

TEST_F(SoundCommandsTest, ChangingTheFileStopsTheSoundFirstAndAMissingFileLeavesItSilent) {
  Run("sound(name = \"bgm\", file = \"a.wav\", play = 1)\n"
      "sound(name = \"bgm\", file = \"b.ogg\", play = 1)\n"
      "sound_info(name = \"bgm\", kind = 1, out = r)\n"
      "sound(name = \"bgm\", file = \"missing.wav\")\n"
      "global int sounding = 1\n"
      "sound_info(name = \"bgm\", sounding = 1, out = sounding)\n");
  // Kind 1 is Ogg, so the second file replaced the playing WAVE.
  EXPECT_EQ(VarGetIntElement(1000, 0), 1);
  EXPECT_EQ(VarGetIntElement(1002, 0), 0);
  EXPECT_EQ(gFakeSoundDevice.buffers.size(), 1u);  // only "ROOT" still has a buffer
}

TEST_F(SoundCommandsTest, DeleteRemovesAFolderDepthFirstAfterEachStop) {
  Run("sound(name = \"fx/\", volume = 200)\n"
      "sound(name = \"fx/a\", file = \"a.wav\", play = 1)\n"
      "sound(name = \"fx/inner/\", enabled = 0)\n"
      "sound(name = \"fx/inner/b\", file = \"b.ogg\", play = 1)\n"
      "sound_delete(name = \"fx/\")\n");
  EXPECT_EQ(gErrorReport.last_text, "");
  EXPECT_EQ(Node("S0/fx", FindMode::kFolder), nullptr);
  EXPECT_EQ(gFakeSoundDevice.buffers.size(), 1u);
}

TEST_F(SoundCommandsTest, RefusalsAndTheSilentMachine) {
  Run("sound(name = \"fx/\", file = \"a.wav\")\n");
  EXPECT_EQ(StopFlag.load(), 1);  // a folder takes no file: fatal
  EXPECT_EQ(gErrorReport.last_number, kErrFileForSoundFolder);
  EXPECT_EQ(gErrorReport.last_text.rfind(
                "[対象ファイル]\nmain.txt\n\n[場所]\n4 行目\n\n[内容]\n\nsound: ", 0),
            0u);
  EXPECT_EQ(Node("S0/fx", FindMode::kFolder), nullptr);
  // The fatal stop and its error text would carry over, so each further case starts from a fresh
  // engine.
  TearDown();
  SetUp();
  // A file found under a sound's name whose type is another's (a cache or pack entry keeps the
  // type it was given): fatal.
  gFileCache.groups[0].push_back({"voice.wav", kTypePng, {1, 2, 3}});
  Run("sound(name = \"bgm\", file = \"voice\")\n");
  EXPECT_EQ(StopFlag.load(), 1);
  EXPECT_EQ(gErrorReport.last_number, kErrUnknownFileType);
  EXPECT_NE(gErrorReport.last_text.find("[voice.wav]"), std::string::npos);
  ObjectNode* node = Node("S0/bgm");
  ASSERT_NE(node, nullptr);
  {
    std::lock_guard<std::mutex> guard(EngineLock);
    EXPECT_EQ(SoundRecordOf(node)->kind, 0);  // nothing was opened
  }
  TearDown();
  SetUp();
  // Must follow SetUp, which turns the switch on again.
  gEngineConfig.sound_switch = 0;
  Run("sound(name = \"bgm\", file = \"a.wav\", play = 1)\n"
      "sound_info(name = \"bgm\", has_file = 1, out = r)\n");
  EXPECT_EQ(Node("S0/bgm"), nullptr);
  // r started at -7, so the query still answers with sound switched off.
  EXPECT_EQ(VarGetIntElement(1000, 0), 0);
}

}  // namespace
}  // namespace qv
