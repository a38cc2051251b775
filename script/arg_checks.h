// Range checks of command arguments (check kinds 1..28 from the command definitions). A handler
// never sees an argument that failed its check: binding stops at the first failure, reported with
// the script position.
#pragma once

#include <cstdint>

namespace qv {

// Checks v by kind; 0 passes, -1 after reporting (101000, 101010, 101020, 101030, 101210, 101220).
int CheckArgumentValue(uint8_t kind, int64_t value, const char* command_name, const char* arg_name,
                       int32_t client_width, int32_t client_height);

}  // namespace qv
