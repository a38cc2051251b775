// The encoding of a script source: sources are Shift-JIS, and a file saved as UTF-8 without a
// byte-order mark would otherwise fail far from its cause (a kana's bytes can swallow a quote).
#pragma once

#include <cstddef>
#include <string_view>

namespace qv {

// The line (from 1) of the first multi-byte character when the text is not valid Shift-JIS but
// is valid UTF-8 with multi-byte characters; 0 otherwise.
size_t Utf8LookingLine(std::string_view text);

}  // namespace qv
