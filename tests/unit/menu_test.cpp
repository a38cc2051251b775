// Menus as scripts make them: items defined, ordered, changed, deleted and queried in the menu
// tree, and the tree built into menus (a window's menu bar, the pop-up menu) over the recording
// builder.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/menu_bar.h"
#include "foundation/engine_config.h"
#include "foundation/error_numbers.h"
#include "foundation/object_tree.h"
#include "shell/menu_build.h"
#include "shell/menu_item.h"
#include "shell/menu_recorder.h"
#include "tests/unit/error_capture.h"
#include "tests/unit/headless_log_capture.h"
#include "tests/unit/script_engine_fixture.h"

namespace qv {
namespace {

// Scripts define the items, BuildMenuBar or menu_popup turns the tree into menus, and the tests
// read back what the builder in gMenuBuilder recorded. The menu tree outlives a single Run, so one
// test can define items in one script and change or delete them in the next.
class MenuTest : public ScriptEngineFixture {
 protected:
  void SetUp() override {
    ScriptEngineFixture::SetUp();
    // The base fixture is set up first. The recorder must be empty and installed before a script
    // or BuildMenuBar runs, and the global sets must hold no handles from another recorder.
    menus_.Reset();
    gMenuBuilder = &menus_;
    gMenuSets = {};
    gMenuBarSets = {};
  }
  void TearDown() override {
    // The builder pointer refers to a member that dies with the fixture, so it is cleared here.
    // The sets are only forgotten, not destroyed: their handles mean nothing once the recorder is
    // gone.
    gMenuBuilder = nullptr;
    gMenuSets = {};
    gMenuBarSets = {};
    ScriptEngineFixture::TearDown();
  }
  // Variables are numbered afresh for each script, so the first one declared in lines is 1000
  // again on every Run.
  void Run(const std::string& lines) { RunMain("label SYSTEM_START\n" + lines); }

  // The window's bar read back, one "depth id state caption" line per item.
  std::vector<std::string> Bar(int window = 0) const {
    std::vector<std::string> lines;
    for (const MenuLine& line : menus_.Walk(menus_.bars[window]))
      lines.push_back(std::to_string(line.depth) + " " + std::to_string(line.item.id) + " " +
                      RecordingMenuBuilder::StateName(line.item) + " " + line.item.caption);
    return lines;
  }

