/*
 * Builds engine configuration images byte by byte and checks what ParseEngineConfig accepts,
 * refuses and derives from them. A table of images tries sizes, thread values and titles at and
 * just past their limits, pairing each result with the stop flag left behind; a second test reads
 * single fields and computed texture sizes. That flag is global, so the table loop resets the
 * engine before every image.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/engine_reset.h"
#include "foundation/engine_config.h"
#include "foundation/engine_state.h"

namespace qv {
namespace {

std::vector<uint8_t> ConfigFile(int32_t width, int32_t height, int32_t engine_thread,
                                const std::string& title) {
  std::vector<uint8_t> image(kEngineConfigHeaderBytes, 0);
  std::memcpy(&image[16], &width, 4);
  std::memcpy(&image[20], &height, 4);
  image[24] = 1;
  const uint8_t image_order[5] = {2, 1, 0, 0, 0};
  std::memcpy(&image[28], image_order, 5);
  image[36] = 2;
  image[37] = 1;
  std::memcpy(&image[40], &engine_thread, 4);
  image[44] = 1;  // debug mode
  image[48] = 2;  // sound required
  image[56] = 1;
  // The title's byte length goes in low byte first, so 129 becomes 0x81, 0x00. The text follows
  // the header without a terminator, leaving this length to mark its end.
  image[76] = static_cast<uint8_t>(title.size());
  image[77] = static_cast<uint8_t>(title.size() >> 8);
  image.insert(image.end(), title.begin(), title.end());
  return image;
}

TEST(EngineConfig, FieldsSizesAndTitles) {
  struct Case {
    const char* what;
    std::vector<uint8_t> image;
    int result;
    int32_t width, height;
    uint32_t error;
  } cases[] = {
      {"ordinary", ConfigFile(800, 600, 0, "ゲーム"), 0, 800, 600, 0},
      {"screen size", ConfigFile(0, 0, 1, ""), 0, 1280, 1024, 0},
      {"limits", ConfigFile(128, 16, 0, "t"), 0, 128, 16, 0},
      {"upper limits", ConfigFile(8192, 8192, 0, "t"), 0, 8192, 8192, 0},
      {"width 0 alone", ConfigFile(0, 600, 0, "t"), 1, 0, 0, 901020},
      {"too narrow", ConfigFile(127, 600, 0, "t"), 1, 0, 0, 901020},
      {"too tall", ConfigFile(800, 8193, 0, "t"), 1, 0, 0, 901020},
      {"engine thread 2", ConfigFile(800, 600, 2, "t"), 1, 0, 0, 901020},
      {"title of 128 bytes", ConfigFile(800, 600, 0, std::string(128, 'x')), 0, 800, 600, 0},
      {"title of 129 bytes", ConfigFile(800, 600, 0, std::string(129, 'x')), 1, 0, 0, 901000},
      {"truncated", std::vector<uint8_t>(40, 0), 1, 0, 0, 901020},
  };
  for (const Case& c : cases) {
    ResetEngineState();
    EngineConfig config;
    // A 0 by 0 image takes the screen size passed here, 1280 by 1024, while width 0 beside height
    // 600 is refused.
    EXPECT_EQ(ParseEngineConfig(c.image, 1280, 1024, &config), c.result) << c.what;
    EXPECT_EQ(StopFlag.load(), c.result ? 1 : 0) << c.what;
    if (c.result == 0) {
      EXPECT_EQ(config.client_width, c.width) << c.what;
      EXPECT_EQ(config.client_height, c.height) << c.what;
    }
  }
  // The last row fails and sets StopFlag, which would otherwise carry over into the next test.
  ResetEngineState();
}

TEST(EngineConfig, SwitchesOrdersAndDerivedSizes) {
  EngineConfig config;
  ASSERT_EQ(ParseEngineConfig(ConfigFile(800, 600, 1, ""), 1280, 1024, &config), 0);
  EXPECT_EQ(config.title, " ");  // an empty title becomes a blank
  EXPECT_EQ(config.engine_thread, 1);
  EXPECT_EQ(config.debug_mode, 1);
  EXPECT_EQ(config.sound_switch, 2);
  EXPECT_EQ(config.image_ext_order[0], 2);
  EXPECT_EQ(config.sound_ext_order[0], 2);
  EXPECT_EQ(config.render_texture_width, 1024);
  EXPECT_EQ(config.render_texture_height, 1024);
  ASSERT_EQ(ParseEngineConfig(ConfigFile(3000, 200, 0, "x"), 1280, 1024, &config), 0);
  // Each side is rounded up to a power of two by itself: 3000 gives 4096 and 200 gives 256.
  EXPECT_EQ(config.render_texture_width, 4096);
  EXPECT_EQ(config.render_texture_height, 256);
}

}  // namespace
}  // namespace qv
