// The mouse command: switches keyboard, joystick and mouse input.
#pragma once

#include <cstdint>

namespace qv {

int8_t CmdMouse();

}  // namespace qv
