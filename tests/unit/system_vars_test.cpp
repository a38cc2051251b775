#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "app/engine_reset.h"
#include "foundation/engine_config.h"
#include "foundation/engine_state.h"
#include "foundation/error_report.h"
#include "foundation/main_loop.h"
#include "foundation/platform.h"
#include "foundation/settings.h"
#include "foundation/startup.h"
#include "foundation/system_objects.h"
#include "script/scheduler.h"
#include "script/script_loader.h"
#include "script/script_task.h"
#include "script/system_vars.h"
#include "script/variables.h"

namespace qv {
namespace {

class SystemVarsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineState();
    gErrorReport.position_source = nullptr;
    RegisterSysVarGetters();
  }
  void TearDown() override { ResetEngineState(); }
  static std::string Text(uint32_t number, int64_t index) {
    char buffer[kSysVarStringBytes] = "stale";
    EXPECT_EQ(SysVarGetString(number, index, buffer, sizeof buffer), 0);
    return buffer;
  }
};

TEST_F(SystemVarsTest, DateFieldsReadNowAndAtStartUp) {
  gHeadlessPlatform.local_time = {2024, 2, 29, 4, 23, 59, 58, 999};
  StartSystemClocks();
  gHeadlessPlatform.local_time = {2025, 12, 31, 3, 1, 2, 3, 4};
  const int64_t now[] = {2025, 12, 31, 3, 1, 2, 3, 4};
  const int64_t start[] = {2024, 2, 29, 4, 23, 59, 58, 999};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(SysVarGetInt(0, i), now[i]) << i;
    EXPECT_EQ(SysVarGetInt(0, 8 + i), start[i]) << i;
  }
  for (int64_t i : {int64_t{-1}, int64_t{16}, INT64_MAX, INT64_MIN})
    EXPECT_EQ(SysVarGetInt(0, i), 0);
}

TEST_F(SystemVarsTest, GameTimersCountFromTheirBasesAndStandWhileStopped) {
  gHeadlessPlatform.time_fixed = true;
  gHeadlessPlatform.time_ms = 0xFFFFFF00u;  // the 32-bit clock wraps while the timers run
  StartSystemClocks();
  gHeadlessPlatform.time_ms = 0x100;
  EXPECT_EQ(SysVarGetInt(1, 0), 0x100);
  for (int t = 1; t <= 4; ++t) EXPECT_EQ(SysVarGetInt(1, t), 0x200) << t;
  EXPECT_EQ(SysVarGetInt(111, 0), 0x200);
  EXPECT_EQ(SysVarGetInt(1, 5), 0);
  EXPECT_EQ(SysVarGetInt(1, -1), 0);

  // Timer 1 stopped: it reads the same value frame after frame.
  gScheduler.timer_running[1] = 0;
  gSysVarClocks.timer_stop_time[1] = 0x180;
  for (uint32_t later : {0x200u, 0x5000u}) {
    gHeadlessPlatform.time_ms = later;
    EXPECT_EQ(SysVarGetInt(1, 2), 0x280);
    EXPECT_EQ(ReadGameTimer(1), 0x280);
  }
  EXPECT_EQ(SysVarGetInt(1, 1), 0x5100);
}

