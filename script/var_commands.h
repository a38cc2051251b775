// Variable commands.
#pragma once

#include <cstdint>

namespace qv {

// Assignment: position 1 names the target (a variable element, a whole variable or a writable
// system variable), position 2 the value; the first record's operator combines them.
int8_t CmdLet();

}  // namespace qv
