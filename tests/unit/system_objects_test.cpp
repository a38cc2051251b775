/*
 * Builds the engine's layer, task, sound and menu trees with CreateSystemObjects and checks the
 * nodes that are there from the start. One test then hangs the layer folder W0 on the main window,
 * and another repeats the build with a failing allocation. These tests work on globals such as
 * gObjects, gWindowRecords and StopFlag, so the fixture resets the engine state before and after
 * each. The image payload tests use no fixture; the one that raises StopFlag does its own resets.
 */
#include <gtest/gtest.h>

#include "app/engine_reset.h"
#include "app/world.h"
#include "foundation/engine_state.h"
#include "foundation/error_report.h"
#include "foundation/memory.h"
#include "foundation/system_objects.h"
#include "foundation/window.h"
#include "graphics/image_payload.h"
#include "media/emote_state.h"
#include "media/sound_record.h"
#include "script/script_task.h"
#include "shell/menu_item.h"

namespace qv {
namespace {

class SystemObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetEngineState(); }
  void TearDown() override { ResetEngineState(); }
};

TEST_F(SystemObjectsTest, BuiltInNodesOfTheFourTrees) {
  ASSERT_EQ(CreateSystemObjects(640, 480), 0);

  // Payloads are cast without a check, so the type must be the one its tree holds: ImagePayload
  // for layers, ScriptTask for tasks, SoundRecord for sounds, MenuItemPayload for menus.
  auto* layer_root = static_cast<ImagePayload*>(gObjects.layers.root.payload);
  EXPECT_EQ(layer_root->width, 640);
  EXPECT_EQ(layer_root->x, 0);
  EXPECT_EQ(gObjects.layers.current_folder, "W0");
  ObjectNode* w0 = FindObjectByPath(&gObjects.layers.root, "W0", FindMode::kFolder);
  ASSERT_TRUE(w0);
  auto* picture = static_cast<ImagePayload*>(w0->payload);
  EXPECT_EQ(picture->width, 640);
  EXPECT_EQ(picture->height, 480);
  EXPECT_NE(picture->pixels, nullptr);

  ObjectNode* system = FindObjectByPath(&gObjects.tasks.root, "SYSTEM", FindMode::kObject);
  ASSERT_TRUE(system);
  EXPECT_EQ(static_cast<ScriptTask*>(system->payload)->main_task, 1);
  EXPECT_EQ(static_cast<ScriptTask*>(system->payload)->run_a, 1);
  // This task is reached by position, as the root's first child, because it has no name to search
  // for.
  ObjectNode* unnamed = gObjects.tasks.root.first_child;
  EXPECT_EQ(unnamed->name_hash, 0x80000000u);
  EXPECT_EQ(unnamed->next_sibling, system);  // equal keys keep creation order
  EXPECT_EQ(gObjects.tasks.current_folder, "");

  ObjectNode* s0 = FindObjectByPath(&gObjects.sounds.root, "S0", FindMode::kFolder);
  ASSERT_TRUE(s0);
  EXPECT_EQ(static_cast<SoundRecord*>(s0->payload)->volume, 256);
  EXPECT_EQ(s0->order_key, 1);

  ObjectNode* m0 = FindObjectByPath(&gObjects.menus.root, "M0", FindMode::kFolder);
  ASSERT_TRUE(m0);
  EXPECT_STREQ(static_cast<MenuItemPayload*>(m0->payload)->caption, "M0");
  EXPECT_EQ(static_cast<MenuItemPayload*>(m0->payload)->enabled, 256);
  EXPECT_EQ(StopFlag.load(), 0);
}

