// The registry read: one value of a key named by a path text into a script variable.
#pragma once

#include <cstdint>

namespace qv {

// Handler: 0 go on, -1 end the task's turn after an error.
int8_t CmdRegistryRead();

}  // namespace qv
