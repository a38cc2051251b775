// GPU layer drawing on Wine's Direct3D 9, set up as the engine sets it up on a hidden main window:
// window 0's layers drawn and read back beside the processor's composition of the same layers,
// the blend modes' states, zoom, turn, mask and second layer, the screen capture and the sprite
// paste, the device reset and its fall-back, and the read-back's size rules.
#include <windows.h>

#include <d3d9.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/engine_reset.h"
#include "app/world.h"
#include "foundation/display_state.h"
#include "foundation/object_tree.h"
#include "foundation/settings.h"
#include "foundation/system_objects.h"
#include "foundation/window.h"
#include "graphics/compositor.h"
#include "graphics/image_payload.h"
#include "graphics/kernels/blend_kernels.h"
#include "graphics/kernels/row_ops.h"
#include "render/d3d_context.h"
#include "render/d3d_layers.h"
#include "render/texture_tiles.h"
#include "tests/unit/headless_log_capture.h"
#include "tests/win/main_window.h"

namespace qv {
namespace {

constexpr const char* kClassName = "qv_d3d_layers_test";
constexpr int32_t kWidth = 256, kHeight = 48;

uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// The largest difference of the red, green and blue bytes of two pixels.
int ColourDistance(uint32_t a, uint32_t b) {
  int most = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const int d =
        std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
    most = std::max(most, d);
  }
  return most;
}

uint32_t PixelAt(const ImagePayload& picture, int32_t x, int32_t y) {
  uint32_t pixel;
  std::memcpy(&pixel, picture.pixels + (static_cast<size_t>(y) * picture.width + x) * 4, 4);
  return pixel;
}

// A smooth picture: the offsets of the tile edges bleed a little of each neighbour in, which a
// gradient does not show and a one-pixel stripe would.
uint32_t Gradient(int32_t x, int32_t y) {
  return Argb(255, 40 + x * 3 / 4, 200 - y * 3, 90 + (x + y) / 2);
}

class D3DLayersTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SetupRowOpTable();
    RegisterBlendKernels();
  }
  void SetUp() override {
    ResetEngineState();
    ASSERT_EQ(CreateSystemObjects(kWidth, kHeight), 0);
    MakeMainWindow(kWidth, kHeight, "d3d layers", kClassName, SW_HIDE, &record_);
    root_node_ = FindObjectByPath(&gObjects.layers.root, "W0", FindMode::kFolder);
    ASSERT_TRUE(root_node_);
    record_->layer_root = root_node_;
    record_->shown = 1;
    gDisplay.client_width = kWidth;
    gDisplay.client_height = kHeight;
    gSettings.gpu_layer_drawing = 1;
    gSettings.tile_max_width = 512;
    gSettings.tile_max_height = 256;
    ASSERT_EQ(InitDirect3D(), 0);
    target_.width = kWidth;
    target_.height = kHeight;
    target_.pixels = AllocCgBuffer(nullptr, kWidth, kHeight, nullptr);
    D3DReadBackTarget = &target_;
  }
  void TearDown() override {
    D3DReadBackTarget = nullptr;
    std::free(target_.pixels);
    _putenv_s("QV_TEST_D3D_FAIL", "");
    ReleaseAllDirect3D();
    DestroyWindow(static_cast<HWND>(record_->handle));
    UnregisterClassA(kClassName, GetModuleHandleA(nullptr));
    WindowExists[0] = -1;
    ResetEngineState();
  }

  // A texture-backed picture at path (below the layer tree's root) filled by colour, uploaded.
  ImagePayload* Layer(const std::string& path, int32_t width, int32_t height, int32_t x, int32_t y,
                      const std::function<uint32_t(int32_t, int32_t)>& colour) {
    ObjectNode* node = CreateObjectNode(&gObjects.layers.root, path, false, next_key_++);
    EXPECT_TRUE(node);
    ImagePayload* picture = NewImagePayload(node);
    picture->width = width;
    picture->height = height;
    picture->x = x;
    picture->y = y;
    picture->subpixel_x = int64_t{x} * 100;
    picture->subpixel_y = int64_t{y} * 100;
    picture->has_alpha = 1;
    picture->pixels = AllocCgBuffer(nullptr, width, height, nullptr);
    for (int32_t row = 0; row < height; ++row)
      for (int32_t column = 0; column < width; ++column) {
        const uint32_t pixel = colour(column, row);
        std::memcpy(picture->pixels + (static_cast<size_t>(row) * width + column) * 4, &pixel, 4);
      }
    picture->kind = 1;
    EXPECT_EQ(UploadCgTextures(picture, 512, 256), 0);
    nodes_.push_back(node);
    return picture;
  }
  // A background of 256 x 64: a picture whose tile has transparent padding bleeds a little of it in
  // at its last row and column (the texture offsets reach 1/8 texel), which the processor has not.
  ImagePayload* Background() { return Layer("W0/bg", 256, 64, 0, 0, Gradient); }

  // The frame Direct3D draws, read back into the target.
  void RenderGpu() {
    std::memset(target_.pixels, 0x5A, static_cast<size_t>(kWidth) * kHeight * 4);
    EXPECT_EQ(RenderFrameD3D(), 0);
  }
  // The processor's composition of the same layers, in W0's own pixels.
  ImagePayload* ComposeCpu() {
    for (ObjectNode* node : nodes_) PayloadOf(node)->kind = 0;
    ImagePayload* root = PayloadOf(root_node_);
    MarkWholePictureDirty(root);
    EXPECT_EQ(ComposeLayerTree(root_node_, 0, 0), 0);
    for (ObjectNode* node : nodes_) PayloadOf(node)->kind = 1;
    return root;
  }
  // The largest colour difference between the two frames over the whole picture.
  int GpuBesideCpu() {
    RenderGpu();
    const ImagePayload* cpu = ComposeCpu();
    int most = 0;
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x)
        most = std::max(most, ColourDistance(PixelAt(target_, x, y), PixelAt(*cpu, x, y)));
    return most;
  }

  WindowRecord* record_ = nullptr;
  ObjectNode* root_node_ = nullptr;
  ImagePayload target_{};
  std::vector<ObjectNode*> nodes_;
  int64_t next_key_ = 1;
};

