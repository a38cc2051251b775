// The start-up order and its fall-backs, walked natively through the shell's headless twin.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/frame.h"
#include "foundation/display_state.h"
#include "foundation/file_io.h"
#include "foundation/pack_format.h"
#include "foundation/startup.h"
#include "foundation/startup_timeline.h"
#include "tests/unit/shell_fixture.h"
#include "text/fonts.h"
#include "tools/pack_builder.h"

namespace qv {
namespace {

constexpr const char* kIdleScript = "label SYSTEM_START\nwait(frames = 1)\njump SYSTEM_START\n";

using Calls = std::vector<std::string>;

class StartupSequence : public ShellFixture {
 protected:
  // A settings file whose drawing word selects the GPU mode.
  void SelectGpuDrawing() { folder_.Write("qvcfg.dat", std::vector<uint8_t>(kSettingsWords * 4)); }
};

TEST_F(StartupSequence, BringsEverySubsystemUpInItsOrder) {
  WriteGame("width = 160\nheight = 120\n", kIdleScript);
  ASSERT_EQ(InitApplication(), 0);
  EXPECT_EQ(TakeCalls(), (Calls{"QuerySystemCaps", "LoadQvSnp", "TakeInstanceMutex",
                                "ReleaseInstanceMutex", "RunScriptCompiler", "ProbeWritable",
                                "CheckRequiredResource", "InitCommonControlsLibrary",
                                "CreateMainWindow", "SettleCursorAndInput", "InitTimerResolution",
                                "InitDirectSound", "LoadOptionalLibraries", "StartEngineThread"}));
  // What the order built on the way: the window and its frame, the world, the scripts.
  ASSERT_NE(gWindowRecords[0], nullptr);
  EXPECT_EQ(gWindowRecords[0]->width, 160);
  EXPECT_EQ(WindowExists[0], 1);
  EXPECT_EQ(gFrame.width, 160);
  EXPECT_EQ(gFrame.height, 120);
  EXPECT_NE(gWindowRecords[0]->layer_root, nullptr);
  EXPECT_NE(gObjects.tasks.root.first_child, nullptr);
  // No sound device: the game goes on without sound.
  EXPECT_EQ(gEngineConfig.sound_switch, 0);
  EXPECT_EQ(StopFlag.load(), 0);
  EXPECT_EQ(log_.Read(), "");

  ShutdownEngine();
  EXPECT_EQ(TakeCalls(), (Calls{"StopWindowThread", "RestoreCursor", "EndTimerResolution",
                                "FreeQvSnp", "FreeOptionalLibraries"}));
}

// A screen saver covers the screen whatever size the game asks for: the picture, the client, the
// frame and the size the arguments are checked against all take the screen's.
TEST_F(StartupSequence, AScreenSaverStartsAtTheScreensSize) {
  WriteGame("width = 160\nheight = 120\n", kIdleScript);
  gStartup.screen_saver_mode = 1;
  ASSERT_EQ(InitApplication(), 0);
  const Size32 screen{gSystemCaps.screen_width, gSystemCaps.screen_height};
  ASSERT_GT(screen.width, 160);
  const MainWindowSize size = CurrentMainWindowSize();
  EXPECT_EQ(size.image, screen);
  EXPECT_EQ(size.client, screen);
  EXPECT_EQ(size.frame, screen);
  EXPECT_EQ((Size32{gEngineConfig.client_width, gEngineConfig.client_height}), screen);
  ShutdownEngine();
}

TEST_F(StartupSequence, SoundThatIsRequiredEndsStartUpWhenItFails) {
  struct Case {
    const char* project;
    int device;  // what the sound device's set-up answers
    int result;
    uint8_t switch_after;
  } cases[] = {
      {"sound = 2\n", -1, -1, 0},  // required and missing: start-up ends
      {"sound = 2\n", 0, 0, 1},
      {"sound = 1\n", -1, 0, 0},  // wanted and missing: the game runs silent
      {"sound = 1\n", 0, 0, 1},
      {"sound = 0\n", 0, 0, 0},  // switched off: the device is not asked for
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    WriteGame(c.project, kIdleScript);
    gNullShell.answers["InitDirectSound"] = c.device;
    EXPECT_EQ(InitApplication(), c.result) << c.project << c.device;
    EXPECT_EQ(gEngineConfig.sound_switch, c.switch_after) << c.project << c.device;
    const Calls calls = TakeCalls();
    const bool asked = std::find(calls.begin(), calls.end(), "InitDirectSound") != calls.end();
    EXPECT_EQ(asked, std::string(c.project) != "sound = 0\n");
    // A start that ended went no further than the sound device.
    EXPECT_EQ(calls.back() == "InitDirectSound", c.result != 0) << c.project << c.device;
  }
}

TEST_F(StartupSequence, Direct3DThatCannotStartLeavesTheGameDrawingOnTheProcessor) {
  SelectGpuDrawing();
  WriteGame("", kIdleScript);
  ASSERT_EQ(InitApplication(), 0);
  EXPECT_EQ(TakeCalls().back(), "InitDirect3D");
  EXPECT_EQ(gSettings.gpu_mode_selected, 0);
  EXPECT_EQ(gSettings.gpu_layer_drawing, 0);
  EXPECT_EQ(gSettings.smooth_scaling, 1);
  EXPECT_EQ(gSettings.screen_filter, 0);
  EXPECT_EQ(StopFlag.load(), 0);
  EXPECT_NE(
      log_.Read().find("msgbox\tcaption=\ttext=GPU描画が出来ませんでした。CPU描画に移行します。"),
      std::string::npos);
}

TEST_F(StartupSequence, Direct3DThatFailsOtherwiseEndsTheRunSilently) {
  SelectGpuDrawing();
  WriteGame("", kIdleScript);
  gNullShell.answers["InitDirect3D"] = -1;
  EXPECT_EQ(InitApplication(), -1);
  EXPECT_EQ(gSettings.gpu_mode_selected, 0);
  EXPECT_EQ(StopFlag.load(), 1);
  EXPECT_EQ(log_.Read(), "");
}

TEST_F(StartupSequence, ScriptDataThatCannotLoadRequestsTheQuit) {
  WriteGame("", kIdleScript);
  std::remove((folder_.path() + "/qvbin/qvl.qbn").c_str());  // no label table
  EXPECT_EQ(InitApplication(), 1);
  const Calls calls = TakeCalls();
  EXPECT_EQ(calls.back(), "PostCloseToMainWindow");
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "StartEngineThread"), 0);
  EXPECT_EQ(StopFlag.load(), 1);
  EXPECT_EQ(gLoop.quit_requested, 1);
  EXPECT_EQ(gWindowRecords[0]->close_mode, kCloseEnds);
  EXPECT_EQ(gStartup.loop_running, 0);
}

