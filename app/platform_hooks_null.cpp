#include "app/platform_hooks.h"

namespace qv {

void InstallPlatformHooks() {}

}  // namespace qv