// Normal layers over every alpha and the opacities that matter: within 2 of the processor.
TEST_F(D3DLayersTest, NormalModeMatchesTheProcessorOverAlphaAndOpacity) {
  Background();
  // 256 x 16 pixels carry the 256 alphas, in smooth colours.
  ImagePayload* layer = Layer("W0/layer", 256, 16, 0, 20, [](int32_t x, int32_t y) {
    return Argb(static_cast<uint32_t>(x), 200 - x / 2, 60 + y * 2, 30 + x / 2);
  });
  for (int16_t opacity : {0, 1, 64, 128, 200, 255, 256}) {
    layer->opacity = opacity;
    EXPECT_LE(GpuBesideCpu(), 2) << "opacity " << opacity;
  }
}

TEST_F(D3DLayersTest, OpaqueBlendModesMatchTheProcessor) {
  Background();
  ImagePayload* layer = Layer("W0/layer", 32, 32, 8, 8, [](int32_t x, int32_t y) {
    return Argb(255, 30 + x * 2, 220 - y * 2, 128 + x - y);
  });
  for (uint8_t mode : {1, 3, 5, 9}) {
    layer->blend_mode = mode;
    EXPECT_LE(GpuBesideCpu(), 2) << "mode " << int{mode};
  }
}

// A wholly transparent layer leaves the picture below as it is, whatever its blend mode: every
// mode weighs its colour by its alpha (lighten and exclusion too), and the modes without states
// of their own draw as normal.
TEST_F(D3DLayersTest, TransparentLayerChangesNothingInAnyMode) {
  Layer("W0/bg", kWidth, kHeight, 0, 0,
        [](int32_t, int32_t) { return Argb(255, 0x3C, 0x78, 0xB4); });
  ImagePayload* layer =
      Layer("W0/layer", 32, 32, 16, 8, [](int32_t, int32_t) { return Argb(0, 0xB2, 0x78, 0x80); });
  for (uint8_t mode : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 18, 98, 100}) {
    layer->blend_mode = mode;
    RenderGpu();
    EXPECT_LE(ColourDistance(PixelAt(target_, 30, 20), 0x3C78B4), 1)
        << "mode " << int{mode} << ": " << std::hex << PixelAt(target_, 30, 20);
  }
}