  RecordingMenuBuilder menus_;
};

// First and Second share key 5 and Second comes first because it was defined first: equal keys
// keep definition order. Scripts name paths from their own root, which the C++ side sees as M0/.
// The id 65537 shows that ids above 16 bits arrive whole.
TEST_F(MenuTest, BarShowsShownItemsInKeyOrderWithSubMenusSeparatorsAndStates) {
  Run("menu(path = \"bar/\", caption = \"Bar\", order = 1)\n"
      "menu(path = \"bar/quit\", caption = \"Quit\", order = 9, id = 9)\n"
      "menu(path = \"bar/game/\", caption = \"Game\", order = 2)\n"
      "menu(path = \"bar/game/b\", caption = \"Second\", order = 5, id = 2, check = 1)\n"
      "menu(path = \"bar/game/a\", caption = \"First\", order = 5, id = 1)\n"
      "menu(path = \"bar/game/hidden\", caption = \"Hidden\", order = 4, shown = 0)\n"
      "menu(path = \"bar/line\", caption = \"\", order = 3)\n"
      "menu(path = \"bar/empty/\", caption = \"Empty\", order = 4, id = 4, enabled = 0)\n"
      "menu(path = \"bar/big\", caption = \"Big\", order = 8, id = 65537)\n");
  EXPECT_EQ(TakeReportedError(), "");
  ASSERT_EQ(BuildMenuBar("M0/bar", 0, "window"), 0);
  EXPECT_EQ(Bar(),
            (std::vector<std::string>{"0 0 - Game", "1 2 check Second", "1 1 - First", "0 0 sep ",
                                      "0 4 grey Empty", "0 65537 - Big", "0 9 - Quit"}));
  EXPECT_EQ(menus_.Walk(menus_.bars[0]).at(3).item.submenu, 0u);  // an empty folder is no sub-menu
}

// The result is cut to a signed 32-bit value: 4294967298 is 2^32 + 2 and leaves 2, while 10 +
// 2147483647 wraps to -2147483639. Subtracting 20 from 10 gives -10, which is raised to 1, and 10
// / 20 truncates to 0 and is raised as well. Dividing by zero leaves the key at 10.
TEST_F(MenuTest, OrderKeysFollowTheOperatorAndAreKeptIn32Bits) {
  struct Case {
    const char* order;  // for an item first made with order 10
    int64_t key;
  } cases[] = {
      {"order = 7", 7},
      {"order += 5", 15},
      {"order -= 20", 1},
      {"order *= 3", 30},
      {"order *= -1", 1},
      {"order /= 4", 2},
      {"order /= 0", 10},
      {"order /= 20", 1},
      {"order = 4294967298", 2},
      {"order += 2147483647", -2147483639},  // only subtract, multiply and divide are raised
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order);
    // The variable starts at -5, a value no case expects, so a query that stored nothing would
    // fail the comparison.
    Run("menu(path = \"x\", caption = \"X\", order = 10)\n"
        "menu(path = \"x\", " +
        std::string(c.order) +
        ")\n"
        "int k = -5\nmenu_query(path = \"x\", order = 1, out = k)\n");
    EXPECT_EQ(TakeReportedError(), "");
    EXPECT_EQ(VarGetIntElement(1000, 0), c.key);
    // The tree survives the run, so without this the next case would alter the old item rather
    // than make a new one.
    Run("menu_delete(path = \"x\")\n");
  }
}

// The key 4294967295 becomes -1 in 32 bits, so it is refused just like -1 and like a missing key.
// A folder on the path is not created on demand: none/a fails because none/ does not exist.
TEST_F(MenuTest, NewItemsNeedACaptionAndAKey) {
  struct Case {
    const char* line;
    uint32_t error;
  } cases[] = {
      {"menu(path = \"a\", order = 1)", kErrNoMenuCaption},
      {"menu(path = \"a\", caption = \"A\")", kErrNoOrderKey},
      {"menu(path = \"a\", caption = \"A\", order = -1)", kErrNoOrderKey},
      {"menu(path = \"a\", caption = \"A\", order = 4294967295)", kErrNoOrderKey},
      {"menu(path = \"none/a\", caption = \"A\", order = 1)", kErrFolderMissing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Run(std::string(c.line) + "\n");
    EXPECT_EQ(gErrorReport.last_number, c.error);
    EXPECT_NE(TakeReportedError(), "");
    // An item left behind would turn the next case into a change of an existing item, which needs
    // no caption.
    EXPECT_EQ(FindObjectByPath(&gObjects.menus.root, "M0/a", FindMode::kObject), nullptr);
  }
  // A new item's key counts from 1; the subtracted key is raised to 1.
  Run("menu(path = \"a\", caption = \"A\", order -= 5)\nint k = 0\n"
      "menu_query(path = \"a\", order = 1, out = k)\n");
  EXPECT_EQ(VarGetIntElement(1000, 0), 1);
}

// When several selectors are given, the earliest of exists, shown, enabled, order, check, id and
// caption wins. Each of the first six queries pairs two neighbours in that order, so the stored
// value tells which one was answered.
TEST_F(MenuTest, QueryTakesTheFirstSelectorInItsOrderAndAnswersMissingItemsWithNothing) {
  Run("menu(path = \"a\", caption = \"Caption\", order = 3, shown = 0, enabled = 70000, check = 1, "
      "id = -9223372036854775807)\n"
      "int n[8] = -1\nfloat f[2] = -1.0\nstring s[3] = \"x\"\n"
      "menu_query(path = \"a\", exists = 1, shown = 1, out = n[0])\n"
      "menu_query(path = \"a\", shown = 1, enabled = 1, out = n[1])\n"
      "menu_query(path = \"a\", enabled = 1, order = 1, out = n[2])\n"
      "menu_query(path = \"a\", order = 1, check = 1, out = n[3])\n"
      "menu_query(path = \"a\", check = 1, id = 1, out = n[4])\n"
      "menu_query(path = \"a\", id = 1, caption = 1, out = n[5])\n"
      "menu_query(path = \"a\", caption = 1, out = n[6])\n"
      "menu_query(path = \"b\", exists = 1, out = n[7])\n"
      "menu_query(path = \"a\", exists = 1, out = f[0])\n"
      "menu_query(path = \"a/\", exists = 1, out = f[1])\n"
      "menu_query(path = \"a\", caption = 1, out = s[0])\n"
      "menu_query(path = \"b\", caption = 1, out = s[1])\n");
  EXPECT_EQ(TakeReportedError(), "");
  // The enabled value keeps 16 bits: 70000 - 65536 = 4464. The id keeps all 64. A caption asked
  // into an integer stores nothing, so n[6] stays -1, while the missing item b answers 0 to
  // exists.
  const int64_t expected[] = {1, 0, 4464, 3, 1, INT64_MIN + 1, -1, 0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(VarGetIntElement(1000, i), expected[i]) << i;
  EXPECT_EQ(VarGetFloatElement(1001, 0), 1.0);
  EXPECT_EQ(VarGetFloatElement(1001, 1), 0.0);  // a folder of that name does not exist
  EXPECT_STREQ(VarGetStringElement(1002, 0), "Caption");
  EXPECT_STREQ(VarGetStringElement(1002, 1), "");

  // A number asked into a string variable is an error, unlike the caption asked into an integer
  // above, which passes silently.
  Run("string t = \"\"\nmenu(path = \"a\", caption = \"A\", order = 1)\n"
      "menu_query(path = \"a\", exists = 1, out = t)\n");
  EXPECT_EQ(gErrorReport.last_number, kErrWrongVariableType);
  EXPECT_NE(TakeReportedError(), "");
}

TEST_F(MenuTest, DeletingAFolderFreesItsDescendantsAndTheBarChangesOnlyWhenRebuilt) {
  Run("menu(path = \"f/\", caption = \"F\", order = 1)\n"
      "menu(path = \"f/g/\", caption = \"G\", order = 1)\n"
      "menu(path = \"f/g/x\", caption = \"X\", order = 1)\n"
      "menu(path = \"f/y\", caption = \"Y\", order = 2)\n"
      "menu(path = \"z\", caption = \"Z\", order = 2)\n");
  ASSERT_EQ(BuildMenuBar("M0", 0, "window"), 0);
  const std::vector<std::string> before = Bar();
  // The trailing slash matters: f/ names the folder and f an item. Deleting a path that does not
  // exist reports no error.
  Run("menu_delete(path = \"f/\")\nmenu_delete(path = \"none\")\nmenu_delete(path = \"f\")\n");
  EXPECT_EQ(TakeReportedError(), "");
  EXPECT_EQ(FindObjectByPath(&gObjects.menus.root, "M0/f", FindMode::kFolder), nullptr);
  EXPECT_EQ(Bar(), before);
  ASSERT_EQ(BuildMenuBar("M0", 0, "window"), 0);
  EXPECT_EQ(Bar(), (std::vector<std::string>{"0 0 - Z"}));
  EXPECT_EQ(menus_.menus.size(), 1u);  // the old bar was destroyed with its sub-menus
}

// A build that fails for want of room still returns 0, so the tests compare handles and menu
// counts to see that the old bar stayed. A missing folder returns -1 and reports an error.
TEST_F(MenuTest, BarIsReplacedAfterTheNewOneIsAttachedAndAFailedBuildKeepsTheOld) {
  // 127 nested sub-menus fit in a set; one more fails the build.
  std::string lines;
  std::string path = "deep/";
  lines += "menu(path = \"deep/\", caption = \"D\", order = 1)\n";
  for (int i = 0; i < 127; ++i) {
    const std::string child = path + "s" + std::to_string(i) + "/";
    lines += "menu(path = \"" + child + "\", caption = \"S\", order = 1)\n";
    path = child;
  }
  lines += "menu(path = \"" + path + "leaf\", caption = \"L\", order = 1)\n";
  Run(lines);
  EXPECT_EQ(TakeReportedError(), "");
  ASSERT_EQ(BuildMenuBar("M0/deep", 1, "window"), 0);
  const MenuHandle first = menus_.bars[1];
  ASSERT_NE(first, 0u);
  // The bar itself for deep/ plus 127 nested sub-menus makes 128, the full set.
  EXPECT_EQ(menus_.menus.size(), 128u);
  ASSERT_EQ(BuildMenuBar("M0/deep", 0, "window"), 0);  // each window keeps its own bar

  // The folder leaf/ can stand beside the item leaf. It needs a 128th sub-menu, which is one too
  // many.
  Run("menu(path = \"" + path +
      "leaf/\", caption = \"F\", order = 1)\n"
      "menu(path = \"" +
      path + "leaf/x\", caption = \"X\", order = 1)\n");
  ASSERT_EQ(BuildMenuBar("M0/deep", 1, "window"), 0);
  EXPECT_EQ(menus_.bars[1], first);
  EXPECT_TRUE(menus_.IsLive(first));
  // Two bars of 128 menus each, for windows 0 and 1.
  EXPECT_EQ(menus_.menus.size(), 256u);  // the failed build left nothing behind

  // An empty path takes a window's bar away.
  EXPECT_EQ(BuildMenuBar("", 1, "window"), 0);
  EXPECT_EQ(menus_.bars[1], 0u);
  EXPECT_NE(menus_.bars[0], 0u);
  EXPECT_FALSE(menus_.IsLive(first));

  EXPECT_EQ(BuildMenuBar("M0/none", 0, "window"), -1);
  EXPECT_EQ(gErrorReport.last_number, kErrObjectNotFound);
  EXPECT_NE(TakeReportedError(), "");
  EXPECT_NE(menus_.bars[0], 0u);
  // Only window 0 still has menus here, as the empty path already destroyed those of window 1.
  // Destroying this set must therefore empty the recorder.
  DestroyMenuSet(&menus_, &gMenuBarSets[0]);
  EXPECT_TRUE(menus_.menus.empty());
  EXPECT_EQ(menus_.bad_destroys, 0);
}

TEST_F(MenuTest, AFailedInsertDropsItsSubMenu) {
  Run("menu(path = \"f/\", caption = \"F\", order = 1)\nmenu(path = \"f/x\", caption = \"X\", "
      "order = 1)\nmenu(path = \"y\", caption = \"Y\", order = 2)\n");
  // Set after the script has run, since inserts happen only when the bar is built. The entry that
  // fails is F: the build carries on with Y and returns 0, and the single menu left is the bar, so
  // F's sub-menu was not orphaned.
  menus_.fail_insert_countdown = 0;
  ASSERT_EQ(BuildMenuBar("M0", 0, "window"), 0);
  EXPECT_EQ(Bar(), (std::vector<std::string>{"0 0 - Y"}));
  EXPECT_EQ(menus_.menus.size(), 1u);
}

TEST_F(MenuTest, PopUpWrapsTheFolderAndHeadlessAnswersNothingChosen) {
  HeadlessLogCapture log;
  CreateMenuBarWindow();  // the headless builder
  // This recorder is not the fixture's member, so SetUp has not emptied it.
  RecordingMenuBuilder& headless = HeadlessMenus();
  headless.Reset();
  headless.cursor_x = 50;
  headless.cursor_y = 40;
  // Offsets other than zero make the position check below meaningful: adding or subtracting them
  // would move 50, 40.
  gFrame.present_offset_x = 10;
  gFrame.present_offset_y = 5;
  // Neither show = 2 nor a missing folder leaves a pop-up pending, and neither is an error.
  Run("menu(path = \"pop/\", caption = \"P\", order = 1)\n"
      "menu(path = \"pop/speed/\", caption = \"Speed\", order = 1)\n"
      "menu(path = \"pop/speed/fast\", caption = \"Fast\", order = 1, id = 11, check = 1)\n"
      "menu(path = \"pop/end\", caption = \"End\", order = 2, id = 20)\n"
      "menu_popup(path = \"pop/\", show = 2)\nmenu_popup(path = \"none/\", show = 1)\n");
  EXPECT_EQ(TakeReportedError(), "");
  EXPECT_EQ(gLoop.pending_popup_menu, 0);
  Run("menu_popup(path = \"pop/\", show = 1)\n");
  EXPECT_EQ(gLoop.pending_popup_menu, kPopupMenuSet);
  // At the cursor, a screen position, whatever borders the picture has.
  EXPECT_EQ(gLoop.popup_x, 50);
  EXPECT_EQ(gLoop.popup_y, 40);
  // The set's first handle is the outer menu, whose one entry is the wrapper. Speed, Fast and End
  // lie below it, which makes four lines.
  const std::vector<MenuLine> lines = headless.Walk(gMenuSets[kPopupMenuSet].handles[0]);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].item.caption, kPopupWrapperCaption);
  EXPECT_EQ(lines[0].item.id, 1u);

  // A stale command id must not survive: with nothing chosen, showing the menu overwrites 77 with
  // 0.
  gWindowEvents.menu_command_id = 77;
  ShowPendingPopupMenu();
  EXPECT_EQ(gLoop.pending_popup_menu, 0);
  EXPECT_EQ(gWindowEvents.menu_command_id, 0);
  // Logged depths start at 0 with Speed, so the menu shown is the wrapper's sub-menu and the
  // wrapper itself does not appear.
  EXPECT_EQ(log.Read(),
            "popup\tset=1\tx=50\ty=40\tanswer=0\titem=0,0,-,Speed\titem=1,11,check,Fast"
            "\titem=0,20,-,End\n");
  // TearDown only clears the sets, so the menus must be destroyed here while their handles are
  // still known.
  DestroyMenus();
  EXPECT_TRUE(headless.menus.empty());
  EXPECT_EQ(headless.bad_destroys, 0);
}

}  // namespace
}  // namespace qv
