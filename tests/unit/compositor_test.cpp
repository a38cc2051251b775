#include "app/engine_reset.h"
#include "graphics/compositor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "app/world.h"
#include "error_capture.h"
#include "foundation/engine_state.h"
#include "foundation/object_tree.h"
#include "foundation/system_objects.h"
#include "foundation/window.h"
#include "graphics/image_payload.h"
#include "graphics/kernels/blend_kernels.h"
#include "graphics/kernels/blend_tables.h"
#include "graphics/kernels/row_ops.h"
#include "graphics/worker_pool.h"
#include "script/scheduler.h"

namespace qv {
namespace {

constexpr int32_t kWidth = 96;
constexpr int32_t kHeight = 64;

ImagePayload* Image(ObjectNode* node) { return static_cast<ImagePayload*>(node->payload); }

// A window root ("W0") with layers made as the image commands make them.
class CompositorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SetupRowOpTable();
    RegisterBlendKernels();
  }
  void SetUp() override {
    ResetEngineState();  // composition errors are reported outside any script
    ASSERT_EQ(CreateSystemObjects(kWidth, kHeight), 0);
    ASSERT_EQ(CreateWindowRecords(), 0);
    root_node_ = FindObjectByPath(&gObjects.layers.root, "W0", FindMode::kFolder);
    ASSERT_TRUE(root_node_);
    root_ = Image(root_node_);
    WindowRecord* record = gWindowRecords[0];
    record->shown = 1;
    record->layer_root = root_node_;
  }
  void TearDown() override { ResetEngineState(); }

  // A picture of random pixels (alpha random too) under the folder.
  ImagePayload* AddLayer(const std::string& path, int64_t key, int32_t width, int32_t height,
                         int64_t x, int64_t y, std::mt19937* random) {
    ObjectNode* node = CreateObjectNode(&gObjects.layers.root, path, false, key);
    EXPECT_TRUE(node);
    ImagePayload* image = NewImagePayload(node);
    image->width = width;
    image->height = height;
    image->x = x;
    image->y = y;
    image->pixels = AllocCgBuffer(nullptr, width, height, nullptr);
    for (size_t i = 0; i < static_cast<size_t>(width) * height * 4; ++i)
      image->pixels[i] = static_cast<uint8_t>((*random)());
    nodes_[path] = node;
    return image;
  }
  // Everything dirty, composed as the frame does.
  int ComposeAll() {
    root_->has_dirty = 1;
    root_->needs_redraw = 1;
    root_->dirty_left = 0;
    root_->dirty_top = 0;
    root_->dirty_right = kWidth - 1;
    root_->dirty_bottom = kHeight - 1;
    return RedrawWindowLayers(0);
  }
  std::vector<uint8_t> Frame() const {
    return std::vector<uint8_t>(root_->pixels, root_->pixels + kWidth * kHeight * 4);
  }

  ObjectNode* root_node_ = nullptr;
  ImagePayload* root_ = nullptr;
  std::map<std::string, ObjectNode*> nodes_;
};

// The plain way: clear the whole picture, then blend every drawable child over all of its
// overlap with the picture, bottom to top, with the kernel the layer's settings choose.
std::vector<uint8_t> ReferenceCompose(ObjectNode* folder) {
  const ImagePayload* target = Image(folder);
  std::vector<uint8_t> out(static_cast<size_t>(target->width) * target->height * 4, 0);
  for (ObjectNode* node = folder->first_child; node; node = node->next_sibling) {
    const ImagePayload* child = Image(node);
    if (child->visible != 1 || child->opacity == 0 || !child->pixels || child->kind != 0) continue;
    const ImagePayload* mask = nullptr;
    if (child->mask_path[0]) {
      mask = Image(FindObjectByPath(&gObjects.layers.root, std::string("W0/") + child->mask_path,
                                    FindMode::kObject));
      if (child->mask_opacity == 0) continue;
      if (child->mask_opacity >= 256) mask = nullptr;
    }
    const int kind = BlendKernelKind(child->has_alpha, mask != nullptr);
    const int variant = kind == 3 ? 0 : child->opacity >> 8;
    const BlendKernel& kernel = BlendKernelTable[kind][child->blend_mode][variant];
    if (mask) BuildRuleTable(RuleTable, child->mask_opacity, child->mask_softness, child->opacity);
    for (int64_t y = 0; y < target->height; ++y) {
      const int64_t sy = y - child->y;
      if (sy < 0 || sy >= child->height) continue;
      const int64_t x0 = std::max<int64_t>(0, child->x);
      const int64_t x1 = std::min<int64_t>(target->width, child->x + child->width);
      if (x0 >= x1) continue;
      const size_t layer_offset = (static_cast<size_t>(sy) * child->width + (x0 - child->x)) * 4;
      uint8_t* dst = out.data() + (static_cast<size_t>(y) * target->width + x0) * 4;
      const size_t len = static_cast<size_t>(x1 - x0) * 4;
      if (mask) {
        kernel.masked(dst, child->pixels + layer_offset, mask->pixels + layer_offset,
                      child->mask_opacity, child->mask_softness, len);
      } else {
        kernel.layer(dst, child->pixels + layer_offset, child->opacity, len);
      }
    }
  }
  return out;
}