// A mode without states of its own does not take over the states of the layer drawn before it.
TEST_F(D3DLayersTest, ModesWithoutStatesDrawAsNormal) {
  Background();
  Layer("W0/add", 32, 32, 0, 0, [](int32_t x, int32_t y) {
    return Argb(255, 60, x * 4, y * 4);
  })->blend_mode = 1;
  ImagePayload* layer = Layer("W0/layer", 40, 24, 12, 12, [](int32_t x, int32_t y) {
    return Argb(128 + x * 3, 200, 100 + y * 4, 50);
  });
  layer->opacity = 180;
  RenderGpu();
  const std::vector<uint8_t> normal(target_.pixels, target_.pixels + kWidth * kHeight * 4);
  for (uint8_t mode : {4, 8, 10, 18, 98, 100}) {
    layer->blend_mode = mode;
    RenderGpu();
    EXPECT_EQ(std::memcmp(target_.pixels, normal.data(), normal.size()), 0) << "mode " << int{mode};
  }
}

// Zoom doubles the layer from its top-left corner; a quarter turn about the centre stands a wide
// layer upright.
TEST_F(D3DLayersTest, ZoomAndTurn) {
  Layer("W0/bg", kWidth, kHeight, 0, 0, [](int32_t, int32_t) { return Argb(255, 0, 0, 0); });
  ImagePayload* layer =
      Layer("W0/layer", 16, 8, 8, 8, [](int32_t, int32_t) { return Argb(255, 250, 250, 250); });
  layer->zoom_x = layer->zoom_y = 20000;
  RenderGpu();
  const struct {
    int32_t x, y;
    bool covered;
  } zoomed[] = {{9, 9, true}, {38, 22, true}, {41, 12, false}, {20, 25, false}, {7, 7, false}};
  for (const auto& p : zoomed)
    EXPECT_LE(ColourDistance(PixelAt(target_, p.x, p.y), p.covered ? 0xFAFAFAu : 0u), 1)
        << "zoomed " << p.x << "," << p.y;

  // 32 x 16 at (16, 16) about (32, 24), turned by 90 degrees: 16 x 32 at (24, 8).
  layer->zoom_x = layer->zoom_y = 10000;
  layer->width = 32;
  layer->height = 16;
  layer->pixels = AllocCgBuffer(layer->pixels, 32, 16, nullptr);
  for (int32_t i = 0; i < 32 * 16; ++i) {
    const uint32_t white = Argb(255, 250, 250, 250);
    std::memcpy(layer->pixels + i * 4, &white, 4);
  }
  ASSERT_EQ(UploadCgTextures(layer, 512, 256), 0);
  layer->subpixel_x = layer->subpixel_y = 1600;
  layer->centre_x = 3200;
  layer->centre_y = 2400;
  layer->rotation_z = 9000;
  RenderGpu();
  const struct {
    int32_t x, y;
    bool covered;
  } turned[] = {{32, 10, true}, {26, 38, true}, {18, 24, false}, {45, 20, false}};
  for (const auto& p : turned)
    EXPECT_LE(ColourDistance(PixelAt(target_, p.x, p.y), p.covered ? 0xFAFAFAu : 0u), 1)
        << "turned " << p.x << "," << p.y;
}

