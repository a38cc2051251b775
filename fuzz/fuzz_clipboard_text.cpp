// Clipboard text as a script reads it: any bytes another program put there. The result is at most
// the read limit and one trail byte more, holds no control character outside a double-byte
// character, is a run of the input's own characters in their order, and reading it again gives
// it back unchanged.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "commands/general_commands.h"
#include "foundation/sjis_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string read = qv::ClipboardTextForScript(text);
  if (read.size() > qv::kClipboardReadBytes + 1) std::abort();
  // Each character of the result is the next kept character of the input.
  size_t from = 0;
  for (size_t i = 0; i < read.size();) {
    const size_t length = qv::SjisCharLength(read, i);
    if (length == 1 && static_cast<uint8_t>(read[i]) < 0x20) std::abort();
    while (from < text.size() && text.compare(from, qv::SjisCharLength(text, from),
                                              read, i, length) != 0)
      from += qv::SjisCharLength(text, from);
    if (from >= text.size()) std::abort();
    from += qv::SjisCharLength(text, from);
    i += length;
  }
  if (qv::ClipboardTextForScript(read) != read) std::abort();
  return 0;
}