TEST_F(CompositorTest, SceneMatchesThePlainCompositionWithAnyWorkerCount) {
  std::mt19937 random(7);
  AddLayer("W0/back", 1, 80, 50, 4, 3, &random);
  ImagePayload* alpha = AddLayer("W0/alpha", 2, 40, 30, -10, 20, &random);
  alpha->has_alpha = 1;
  ImagePayload* faded = AddLayer("W0/faded", 3, 30, 30, 50, -5, &random);
  faded->opacity = 100;
  ImagePayload* screen = AddLayer("W0/screen", 4, 50, 20, 30, 40, &random);
  screen->blend_mode = kBlendScreen;
  screen->has_alpha = 1;
  screen->opacity = 200;
  ImagePayload* rule = AddLayer("W0/rule", 0, 33, 17, 0, 0, &random);
  rule->visible = 0;  // the mask itself is not drawn
  ImagePayload* masked = AddLayer("W0/masked", 5, 33, 17, 60, 45, &random);
  std::strcpy(masked->mask_path, "rule");
  masked->mask_opacity = 150;
  masked->mask_softness = 40;
  ImagePayload* masked_alpha = AddLayer("W0/masked_alpha", 6, 33, 17, 10, 5, &random);
  std::strcpy(masked_alpha->mask_path, "rule");
  masked_alpha->mask_opacity = 90;
  masked_alpha->mask_softness = 256;
  masked_alpha->has_alpha = 1;
  masked_alpha->blend_mode = kBlendOverlay;
  AddLayer("W0/outside", 7, 10, 10, kWidth, 0, &random);
  ImagePayload* hidden = AddLayer("W0/hidden", 8, 90, 60, 0, 0, &random);
  hidden->visible = 0;

  const std::vector<uint8_t> expected = ReferenceCompose(root_node_);
  // Every overlap on the workers, and small ones on the frame thread.
  for (int64_t small : {int64_t{0}, kDefaultSmallBlendPixels}) {
    SetSmallBlendPixels(small);
    for (int workers : {1, 2, 4, 8}) {
      SCOPED_TRACE(testing::Message() << workers << " workers, small " << small);
      ASSERT_EQ(StartWorkers(workers), 0);
      std::memset(root_->pixels, 0xCD, kWidth * kHeight * 4);
      EXPECT_EQ(ComposeAll(), 0);
      EXPECT_TRUE(Frame() == expected);
      EXPECT_EQ(gWindowRecords[0]->presented, 1);
    }
  }
}

