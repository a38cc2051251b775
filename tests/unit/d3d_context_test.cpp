// The Direct3D set-up's portable choices: the device attempts, the shader check, the layer format
// without a settings file, the solid-colour file image and the switch to processor drawing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/engine_reset.h"
#include "foundation/object_tree.h"
#include "foundation/settings.h"
#include "graphics/codecs/image_loader.h"
#include "graphics/image_payload.h"
#include "render/d3d_context.h"
#include "tests/unit/headless_log_capture.h"

namespace qv {
namespace {

TEST(D3DContext, DeviceAttemptsStartWithHardwareUnlessTheSettingsSkipIt) {
  uint32_t flags[3] = {};
  // The return value says how many entries count, so after the skip only the first two are
  // checked: 0x46 drops out and the others move up one place, in the same order.
  ASSERT_EQ(DeviceCreationFlags(false, flags), 3u);
  EXPECT_EQ(flags[0], 0x46u);
  EXPECT_EQ(flags[1], 0x86u);
  EXPECT_EQ(flags[2], 0x26u);
  ASSERT_EQ(DeviceCreationFlags(true, flags), 2u);
  EXPECT_EQ(flags[0], 0x86u);
  EXPECT_EQ(flags[1], 0x26u);
}

TEST(D3DContext, PixelShaderVersionsAreCodedByMajorAndMinor) {
  // The code is major times ten plus minor, read from the low two bytes: 0xFFFF0104 gives 14.
  // Major 4 is held to 30, 2.1 counts as 20, and 1.5 gives 0.
  const struct {
    uint32_t version;
    int32_t code;
  } cases[] = {
      {0xFFFF0300, 30}, {0xFFFF0400, 30}, {0xFFFF0200, 20}, {0xFFFF0201, 20}, {0xFFFF0104, 14},
      {0xFFFF0103, 13}, {0xFFFF0100, 10}, {0xFFFF0105, 0},  {0xFFFF0000, 0},  {0, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PixelShaderCode(c.version), c.code) << std::hex << c.version;
}

TEST(D3DContext, LayerTexturesAre32BitUnlessTheSettingsAskFor16) {
  // No settings file: the format must still be one Direct3D can make.
  EngineSettings settings;
  uint32_t words[kSettingsWords] = {};
  ApplyEngineSettings(words, false, &settings);
  EXPECT_EQ(WantedLayerTextureFormat(settings), kFormatA8R8G8B8);
  words[13] = 1;
  ApplyEngineSettings(words, true, &settings);
  EXPECT_EQ(WantedLayerTextureFormat(settings), kFormatA4R4G4B4);
  // The same settings object still holds the 16-bit choice, so a 0 here has to overwrite it.
  words[13] = 0;
  ApplyEngineSettings(words, true, &settings);
  EXPECT_EQ(WantedLayerTextureFormat(settings), kFormatA8R8G8B8);
}

// The file image is what D3DX reads: our own BMP reader must take it and see the colour.
TEST(D3DContext, SolidColourFileImageIsAValidBitmap) {
  for (uint32_t colour : {0xFFFFFFFFu, 0xFF000000u, 0u}) {
    const std::vector<uint8_t> bmp = MakeBmpInMemory(5, 3, colour);
    // A BMP has 14 bytes of file header and 40 of info header. Rows of 32-bit pixels need no
    // padding, so 5 x 3 takes 54 + 60 = 114 bytes.
    ASSERT_EQ(bmp.size(), 54u + 5 * 3 * 4);
    ObjectNode node{};
    ImagePayload* picture = NewImagePayload(&node);
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(DecodeBmp(bmp.data(), bmp.size(), picture, "white"), 0);
    EXPECT_EQ(picture->width, 5);
    EXPECT_EQ(picture->height, 3);
    for (int i = 0; i < 5 * 3; ++i) {
      uint32_t pixel;
      std::memcpy(&pixel, picture->pixels + 4 * i, 4);
      // Only the colour bits are compared, so 0xFF000000 and 0 expect the same black and alpha
      // goes unchecked.
      EXPECT_EQ(pixel & 0xFFFFFF, colour & 0xFFFFFF) << i;
    }
    FreeImagePayload(picture);
  }
  EXPECT_TRUE(MakeBmpInMemory(0, 3, 0xFFFFFFFF).empty());
  EXPECT_TRUE(MakeBmpInMemory(4, -1, 0xFFFFFFFF).empty());
  // The pixels alone would take nearly 2^64 bytes, so the size must be refused, not wrapped to a
  // small one.
  EXPECT_TRUE(MakeBmpInMemory(0x7FFFFFFF, 0x7FFFFFFF, 0xFFFFFFFF).empty());
}

TEST(D3DContext, FallbackSwitchesToProcessorDrawingAndSaysSo) {
  HeadlessLogCapture log;
  ResetEngineState();
  // Both switches start opposite to the values expected after the fallback.
  gSettings.gpu_layer_drawing = 1;
  gSettings.smooth_scaling = 0;
  GpuFallback();
  EXPECT_EQ(gSettings.gpu_layer_drawing, 0);
  EXPECT_EQ(gSettings.gpu_mode_selected, 0);
  EXPECT_EQ(gSettings.smooth_scaling, 1);
  // Comparing the whole log also shows that one message box appears and nothing else is logged.
  EXPECT_EQ(log.Read(),
            "msgbox\tcaption=\ttext=GPU描画が出来ませんでした。CPU描画に移行します。\tstyle=0\t"
            "answer=1\n");
  // The settings are global, so the switched values must not reach later tests.
  ResetEngineState();
}

void SetFailSwitch(const char* steps) {
#ifdef _WIN32
  // An empty value removes the variable here, while setenv keeps it as an empty string; either way
  // no step may fail.
  _putenv_s("QV_TEST_D3D_FAIL", steps);
#else
  setenv("QV_TEST_D3D_FAIL", steps, 1);
#endif
}

TEST(D3DContext, TestSwitchNamesWholeSteps) {
  SetFailSwitch("GetBackBuffer,PixelShader");
  EXPECT_TRUE(D3DStepFails("GetBackBuffer"));
  EXPECT_TRUE(D3DStepFails("PixelShader"));
  // A plain substring search would wrongly find this in PixelShader.
  EXPECT_FALSE(D3DStepFails("Pixel"));
  EXPECT_FALSE(D3DStepFails("CreateDevice"));
  // The answer must follow the change, so the variable cannot be read just once and kept.
  SetFailSwitch("");
  EXPECT_FALSE(D3DStepFails("GetBackBuffer"));
}

}  // namespace
}  // namespace qv
