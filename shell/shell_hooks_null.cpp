#include "shell/shell_hooks.h"

namespace qv {

void InstallShellHooks() {}

}  // namespace qv
