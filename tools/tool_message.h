// Messages of the data tools: a failing step describes the fault in words for the person running
// the tool and returns its code, in one statement.
#pragma once

#include <string>

namespace qv {

// Formats the message into *error (when error is not null; cut at 511 bytes) and returns code.
[[gnu::format(printf, 3, 4)]] int FailWith(std::string* error, int code, const char* format, ...);

}  // namespace qv
