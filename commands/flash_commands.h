// The Flash movie commands: open (name the file, show it over the game), close, and the query.
#pragma once

#include <cstdint>

namespace qv {

// Handlers: 0 go on, -1 end the task's turn after an error.
int8_t CmdFlashOpen();
int8_t CmdFlashClose();
int8_t CmdFlashInfo();

}  // namespace qv