// Without an opaque cover the dirty rectangle is cleared, and a bottom layer copied or alpha
// blended at full opacity writes its part of the cleared rows itself: the frame is the plain
// composition's wherever that layer lies (odd columns, so that the blend's single pixels fall at
// both ends) and whatever the worker count; a masked or faded bottom layer is blended onto the
// cleared rows as before.
TEST_F(CompositorTest, ABottomLayerWritesItsPartOfTheClearedRowsItself) {
  struct Case {
    const char* what;
    bool has_alpha;
    int32_t opacity;
    int64_t x, y;
    int32_t width, height;
  } cases[] = {
      {"opaque inside", false, 256, 5, 3, 41, 50},
      {"opaque past the left and top", false, 256, -3, -2, 30, 20},
      {"alpha inside", true, 256, 5, 3, 41, 50},
      {"alpha past the right and bottom", true, 256, 70, 40, 33, 31},
      {"alpha at full width", true, 256, 0, 9, kWidth, 7},
      {"faded alpha", true, 200, 3, 3, 21, 21},
  };
  std::mt19937 random(11);
  int64_t key = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case's layers go above the hidden ones of the cases before it.
    ImagePayload* bottom =
        AddLayer(std::string("W0/bottom ") + c.what, ++key, c.width, c.height, c.x, c.y, &random);
    bottom->has_alpha = c.has_alpha;
    bottom->opacity = c.opacity;
    ImagePayload* top = AddLayer(std::string("W0/top ") + c.what, ++key, 20, 20, 30, 30, &random);
    top->has_alpha = 1;
    const std::vector<uint8_t> expected = ReferenceCompose(root_node_);
    SetSmallBlendPixels(0);
    for (int workers : {1, 3}) {
      ASSERT_EQ(StartWorkers(workers), 0);
      std::memset(root_->pixels, 0xCD, kWidth * kHeight * 4);
      ASSERT_EQ(ComposeAll(), 0);
      ASSERT_TRUE(Frame() == expected) << workers << " workers";
    }
    bottom->visible = top->visible = 0;
  }
}

// Many layers over many frames, a sprite moving and a layer fading from frame to frame: every frame
// matches the plain composition whatever the worker count and however many bands the workers
// take.
TEST_F(CompositorTest, ManyLayersMatchThePlainCompositionFrameAfterFrame) {
  std::mt19937 random(3);
  AddLayer("W0/back", 1, kWidth, kHeight, 0, 0, &random);
  static constexpr uint8_t kModes[] = {kBlendNormal, kBlendScreen, kBlendMultiply, kBlendOverlay};
  for (int i = 0; i < 24; ++i) {
    ImagePayload* layer = AddLayer("W0/l" + std::to_string(i), 10 + i, 8 + i % 5 * 7, 5 + i % 4 * 9,
                                   i * 37 % kWidth - 6, i * 23 % kHeight - 4, &random);
    layer->has_alpha = static_cast<uint8_t>(i % 3 != 0);
    layer->opacity = i % 4 == 1 ? 97 + i : 256;
    layer->blend_mode = kModes[i % 4];
  }
  ImagePayload* sprite = Image(nodes_["W0/l5"]);
  ImagePayload* fading = Image(nodes_["W0/l9"]);

  SetSmallBlendPixels(0);
  for (int workers : {1, 2, 3, 4, 8}) {
    SCOPED_TRACE(testing::Message() << workers << " workers");
    ASSERT_EQ(StartWorkers(workers), 0);
    for (int frame = 0; frame < 120; ++frame) {
      sprite->x = frame % kWidth - 10;
      sprite->y = frame * 3 % kHeight - 5;
      fading->opacity = 256 - frame * 2;
      std::memset(root_->pixels, 0xCD, kWidth * kHeight * 4);
      ASSERT_EQ(ComposeAll(), 0);
      ASSERT_TRUE(Frame() == ReferenceCompose(root_node_)) << "frame " << frame;
    }
    if (workers > 1) EXPECT_GT(DispatchCounts().handed_over, 0u);
  }
}