// The mask pass at a hard edge: full mask opacity shows all of the layer, none shows nothing, and
// half of it shows where the mask is dark. The second-layer pass shows the layer itself at fade 0
// and the second layer at fade 256.
TEST_F(D3DLayersTest, MaskAndSecondLayer) {
  Layer("W0/bg", kWidth, kHeight, 0, 0, [](int32_t, int32_t) { return Argb(255, 0, 0, 0); });
  ImagePayload* mask = Layer("W0/mask", 32, 32, 0, 0, [](int32_t x, int32_t) {
    return x < 16 ? Argb(255, 0, 0, 0) : Argb(255, 255, 255, 255);
  });
  mask->visible = 0;
  ImagePayload* second =
      Layer("W0/second", 32, 32, 0, 0, [](int32_t, int32_t) { return Argb(255, 20, 200, 20); });
  second->visible = 0;
  ImagePayload* layer =
      Layer("W0/layer", 32, 32, 16, 8, [](int32_t, int32_t) { return Argb(255, 200, 40, 40); });
  std::strcpy(layer->mask_path, "mask");  // beside it in W0, the current folder
  layer->mask_softness = 256;
  const struct {
    int16_t mask_opacity;
    uint32_t left, right;  // at (20, 20) and (44, 20)
  } masked[] = {{256, 0xC82828, 0xC82828}, {0, 0, 0}, {128, 0xC82828, 0}};
  for (const auto& c : masked) {
    layer->mask_opacity = c.mask_opacity;
    RenderGpu();
    EXPECT_LE(ColourDistance(PixelAt(target_, 20, 20), c.left), 2) << c.mask_opacity;
    EXPECT_LE(ColourDistance(PixelAt(target_, 44, 20), c.right), 2) << c.mask_opacity;
  }

  layer->mask_path[0] = '\0';
  std::strcpy(layer->second_layer, "second");
  const struct {
    int16_t fade;
    uint32_t colour;
  } faded[] = {{0, 0xC82828}, {256, 0x14C814}, {128, 0x6E781E}};
  for (const auto& c : faded) {
    layer->second_layer_fade = c.fade;
    RenderGpu();
    EXPECT_LE(ColourDistance(PixelAt(target_, 30, 20), c.colour), 2) << c.fade;
  }
}

// The capture draws one picture alone into a picture of the client's size; the paste fills an
// uploaded picture's tiles with another picture's pixels, clipped to it, the rest transparent.
TEST_F(D3DLayersTest, CaptureAndPaste) {
  Background();
  ImagePayload* sprite = Layer("W0/sprite", 32, 16, 8, 4,
                               [](int32_t x, int32_t) { return Argb(255, 200, 100 + x, 10); });
  ObjectNode* sprite_node = nodes_.back();
  ImagePayload* capture = Layer("W0/capture", 5, 5, 0, 0, Gradient);
  capture->visible = 0;
  ASSERT_EQ(CaptureScreenD3D(sprite_node, nodes_.back()), 0);
  ASSERT_EQ(capture->width, kWidth);
  ASSERT_EQ(capture->height, kHeight);
  EXPECT_LE(ColourDistance(PixelAt(*capture, 8 + 10, 4 + 5), Argb(0, 200, 110, 10)), 1);
  EXPECT_EQ(PixelAt(*capture, 50, 30), 0u) << "nothing but the picture is drawn";

  // A 16 x 16 picture pasted into a 32 x 32 one, and a 48 x 48 one into the same: each is read
  // at its own row length, and only where it has pixels.
  ImagePayload* board =
      Layer("W0/board", 32, 32, 24, 12, [](int32_t, int32_t) { return Argb(255, 255, 0, 0); });
  ObjectNode* board_node = nodes_.back();
  Layer("small", 16, 16, 0, 0,
        [](int32_t x, int32_t y) { return Argb(255, 0, x * 10, y * 10 + 50); });
  ObjectNode* small_node = nodes_.back();
  Layer("large", 48, 48, 0, 0, [](int32_t x, int32_t y) { return Argb(255, x * 5, y * 5, 0); });
  ObjectNode* large_node = nodes_.back();
  ASSERT_EQ(PasteSpriteD3D(small_node, board_node), 0);
  EXPECT_EQ(board->width, 32) << "the board keeps its size";
  RenderGpu();
  EXPECT_LE(ColourDistance(PixelAt(target_, 24 + 12, 12 + 4), 0x00785A), 2);
  EXPECT_LE(ColourDistance(PixelAt(target_, 24 + 24, 12 + 24), Gradient(48, 36)), 2)
      << "beyond the small picture the board is transparent";
  ASSERT_EQ(PasteSpriteD3D(large_node, board_node), 0);
  RenderGpu();
  EXPECT_LE(ColourDistance(PixelAt(target_, 24 + 28, 12 + 20), 0x8C6400), 2);
}