TEST_F(SystemObjectsTest, MainWindowTakesW0AsLayerRoot) {
  ASSERT_EQ(CreateSystemObjects(64, 32), 0);
  // The order counts: attaching is refused with -1 until CreateWindowRecords has run, and the same
  // call then succeeds.
  EXPECT_EQ(AttachMainWindowLayerRoot(), -1);  // no window records yet
  ASSERT_EQ(CreateWindowRecords(), 0);
  ASSERT_EQ(AttachMainWindowLayerRoot(), 0);
  ObjectNode* w0 = FindObjectByPath(&gObjects.layers.root, "W0", FindMode::kFolder);
  EXPECT_EQ(gWindowRecords[0]->layer_root, w0);
  EXPECT_EQ(static_cast<ImagePayload*>(w0->payload)->window_root, 1);
  // Only W0 is marked as a window's root; the root of the layer tree above it stays unmarked.
  EXPECT_EQ(static_cast<ImagePayload*>(gObjects.layers.root.payload)->window_root, 0);
  for (int index = 1; index < kWindowCount; ++index)
    EXPECT_EQ(gWindowRecords[index]->layer_root, nullptr);
  FreeWindowRecords();
}

TEST_F(SystemObjectsTest, EveryAllocationFailureIsReportedWithoutCrashing) {
  // Fail each allocation of the build in turn; the leak checker proves nothing is lost.
  for (uint32_t failing = 1; failing < 40; ++failing) {
    // A failed round leaves the flag at 1, so without this the next round's check would pass on
    // the old value.
    StopFlag = 0;
    FailAllocationAfter(failing);
    int result = CreateSystemObjects(64, 32);
    // Failing is switched off before the release, which also has to cope with trees that were only
    // partly built.
    FailAllocationAfter(0);
    ReleaseSystemObjects();
    // The first build that succeeds has outlasted its allocations, so the loop is done. The bound
    // of 40 is only a cap: should the build grow past it, later allocations would go untried.
    if (result == 0) break;
    EXPECT_EQ(StopFlag.load(), 1) << failing;
  }
}

TEST(ImagePayload, DefaultsAndBufferRule) {
  ObjectNode node{};
  ImagePayload* payload = NewImagePayload(&node);
  ASSERT_TRUE(payload);
  EXPECT_EQ(payload->visible, 1);
  EXPECT_EQ(payload->opacity, 256);
  EXPECT_EQ(payload->width, 1);
  EXPECT_EQ(payload->pixels, nullptr);
  EXPECT_EQ(payload->mask_opacity, 256);
  EXPECT_EQ(payload->zoom_x, 10000);
  EXPECT_EQ(EmoteStateOf(payload).colour, 0x808080u);
  EXPECT_EQ(payload->reference_count, 1u);
  ObjectNode second{};
  // Sharing copies nothing: the second node gets the same payload and the count goes from 1 to 2.
  EXPECT_EQ(ShareImagePayload(&second, payload), payload);
  EXPECT_EQ(payload->reference_count, 2u);
  // 444 bytes for 100 pixels is no whole number of bytes per pixel, so a size worked out as width
  // times height times depth would not match.
  EXPECT_EQ(CgBufferBytes(10, 10), 444u);
  FreeImagePayload(payload);
}

TEST(ImagePayload, WidthAboveTheLimitIsRefused) {
  // StopFlag has to start at 0, or the check for 1 below would prove nothing.
  ResetEngineState();
  uint8_t* ok = AllocCgBuffer(nullptr, 8192, 1, nullptr);
  EXPECT_NE(ok, nullptr);
  // The caller owns the buffer and gives it back with std::free, which ties AllocCgBuffer to the
  // malloc family.
  std::free(ok);
  // One row of 8193 pixels is small, so it is the width that is refused, although the error text
  // speaks of too little memory. The limit of 8192 itself is allowed.
  EXPECT_EQ(AllocCgBuffer(nullptr, 8193, 1, nullptr), nullptr);
  EXPECT_EQ(StopFlag.load(), 1);
  EXPECT_EQ(gErrorReport.last_text, "メモリ不足です。");
  ResetEngineState();
}

}  // namespace
}  // namespace qv