// A folder composed after a masked layer was taken up builds its own rule weights; the masked layer
// below it is still blended with its own, whether the window's layers run on the frame thread or
// on the workers.
TEST_F(CompositorTest, AFolderAfterAMaskedLayerLeavesThatLayersRuleWeights) {
  std::mt19937 random(5);
  AddLayer("W0/back", 1, kWidth, kHeight, 0, 0, &random);
  ImagePayload* rule = AddLayer("W0/rule", 0, 33, 17, 0, 0, &random);
  rule->visible = 0;
  ImagePayload* masked = AddLayer("W0/masked", 2, 33, 17, 8, 6, &random);
  std::strcpy(masked->mask_path, "rule");
  masked->mask_opacity = 150;
  masked->mask_softness = 40;
  ObjectNode* group_node = CreateObjectNode(&gObjects.layers.root, "W0/group", true, 3);
  ASSERT_TRUE(group_node);
  ImagePayload* group = NewImagePayload(group_node);
  group->width = 40;
  group->height = 30;
  group->x = 30;
  group->y = 20;
  group->pixels = AllocCgBuffer(nullptr, group->width, group->height, nullptr);
  ImagePayload* inner = AddLayer("W0/group/inner", 4, 33, 17, 2, 3, &random);
  std::strcpy(inner->mask_path, "rule");
  inner->mask_opacity = 60;
  inner->mask_softness = 256;

  // The folder first on its own, then the window over the finished folder.
  MarkWholePictureDirty(group);
  ASSERT_EQ(ComposeLayerSubtree(group_node, 1), 0);
  group->has_dirty = 0;
  ASSERT_EQ(ComposeAll(), 0);
  const std::vector<uint8_t> expected = Frame();

  SetSmallBlendPixels(0);
  for (int workers : {1, 4}) {
    SCOPED_TRACE(testing::Message() << workers << " workers");
    ASSERT_EQ(StartWorkers(workers), 0);
    std::memset(root_->pixels, 0xCD, kWidth * kHeight * 4);
    MarkWholePictureDirty(group);
    EXPECT_EQ(ComposeAll(), 0);
    EXPECT_TRUE(Frame() == expected);
  }
}

// A moved layer marks its old and new rectangles; recomposing only those gives the same frame as
// composing everything.
TEST_F(CompositorTest, PartialRecompositionOfAMovedLayer) {
  std::mt19937 random(11);
  AddLayer("W0/back", 1, kWidth, kHeight, 0, 0, &random);
  ImagePayload* sprite = AddLayer("W0/sprite", 2, 20, 12, 5, 6, &random);
  sprite->has_alpha = 1;
  ASSERT_EQ(ComposeAll(), 0);
  ResetTreeBounds();

  MarkLayerDirty(nodes_["W0/sprite"]);
  sprite->x += 30;
  sprite->y += 20;
  MarkLayerDirty(nodes_["W0/sprite"]);
  EXPECT_EQ(root_->dirty_left, 5);
  EXPECT_EQ(root_->dirty_top, 6);
  EXPECT_EQ(root_->dirty_right, 54);
  EXPECT_EQ(root_->dirty_bottom, 37);
  EXPECT_EQ(root_->dirty_count, 1u);
  ASSERT_EQ(RedrawWindowLayers(0), 0);
  EXPECT_TRUE(Frame() == ReferenceCompose(root_node_));
  EXPECT_EQ(root_->drawn_left, 5);
  EXPECT_EQ(root_->drawn_bottom, 37);

  ResetTreeBounds();
  EXPECT_EQ(root_->drawn_left, kEmptyBoundsLow);
  EXPECT_EQ(root_->drawn_right, kEmptyBoundsHigh);
  EXPECT_EQ(root_->has_dirty, 0);
  EXPECT_EQ(root_->needs_redraw, 0);
}

TEST_F(CompositorTest, StartsAtTheTopmostOpaqueCoverAndClearsWithoutOne) {
  std::mt19937 random(3);
  ImagePayload* lower = AddLayer("W0/lower", 1, kWidth, kHeight, 0, 0, &random);
  ImagePayload* upper = AddLayer("W0/upper", 2, kWidth, kHeight, 0, 0, &random);
  ASSERT_EQ(ComposeAll(), 0);
  EXPECT_EQ(std::memcmp(root_->pixels, upper->pixels, kWidth * kHeight * 4), 0);

  // Without a cover the dirty rectangle is cleared to transparent black first.
  lower->visible = 0;
  upper->x = 1;  // no longer covers column 0
  upper->has_alpha = 1;
  std::memset(upper->pixels, 0, kWidth * kHeight * 4);  // fully transparent
  root_->has_dirty = 1;
  root_->needs_redraw = 1;
  ASSERT_EQ(RedrawWindowLayers(0), 0);
  EXPECT_TRUE(Frame() == std::vector<uint8_t>(kWidth * kHeight * 4, 0));
  EXPECT_EQ(root_->has_alpha, 1);  // a window's root keeps its alpha
}

