#include "render/d3d_layer_rules.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// The threshold takes 256 / softness in whole numbers: a softness of 3 gives 85, not 85.33.
TEST(D3DLayerRules, MaskFadeValue) {
  const struct {
    int32_t opacity, softness;
    float fade;
  } cases[] = {
      {256, 256, 129.0f / 256.0f},        // hard edge, full opacity: every mask value shows
      {0, 256, 0.0f},                     // nothing shows
      {256, 3, 256.0f * 213 / 65536.0f},  // 85 + 128
      {128, 1, 128.0f * 384 / 65536.0f},
      {200, 300, 200.0f * 128 / 65536.0f},  // softer than 256: the quotient is 0
      {256, 0, 0.0f},                       // no mask pass
      {256, -4, 0.0f},
  };
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(MaskFadeValue(c.opacity, c.softness), c.fade) << c.opacity << "/" << c.softness;
}

// A picture of the client's size read back from a surface of the set-up's size gets only the part
// the surface has.
TEST(D3DLayerRules, ReadBackOverlap) {
  const struct {
    int32_t width, height, surface_width, surface_height, copy_width, copy_height;
  } cases[] = {
      {640, 480, 640, 480, 640, 480}, {800, 600, 640, 480, 640, 480},
      {640, 480, 800, 600, 640, 480}, {800, 400, 640, 480, 640, 400},
      {0, 480, 640, 480, 0, 0},       {640, 480, 0, 0, 0, 0},
      {-5, 480, 640, 480, 0, 0},
  };
  for (const auto& c : cases) {
    const ReadBackArea area = ReadBackOverlap(c.width, c.height, c.surface_width, c.surface_height);
    EXPECT_EQ(area.width, c.copy_width) << c.width << "x" << c.height;
    EXPECT_EQ(area.height, c.copy_height) << c.width << "x" << c.height;
  }
}

}  // namespace
}  // namespace qv