TEST_F(SystemVarsTest, EngineAndSystemStateReadThroughTheirNumbers) {
  gStartup.os_version_code = 60;
  gStartup.working_folder_read_only = 1;
  gEngineConfig.sound_switch = 2;
  gEngineConfig.debug_mode = 1;
  gHeadlessPlatform.memory = {uint64_t{3} << 32, uint64_t{5} << 30, 42};
  gCommandArgs.count = 2;
  gLoop.frame_call_count = 1234;
  gLoop.scheduler_pass_count = 1240;
  gSettings.save_location = 3;
  gSettings.script_switch = 1;
  gSystemCaps = {1, 1, 4, 1, 1920, 1080, 32};
  gScripts.header.script_count = 17;
  struct Case {
    uint32_t number;
    int64_t value;
  };
  const Case cases[] = {
      {2, 60},
      {4, 1},
      {5, int64_t{3} << 32},
      {6, 42},
      {7, int64_t{5} << 30},
      {9, 1},
      {11, 1},
      {13, 2},
      {49, 999},
      {108, 481},
      {109, 1234},
      {110, 1240},
      {112, 3},
      {114, 32},
      {115, 1920},
      {116, 1080},
      {121, 1},
      {124, 17},
      {143, 0},
      // Values of parts still to come read their defaults.
      {3, 0},
      {15, 0},
      {113, 0},
      {117, 0},
      {132, 0},
      {133, 0},
      {142, 0},
      {145, 0},
      {146, 0},
      // Numbers without an integer meaning.
      {8, 0},
      {10, 0},
      {548, 0},
      {999, 0},
      {1000, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(SysVarGetInt(c.number, 0), c.value) << c.number;
  gEngineConfig.sound_switch = 0;
  EXPECT_EQ(SysVarGetInt(4, 0), 0);
  EXPECT_EQ(SysVarGetFloat(10, 0), 3.141592653589793);
  // A number read with the getter of another kind reads the default.
  EXPECT_EQ(SysVarGetFloat(2, 0), 0.0);
  EXPECT_EQ(Text(2, 0), "");
  EXPECT_EQ(SysVarGetInt(103, 0), 0);
  for (uint32_t number : {548u, 999u, 1000u, 5000u}) EXPECT_EQ(Text(number, 0), "") << number;
}

TEST_F(SystemVarsTest, KeyCodesComeFromTheKeyTableAndTheJoystickLayout) {
  for (int k = 0; k < 129; ++k) gScripts.defs.key_table[k] = static_cast<uint8_t>(k + 1);
  gScripts.defs.key_table[129] = 200;  // past the named keys
  EXPECT_EQ(SysVarGetInt(415, 0), 1);
  EXPECT_EQ(SysVarGetInt(542, 0), 128);
  struct Case {
    uint32_t number;
    int64_t index, code;
  };
  const Case cases[] = {
      {543, 0, 384},
      {546, 0, 387},
      {543, 2, 456},
      {546, 1, 423},
      {547, 0, 388},
      {547, 31, 419},
      {547, 32, 424},
      {547, 70, 466},
      // -1 div 32 is 0 and -1 mod 32 is -1, both toward zero.
      {547, -1, 387},
      {547, -33, 351},
  };
  for (const Case& c : cases) EXPECT_EQ(SysVarGetInt(c.number, c.index), c.code) << c.number;
  // Indices straight from an expression: the arithmetic wraps instead of overflowing.
  for (uint32_t number : {543u, 546u, 547u, 276u, 280u, 410u, 414u})
    for (int64_t i : {INT64_MAX, INT64_MIN}) SysVarGetInt(number, i);
  // The key counters are the input layer's: until it runs every key is up and never pressed.
  for (uint32_t number : {144u, 147u, 275u, 276u, 280u, 281u, 409u, 410u, 414u})
    EXPECT_EQ(SysVarGetInt(number, 1), 0) << number;
}

TEST_F(SystemVarsTest, TextsOfTheProgramAndItsFolders) {
  gCommandArgs.args[0] = "c:\\game\\qvengine.exe";
  gCommandArgs.args[8] = "/last";
  gPaths.data_folder = "c:\\game\\";
  gPaths.working_folder = "c:\\work\\";
  gPaths.appdata_folder = "c:\\users\\a\\appdata";
  gPaths.documents_folder = "c:\\users\\a\\文書";
  gSettings.save_folder = "save\\";
  gObjects.layers.current_folder = "W0/bg";
  gObjects.sounds.current_folder = "S0";
  gObjects.tasks.current_folder = "SYSTEM";
  gObjects.menus.current_folder = "M0/file";
  struct Case {
    uint32_t number;
    int64_t index;
    const char* text;
  };
  const Case cases[] = {
      {12, 0, "c:\\game\\qvengine.exe"},
      {12, 8, "/last"},
      {12, 1, ""},
      {12, 9, ""},
      {12, -1, ""},
      {103, 0, "c:\\game\\"},
      {104, 0, "c:\\work\\"},
      {105, 0, "save\\"},
      {106, 0, "c:\\users\\a\\appdata"},
      {107, 0, "c:\\users\\a\\文書"},
      {128, 0, "W0/bg"},
      {129, 0, "S0"},
      {130, 0, "SYSTEM"},
      {131, 0, "M0/file"},
      {127, 65, "A"},
      {122, 0, ""},
      {123, 0, ""},
      {125, 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(c.number, c.index), c.text) << c.number;
  EXPECT_EQ(StopFlag, 0);

  // A long folder is cut to the buffer, never split inside a double-byte character.
  gPaths.documents_folder = "ab文書";
  char small[5];
  SysVarGetString(107, 0, small, sizeof small);
  EXPECT_STREQ(small, "ab文");
}

TEST_F(SystemVarsTest, ADroppedFileThatIsNotThereIsAnError) {
  // Until the window procedure keeps dropped files there are none, so every name is missing.
  EXPECT_EQ(SysVarGetInt(15, 0), 0);
  EXPECT_EQ(Text(14, 0), "");
  EXPECT_EQ(gErrorReport.last_number, 107010u);
  EXPECT_EQ(StopFlag, 1);
}

TEST_F(SystemVarsTest, TheRunningTaskGivesItsLoopsParametersAndName) {
  ScriptTask task = {};
  LoopFrame outer = {}, inner = {};
  outer.counter = 3;
  inner.counter = 7;
  ObjectNode node = {};
  char name[] = "SYSTEM";
  node.name = name;
  node.name_length = 6;
  EXPECT_EQ(SysVarGetInt(48, 0), 0);  // no task running
  EXPECT_EQ(Text(125, 0), "");
  CurrentTask.task = &task;
  CurrentTask.node = &node;
  EXPECT_EQ(SysVarGetInt(48, 0), 0);  // outside loops
  task.loop_frames[0] = &outer;
  task.loop_frames[1] = &inner;
  task.loop_depth = 1;
  EXPECT_EQ(SysVarGetInt(48, 0), 3);
  task.loop_depth = 2;
  EXPECT_EQ(SysVarGetInt(48, 0), 7);
  EXPECT_EQ(Text(125, 0), "SYSTEM");

  char text[] = "param";
  task.int_params[16] = -5;
  task.double_params[1] = 2.5;
  task.string_params[3] = text;
  EXPECT_EQ(SysVarGetInt(67, 16), -5);
  EXPECT_EQ(SysVarGetFloat(68, 1), 2.5);
  EXPECT_EQ(Text(69, 3), "param");
  EXPECT_EQ(Text(69, 4), "");  // never set
  // Indices beyond the sixteen parameters read the default, not the task's other fields.
  for (int64_t i : {int64_t{-1}, int64_t{17}, int64_t{1} << 40}) {
    EXPECT_EQ(SysVarGetInt(67, i), 0);
    EXPECT_EQ(SysVarGetFloat(68, i), 0.0);
    EXPECT_EQ(Text(69, i), "");
  }
  CurrentTask = CurrentTaskState();
}

TEST_F(SystemVarsTest, OwnersRegisterGettersOverTheDefaultsUntilTheTablesAreRebuilt) {
  // The message text's numbers read empty until their owner registers them.
  EXPECT_EQ(Text(122, 0), "");
  RegisterSysVarGetterRange(122, 123, [](uint32_t n, int64_t, char* buffer, size_t capacity) {
    std::snprintf(buffer, capacity, "block %u", n);
  });
  EXPECT_EQ(Text(122, 0), "block 122");
  EXPECT_EQ(Text(123, 0), "block 123");
  EXPECT_EQ(SysVarGetInt(122, 0), 0);  // only the string table holds them

  RegisterSysVarGetter(600, [](uint32_t n, int64_t i) { return int64_t{n} * 10 + i; });
  EXPECT_EQ(SysVarGetInt(600, 4), 6004);
  EXPECT_EQ(SysVarGetInt(601, 4), 0);
  // Registering over the script machine's own getter replaces it; a null getter puts the default
  // back.
  RegisterSysVarGetter(10, [](uint32_t, int64_t) { return 2.5; });
  EXPECT_EQ(SysVarGetFloat(10, 0), 2.5);
  RegisterSysVarGetter(10, SysVarFloatGetter{});
  EXPECT_EQ(SysVarGetFloat(10, 0), 0.0);

  // Numbers without a slot are left alone: a range reaching past the table fills only its slots.
  RegisterSysVarGetterRange(998, UINT32_MAX, [](uint32_t, int64_t) { return int64_t{7}; });
  EXPECT_EQ(SysVarGetInt(999, 0), 7);
  EXPECT_EQ(SysVarGetInt(1000, 0), 0);
  RegisterSysVarGetter(UINT32_MAX, [](uint32_t, int64_t) { return int64_t{7}; });
  EXPECT_EQ(SysVarGetInt(UINT32_MAX, 0), 0);

  // Rebuilding the tables forgets every registration.
  RegisterSysVarGetters();
  EXPECT_EQ(Text(122, 0), "");
  EXPECT_EQ(SysVarGetInt(600, 4), 0);
  EXPECT_EQ(SysVarGetInt(999, 0), 0);
  EXPECT_EQ(SysVarGetFloat(10, 0), 3.141592653589793);
}

}  // namespace
}  // namespace qv