TEST_F(CompositorTest, LayersThatAreNotDrawn) {
  std::mt19937 random(5);
  AddLayer("W0/rule", 0, 10, 10, 0, 0, &random)->visible = 0;
  ImagePayload* masked = AddLayer("W0/masked", 1, 10, 10, 0, 0, &random);
  std::strcpy(masked->mask_path, "rule");
  masked->mask_opacity = 0;
  ImagePayload* emote = AddLayer("W0/emote", 2, 10, 10, 0, 0, &random);
  emote->kind = 2;
  // Its right edge is at the dirty rectangle's left - 1.
  AddLayer("W0/left", 3, 10, 10, 0, 20, &random);
  std::memset(root_->pixels, 0x55, kWidth * kHeight * 4);
  root_->has_dirty = 1;
  root_->needs_redraw = 1;
  root_->dirty_left = 10;
  root_->dirty_top = 0;
  root_->dirty_right = 10;
  root_->dirty_bottom = kHeight - 1;
  ASSERT_EQ(RedrawWindowLayers(0), 0);
  for (int y = 0; y < kHeight; ++y) {
    EXPECT_EQ(root_->pixels[(y * kWidth + 10) * 4], 0);    // cleared, nothing drawn
    EXPECT_EQ(root_->pixels[(y * kWidth + 9) * 4], 0x55);  // outside the dirty rectangle
  }
  // The masked layer and the E-mote layer inside the rectangle are not drawn either.
  root_->dirty_left = 0;
  root_->dirty_right = 9;
  root_->has_dirty = 1;
  ASSERT_EQ(RedrawWindowLayers(0), 0);
  EXPECT_EQ(root_->pixels[0], 0);
}

TEST_F(CompositorTest, HardRuleDrawsOnlyWhereTheMaskIsLight) {
  std::mt19937 random(9);
  ImagePayload* rule = AddLayer("W0/rule", 0, 4, 1, 0, 40, &random);
  rule->visible = 0;
  const uint8_t blues[4] = {0, 191, 192, 255};
  for (int i = 0; i < 4; ++i) rule->pixels[i * 4] = blues[i];
  ImagePayload* layer = AddLayer("W0/layer", 1, 4, 1, 0, 0, &random);
  std::strcpy(layer->mask_path, "rule");
  layer->mask_opacity = 64;
  layer->mask_softness = 256;
  std::memset(root_->pixels, 0, kWidth * kHeight * 4);
  ASSERT_EQ(ComposeAll(), 0);
  for (int i = 0; i < 4; ++i) {
    const bool drawn = blues[i] >= 192;
    for (int c = 0; c < 3; ++c)
      EXPECT_EQ(root_->pixels[i * 4 + c], drawn ? layer->pixels[i * 4 + c] : 0) << i;
  }
}

TEST_F(CompositorTest, MaskOfAnotherSizeStopsTheFrame) {
  std::mt19937 random(1);
  AddLayer("W0/rule", 0, 8, 8, 0, 0, &random)->visible = 0;
  ImagePayload* layer = AddLayer("W0/layer", 1, 10, 10, 0, 0, &random);
  std::strcpy(layer->mask_path, "rule");
  layer->mask_opacity = 100;
  EXPECT_EQ(ComposeAll(), -1);
  EXPECT_EQ(gErrorReport.last_number, 100310u);
  EXPECT_EQ(StopFlag, 1);
  TakeReportedError();
  // A mask path that names nothing draws the layer without a mask.
  std::strcpy(layer->mask_path, "nothing");
  EXPECT_EQ(ComposeAll(), 0);
  EXPECT_EQ(std::memcmp(root_->pixels, layer->pixels, 40), 0);
}

TEST_F(CompositorTest, HiddenRootIsNeitherComposedNorPresented) {
  std::mt19937 random(2);
  AddLayer("W0/back", 1, kWidth, kHeight, 0, 0, &random);
  std::memset(root_->pixels, 0x11, kWidth * kHeight * 4);
  root_->visible = 0;
  EXPECT_EQ(ComposeAll(), 0);
  EXPECT_EQ(root_->pixels[0], 0x11);
  EXPECT_EQ(gWindowRecords[0]->presented, 0);
}

