// Shift-JIS (code page 932) text to UTF-8, for outside libraries that take UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace qv {

// The UTF-8 form of the Shift-JIS text (stopping at nothing: every byte is converted). A byte
// sequence that is not Shift-JIS becomes the replacement the platform's converter chooses.
std::string SjisToUtf8(std::string_view text);

}  // namespace qv
