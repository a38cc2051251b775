/*
 * Feeds the start-up helpers fixed inputs and checks what they return or write through the
 * pointers they are given. Most tests share nothing, since each builds its own paths, arguments or
 * keys on the stack. The argument parsers read a CommandArgs whose slot 0 is the program and whose
 * count covers only the slots after it. The last test is the exception: it runs a second thread
 * and uses the global gStartup, so it puts the changed field back at its end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "foundation/startup.h"
#include "foundation/writable_probe.h"

namespace qv {
namespace {

TEST(Startup, PathsAndInstanceNames) {
  EnginePaths paths;
  ASSERT_EQ(DeriveEnginePaths("C:\\Games\\My Game\\Game.EXE", &paths), 0);
  EXPECT_EQ(paths.exe_path, "c:\\games\\my game\\game.exe");
  EXPECT_EQ(paths.data_folder, "c:\\games\\my game\\");
  // Each '\' becomes ':', so "c:\games" turns into "c::games": the first colon is the drive's own,
  // the second the replaced separator.
  EXPECT_EQ(paths.instance_name, "c::games:my game:game.exe");
  EXPECT_EQ(paths.folder_instance_name, "c::games:my game:");
  // A second byte equal to '\' belongs to its character; upper-case second bytes stay as they are.
  ASSERT_EQ(DeriveEnginePaths("Z:/ソフト/表A/G.exe", &paths), 0);
  // In Shift-JIS ソ is 83 5C and 表 is 95 5C, and 5C is also '\'. Lower-casing or splitting byte by
  // byte would break the name inside these characters.
  EXPECT_EQ(paths.data_folder, "z:\\ソフト\\表a\\");
  // The folder is rewritten with '\', but the instance name keeps the '/' it was given.
  EXPECT_EQ(paths.instance_name, "z:/ソフト/表a/g.exe");
  // Too long a path is refused, never cut.
  EXPECT_EQ(DeriveEnginePaths("c:\\" + std::string(300, 'x') + ".exe", &paths), -1);
}

// Eleven entries go in: the program and ten arguments. "9" and "10" are dropped, and the count of
// 8 leaves out the program.
TEST(Startup, CommandLineKeepsTheProgramAndEightArguments) {
  const char* argv[] = {"game.exe", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
  CommandArgs args;
  CopyCommandLine(11, const_cast<char**>(argv), &args);
  EXPECT_EQ(args.count, 8);
  EXPECT_EQ(args.args[0], "game.exe");
  EXPECT_EQ(args.args[8], "8");
  // The same object is filled again on purpose: slot 2 still holds "2" from the first copy and has
  // to come back empty.
  CopyCommandLine(2, const_cast<char**>(argv), &args);
  EXPECT_EQ(args.count, 1);
  EXPECT_EQ(args.args[2], "");
}

// The number of arguments matters as much as the letter: "/p" previews only with a window number
// after it, and "/c" shows the box only when it stands alone. Other combinations here fall through
// to kRun, except "/a" with a number.
TEST(Startup, ScreenSaverArguments) {
  struct Case {
    std::vector<std::string> args;
    ScreenSaverAction action;
  } cases[] = {
      {{}, ScreenSaverAction::kVersionBox},
      {{"/c"}, ScreenSaverAction::kVersionBox},
      {{"-C:1234"}, ScreenSaverAction::kVersionBox},
      {{"/p", "4242"}, ScreenSaverAction::kPreview},
      {{"/P", "4242"}, ScreenSaverAction::kPreview},
      {{"/a", "77"}, ScreenSaverAction::kExit},
      {{"/s"}, ScreenSaverAction::kRun},
      {{"/p"}, ScreenSaverAction::kRun},
      {{"/"}, ScreenSaverAction::kRun},  // a lone '/' is not a switch
      {{"/c", "x"}, ScreenSaverAction::kRun},
  };
  for (const Case& c : cases) {
    CommandArgs args;
    args.count = static_cast<int>(c.args.size());
    for (size_t i = 0; i < c.args.size(); ++i) args.args[i + 1] = c.args[i];
    int64_t parent = 0;
    EXPECT_EQ(ParseScreenSaverArgs(args, &parent), c.action) << args.count << " " << args.args[1];
    if (c.action == ScreenSaverAction::kPreview) EXPECT_EQ(parent, 4242);
  }
}

TEST(Startup, StartSwitchesAreTheWholeFirstArgumentInAnyCase) {
  struct Case {
    std::vector<std::string> args;
    StartSwitch expected;
  } cases[] = {
      {{"/qvcfg"}, StartSwitch::kSettingsTool},
      {{"/QvCfg", "x"}, StartSwitch::kSettingsTool},
      {{"/INFO"}, StartSwitch::kLibraryNotices},
      {{"/qvcfgx"}, StartSwitch::kNone},
      {{"-qvcfg"}, StartSwitch::kNone},
      {{"x", "/info"}, StartSwitch::kNone},
      {{}, StartSwitch::kNone},
  };
  for (const Case& c : cases) {
    CommandArgs args;
    args.count = static_cast<int>(c.args.size());
    for (size_t i = 0; i < c.args.size(); ++i) args.args[i + 1] = c.args[i];
    // With no arguments slot 1 is still read, and its default empty string matches no switch.
    EXPECT_EQ(ParseStartSwitch(args), c.expected) << args.args[1];
  }
}

TEST(Startup, WindowsVersionCodes) {
  EXPECT_EQ(OsVersionCodeForBuild(950), 1);
  EXPECT_TRUE(OsTooOld(OsVersionCodeForBuild(1381)));  // NT 4
  EXPECT_EQ(OsVersionCodeForBuild(2600), 50);
  EXPECT_EQ(OsVersionCodeForBuild(7600), 80);
  EXPECT_EQ(OsVersionCodeForBuild(0x00010000 | 9600), 91);  // only the low 16 bits count
  EXPECT_EQ(OsVersionCodeForBuild(19045), 255);             // unlisted: like the newest
  EXPECT_FALSE(OsTooOld(255));
  EXPECT_FALSE(OsTooOld(20));
}

TEST(Startup, FrameSizeAndWorkers) {
  int32_t w = 0, h = 0;
  FrameSizeFor(800, 600, 1280, 1024, &w, &h);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  FrameSizeFor(1920, 1080, 1280, 1024, &w, &h);  // larger than the screen: half the screen
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 512);
  // The results match clamping the first number between the other two: 8 comes down to 4, 0 goes
  // up to 1.
  EXPECT_EQ(WorkerCountFor(8, 1, 4), 4);
  EXPECT_EQ(WorkerCountFor(0, 1, 4), 1);
  EXPECT_EQ(WorkerCountFor(8, 1, 1), 1);
}

TEST(Startup, DataKeysAreAFixedPermutation) {
  DataKeys keys;
  BuildPackNameTableAndScriptKey(&keys);
  // A set drops duplicates, so 256 values mean that no two lengths share an entry.
  std::set<int> values(keys.pack_name_length_table.begin(), keys.pack_name_length_table.end());
  EXPECT_EQ(values.size(), 256u);
  int moved = 0;
  for (int i = 0; i < 256; ++i) moved += keys.pack_name_length_table[i] != i;
  EXPECT_EQ(moved, 24);
  DataKeys again;
  BuildPackNameTableAndScriptKey(&again);
  EXPECT_EQ(keys.script_key, again.script_key);
}

// The write test may still run when a script first reads its answer: the answer is the test's.
TEST(Startup, TheWritableAnswerWaitsForTheProbe) {
  gStartup.working_folder_read_only = 0;
  std::atomic<bool> asked{false};
  // The start has to return while the probe is still running: a probe run on this thread would
  // spin for ever, as asked is set only afterwards.
  StartWritableProbe([&asked] {
    while (!asked) std::this_thread::yield();
    gStartup.working_folder_read_only = 1;
  });
  // Must come before the answer is read, because that read waits for a probe which itself waits
  // for this flag.
  asked = true;
  EXPECT_EQ(WorkingFolderReadOnlyAnswer(), 1);
  WaitForWritableProbe();  // nothing runs any more: a second wait returns at once
  gStartup.working_folder_read_only = 0;
}

}  // namespace
}  // namespace qv