// The configuration and the script data are read ahead beside the steps before theirs, yet a file
// that cannot be read is reported where its step stands, once, with its dialog; a start that
// ended earlier (the window refused) reports nothing of the script data.
TEST_F(StartupSequence, DataThatCannotBeReadIsReportedWhereItsStepStands) {
  struct Case {
    const char* file;
    bool in_damaged_pack;  // else missing
    int window;            // what the main window's creation answers
    int result;
    const char* error;  // the one error record expected, or "" for none
  } cases[] = {
      {"qvc.qbn", false, 0, 1, "error\tnumber=104060\tfatal=1\tdialog=1\t"},
      {"qvc.qbn", true, 0, 1, "error\tnumber=104100\tfatal=1\tdialog=1\t"},
      {"qvc.qbn", false, -1, -1, ""},
      {"qvc.qbn", true, -1, -1, ""},
      {"qvcfg.qbn", false, 0, -1, "error\tnumber=104060\tfatal=1\tdialog=1\t"},
      {"qvcfg.qbn", true, 0, -1, "error\tnumber=104100\tfatal=1\tdialog=1\t"},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    WriteGame("", kIdleScript);
    const std::string path = folder_.path() + "/qvbin/" + c.file;
    if (c.in_damaged_pack) {
      // Stored in a pack with two blocks damaged, more than its trailer mends.
      PackInput input{std::string("qvbin\\") + c.file, {}, kStored};
      ASSERT_EQ(ReadWholeFile(path, &input.data), 0);
      input.data.resize(std::max<size_t>(input.data.size(), 2200));  // damage beyond the 1st block
      std::vector<uint8_t> pack;
      std::string error;
      ASSERT_TRUE(BuildPack({input}, &pack, &error)) << error;
      const size_t data = kPackHeaderBytes + (pack[12] | (pack[13] << 8));
      for (size_t at : {10, 2100}) pack[data + at] ^= 0x5A;
      folder_.Write("data.qpf", pack);
    }
    std::remove(path.c_str());
    gNullShell.answers["CreateMainWindow"] = c.window;
    EXPECT_EQ(InitApplication(), c.result) << c.file;
    const std::string log = log_.Read();
    size_t errors = 0;
    for (size_t at = log.find("error\t"); at != std::string::npos; at = log.find("error\t", at + 1))
      ++errors;
    EXPECT_EQ(errors, *c.error ? 1u : 0u) << c.file << log;
    if (*c.error) EXPECT_NE(log.find(c.error), std::string::npos) << c.file << log;
    std::remove(log_.path().c_str());
  }
}

TEST_F(StartupSequence, EachRefusalEndsStartUpWhereItIsFound) {
  struct Case {
    const char* verb;
    int answer;
    const char* last_call;
    const char* message;  // the box shown, or "" for none
  } cases[] = {
      // Another program runs on the same data: its window is raised and this one ends.
      {"TakeInstanceMutex", 0, "ReleaseInstanceMutexes", ""},
      {"LoadQvSnp", -1, "LoadQvSnp", ""},
      {"RunScriptCompiler", 1, "RunScriptCompiler", ""},
      {"CheckRequiredResource", -1, "CheckRequiredResource", "text=IDR miss."},
      {"CheckRequiredResource", 5, "CheckRequiredResource", "text=IDR miss."},
      {"CreateMainWindow", -1, "CreateMainWindow", "text=ウィンドウが生成できませんでした。"},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    WriteGame("", kIdleScript);
    gNullShell.answers[c.verb] = c.answer;
    EXPECT_EQ(InitApplication(), -1) << c.verb << c.answer;
    const Calls calls = TakeCalls();
    EXPECT_EQ(calls.back(), c.last_call) << c.verb << c.answer;
    const std::string log = log_.Read();
    if (*c.message) {
      EXPECT_NE(log.find(c.message), std::string::npos) << c.verb << c.answer << log;
    } else {
      EXPECT_EQ(log.find("msgbox"), std::string::npos) << c.verb << c.answer << log;
    }
    std::remove(log_.path().c_str());
  }
}