// A device that must be reset is made anew: the frame is the same, every picture's tiles (in
// window 0, in a folder below it and outside the windows) belong to the new device. A reset that
// cannot make the device falls back to the processor and Direct3D is not called again.
TEST_F(D3DLayersTest, DeviceResetRedrawsTheSameFrame) {
  Background();
  ASSERT_TRUE(CreateObjectNode(&gObjects.layers.root, "W0/group", true, next_key_++));
  ImagePayload* group =
      NewImagePayload(FindObjectByPath(&gObjects.layers.root, "W0/group", FindMode::kFolder));
  group->width = kWidth;
  group->height = kHeight;
  group->pixels = AllocCgBuffer(nullptr, kWidth, kHeight, nullptr);
  ImagePayload* nested = Layer("W0/group/ball", 24, 24, 20, 10, [](int32_t x, int32_t y) {
    return Argb(std::min(255, 40 + (x + y) * 6), 250, 140, 20);
  });
  nested->rotation_z = 3000;
  nested->centre_x = 3200;
  nested->centre_y = 2200;
  ImagePayload* outside =
      Layer("outside", 16, 16, 0, 0, [](int32_t, int32_t) { return Argb(255, 1, 2, 3); });
  RenderGpu();
  const std::vector<uint8_t> before(target_.pixels, target_.pixels + kWidth * kHeight * 4);
  IDirect3DDevice9* old_device = gD3D.device;
  old_device->AddRef();  // kept only to tell it apart from the new one

  _putenv_s("QV_TEST_D3D_FAIL", "DeviceLost");  // the device says it must be reset
  RenderGpu();
  _putenv_s("QV_TEST_D3D_FAIL", "");
  EXPECT_NE(gD3D.device, old_device);
  EXPECT_EQ(std::memcmp(target_.pixels, before.data(), before.size()), 0);
  for (ImagePayload* picture : {nested, outside}) {
    IDirect3DTexture9* tile = TileTexture(picture, 0);
    ASSERT_TRUE(tile);
    IDirect3DDevice9* owner = nullptr;
    ASSERT_EQ(tile->GetDevice(&owner), D3D_OK);
    EXPECT_EQ(owner, gD3D.device);
    owner->Release();
  }
  EXPECT_EQ(old_device->Release(), 0u) << "something still holds the old device";

  HeadlessLogCapture log;
  _putenv_s("QV_TEST_D3D_FAIL", "CreateDevice");
  RequestDeviceReset();
  RenderGpu();
  EXPECT_EQ(gD3D.device, nullptr);
  EXPECT_EQ(gSettings.gpu_layer_drawing, 0);
  EXPECT_NE(log.Read().find("GPU描画が出来ませんでした。CPU描画に移行します。"), std::string::npos);
  EXPECT_EQ(target_.pixels[0], 0x5A) << "nothing is drawn after the fall-back";
  RenderGpu();
  EXPECT_EQ(target_.pixels[0], 0x5A);
}

// A target of another size than the client gets nothing and one box, however many frames ask; a
// client larger than the back buffer gets the part the back buffer has.
TEST_F(D3DLayersTest, ReadBackSizes) {
  Background();
  HeadlessLogCapture log;
  gDisplay.client_width = kWidth + 16;
  RenderGpu();
  RenderGpu();
  EXPECT_EQ(target_.pixels[0], 0x5A);
  const std::string text = log.Read();
  const std::string box = "転送先バッファとオフスクリーンバッファのサイズが異なります。";
  ASSERT_NE(text.find(box), std::string::npos);
  EXPECT_EQ(text.find(box, text.find(box) + 1), std::string::npos) << "the box is shown once";

  gDisplay.client_height = kHeight + 8;
  ImagePayload larger{};
  larger.width = kWidth + 16;
  larger.height = kHeight + 8;
  larger.pixels = AllocCgBuffer(nullptr, larger.width, larger.height, nullptr);
  std::memset(larger.pixels, 0x5A, static_cast<size_t>(larger.width) * larger.height * 4);
  D3DReadBackTarget = &larger;
  EXPECT_EQ(RenderFrameD3D(), 0);
  EXPECT_LE(
      ColourDistance(PixelAt(larger, kWidth - 1, kHeight - 1), Gradient(kWidth - 1, kHeight - 1)),
      2);
  EXPECT_EQ(PixelAt(larger, kWidth, 0), 0x5A5A5A5Au) << "beyond the back buffer";
  EXPECT_EQ(PixelAt(larger, 0, kHeight), 0x5A5A5A5Au);
  D3DReadBackTarget = &target_;
  std::free(larger.pixels);
}

}  // namespace
}  // namespace qv