// Changes of visibility and opacity wait for the frame's commit, which marks the layer.
TEST_F(CompositorTest, PendingValuesApplyAtTheCommit) {
  std::mt19937 random(4);
  ImagePayload* layer = AddLayer("W0/a", 1, 10, 10, 5, 5, &random);
  layer->pending_visible = 0;
  layer->pending_visible_set = 1;
  layer->pending_opacity = 128;
  layer->pending_opacity_set = 1;
  D3DRedrawRequest = 0;
  EXPECT_EQ(layer->visible, 1);
  CommitLayerChanges();
  EXPECT_EQ(layer->visible, 0);
  EXPECT_EQ(layer->opacity, 128);
  EXPECT_EQ(layer->pending_visible_set, 0);
  EXPECT_EQ(D3DRedrawRequest, 1);
  EXPECT_EQ(root_->has_dirty, 1);
  EXPECT_EQ(root_->dirty_left, 5);
  EXPECT_EQ(root_->dirty_right, 14);
  // The same value again changes nothing.
  root_->has_dirty = 0;
  layer->pending_opacity_set = 1;
  CommitLayerChanges();
  EXPECT_EQ(root_->has_dirty, 0);
}

TEST(LayerDirtyMarks, PassOverLevelsWhereTheChildIsOutside) {
  ImagePayload parent{}, child{};
  parent.width = 100;
  parent.height = 100;
  child.width = 10;
  child.height = 10;
  ObjectNode parent_node{}, child_node{};
  parent_node.payload = &parent;
  child_node.payload = &child;
  child_node.parent = &parent_node;
  struct Case {
    int64_t x, y;
    bool marked;
  };
  for (const Case& c : {Case{0, 0, true}, Case{-9, -9, true}, Case{-10, 0, false},
                        Case{100, 0, false}, Case{99, 99, true}, Case{0, 100, false}}) {
    parent.has_dirty = parent.needs_redraw = 0;
    parent.dirty_count = 0;
    child.x = c.x;
    child.y = c.y;
    MarkLayerDirty(&child_node);
    EXPECT_EQ(parent.has_dirty, c.marked ? 1 : 0) << c.x << "," << c.y;
    if (c.marked) {
      EXPECT_EQ(parent.dirty_left, c.x);  // not clipped here
      EXPECT_EQ(parent.dirty_right, c.x + 9);
    }
  }
}

TEST(LayerDirtyMarks, PropagateCoversWholePicturesUpToTheRoot) {
  ImagePayload root{}, folder{};
  root.width = 100;
  root.height = 80;
  folder.width = 60;
  folder.height = 40;
  folder.x = -20;
  folder.y = 10;
  ObjectNode root_node{}, folder_node{};
  root_node.payload = &root;
  folder_node.payload = &folder;
  folder_node.parent = &root_node;
  PropagateDirtyRect(&folder_node);
  EXPECT_EQ(folder.dirty_right, 59);  // the whole folder, though it sits left of its parent
  EXPECT_EQ(folder.dirty_bottom, 39);
  EXPECT_EQ(root.dirty_right, 99);
  EXPECT_EQ(root.dirty_bottom, 79);
  EXPECT_EQ(root.needs_redraw, 1);
  EXPECT_EQ(folder.dirty_count, 1u);
}

TEST(RuleTable, ThresholdAndRamp) {
  int32_t table[256];
  BuildRuleTable(table, 64, 256, 256);
  EXPECT_EQ(table[191], 0);
  EXPECT_EQ(table[192], 256);
  BuildRuleTable(table, 64, 256, 128);
  EXPECT_EQ(table[255], 128);
  // A soft ramp: ((m x S) >> 1) + P x (1 + S / 2) - 128 S, at most 255, plus 1; no lower limit.
  BuildRuleTable(table, 128, 64, 256);
  EXPECT_EQ(table[0], 128 * 33 - 128 * 64 + 1);
  EXPECT_EQ(table[255], std::min((255 * 64 >> 1) + 128 * 33 - 128 * 64, 255) + 1);
}

}  // namespace
}  // namespace qv