TEST_F(StartupSequence, CommandLineSwitchesEndStartUpBeforeAnyData) {
  gCommandArgs.args[1] = "/QVCFG";
  EXPECT_EQ(InitApplication(), -1);
  EXPECT_EQ(TakeCalls(), (Calls{"QuerySystemCaps", "StartSettingsTool"}));

  gCommandArgs.args[1] = "/info";
  EXPECT_EQ(InitApplication(), -1);
  EXPECT_EQ(TakeCalls(), (Calls{"QuerySystemCaps"}));
  EXPECT_NE(log_.Read().find("error\tnumber=100000\tfatal=1"), std::string::npos);
}

// The timeline's records as (step, ms) pairs, each checked for the record format on the way.
std::vector<std::pair<std::string, double>> TimelineRecords(const std::string& log) {
  std::vector<std::pair<std::string, double>> records;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("timeline\t", 0) != 0) continue;
    const size_t step = line.find("\tstep="), ms = line.find("\tms=");
    EXPECT_TRUE(step == 8 && ms != std::string::npos && ms > step) << line;
    if (step != 8 || ms == std::string::npos) continue;
    records.emplace_back(line.substr(step + 6, ms - step - 6), std::atof(line.c_str() + ms + 4));
  }
  return records;
}

TEST_F(StartupSequence, TimelineRecordsEachStepUpToTheFirstFrameWhenAskedFor) {
  WriteGame("width = 160\nheight = 120\n", kIdleScript);
  SetTimelineEnabledForTest(true);
  ASSERT_EQ(InitApplication(), 0);
  // Kept back until the first frame, so that writing them does not slow the steps they time.
  EXPECT_EQ(log_.Read().find("timeline"), std::string::npos);
  ASSERT_EQ(RunFrame(), 0);
  ASSERT_EQ(RunFrame(), 0);  // later frames add nothing
  SetTimelineEnabledForTest(false);
  const auto records = TimelineRecords(log_.Read());
  Calls steps;
  for (const auto& [step, ms] : records) steps.push_back(step);
  // ReadAhead is marked by the read-ahead's own thread, in time order with the steps.
  for (const char* step : {"LoadSettingsFile", "BuildPackIndex", "RunScriptCompiler", "InitEngine",
                           "ReadAhead", "OpenMainWindow", "LoadScriptData", "StartWorkerThreads"})
    EXPECT_EQ(std::count(steps.begin(), steps.end(), step), 1) << step;
  ASSERT_GE(steps.size(), 3u);
  EXPECT_EQ(steps.front(), "LoadSettingsFile");
  EXPECT_EQ(steps[steps.size() - 2], kFirstSchedulerPassStep);
  EXPECT_EQ(steps.back(), kFirstFrameStep);
  for (size_t i = 1; i < records.size(); ++i)
    EXPECT_LE(records[i - 1].second, records[i].second) << records[i].first;
}

TEST_F(StartupSequence, TimelineOfAStartThatEndsEarlyIsWrittenAtShutdownAndOnlyWhenAskedFor) {
  WriteGame("", kIdleScript);
  gNullShell.answers["LoadQvSnp"] = -1;
  SetTimelineEnabledForTest(true);
  EXPECT_EQ(InitApplication(), -1);
  ShutdownEngine();
  SetTimelineEnabledForTest(false);
  const auto records = TimelineRecords(log_.Read());
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.back().first, "LoadQvSnp");  // the pack index refused to go on after it

  std::remove(log_.path().c_str());
  EXPECT_EQ(InitApplication(), -1);
  ShutdownEngine();
  EXPECT_EQ(log_.Read().find("timeline"), std::string::npos);
}

TEST_F(StartupSequence, FontsAreListedAtStartAndTheirGlyphBitmapsFreedAtShutdown) {
  WriteGame("", kIdleScript);
  ASSERT_EQ(InitApplication(), 0);
  EXPECT_GT(GetFontCount(), 0);
  EXPECT_STREQ(GetCurrentFontName(), "ＭＳ ゴシック");
  int32_t width = 0, height = 0;
  MeasureText("あ", 20, 20, 0, 1, &width, &height);
  EXPECT_EQ(width, 20);
  EXPECT_NE(FontSlotAt(0).glyph.bits, nullptr);
  ShutdownEngine();
  EXPECT_EQ(FontSlotAt(0).glyph.bits, nullptr);
}

}  // namespace
}  // namespace qv
