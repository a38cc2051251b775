// Every unit test binary runs with the hooks of the pictures' attachments installed, as start-up
// installs them: the tiles and E-mote state a test makes are let go with their pictures.
#include <gtest/gtest.h>

#include "graphics/graphics_hooks.h"
#include "media/emote_state.h"
#include "render/texture_tiles.h"

namespace qv {
namespace {

class PictureHooksEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    InstallGraphicsHooks();
    InstallRenderHooks();
    InstallMediaHooks();
  }
};

testing::Environment* const kPictureHooks =
    testing::AddGlobalTestEnvironment(new PictureHooksEnvironment);

}  // namespace
}  // namespace qv
