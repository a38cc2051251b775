// Every unit test runs with the hooks installed, as both program entries install them before
// anything else: the script machine's command handlers, the picture release, the window verbs.
#include <gtest/gtest.h>

#include "app/install_hooks.h"

namespace qv {
namespace {

class InstallHooksEnvironment : public testing::Environment {
 public:
  void SetUp() override { InstallHooks(); }
};

testing::Environment* const kInstallHooks =
    testing::AddGlobalTestEnvironment(new InstallHooksEnvironment);

}  // namespace
}  // namespace qv
