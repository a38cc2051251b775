// Off Windows the C library's converter knows code page 932.
#include <iconv.h>

#include <cerrno>

#include "foundation/utf8_text.h"

namespace qv {

std::string SjisToUtf8(std::string_view text) {
  std::string utf8;
  iconv_t converter = iconv_open("UTF-8", "CP932");
  if (converter == reinterpret_cast<iconv_t>(-1)) return utf8;
  char* in = const_cast<char*>(text.data());
  size_t in_left = text.size();
  char buffer[256];
  while (in_left > 0) {
    char* out = buffer;
    size_t out_left = sizeof buffer;
    const size_t done = iconv(converter, &in, &in_left, &out, &out_left);
    utf8.append(buffer, static_cast<size_t>(out - buffer));
    if (done != static_cast<size_t>(-1) || errno == E2BIG) continue;
    // Not Shift-JIS (or cut after a lead byte): that byte becomes U+FFFD.
    utf8 += "\xEF\xBF\xBD";
    ++in;
    --in_left;
  }
  iconv_close(converter);
  return utf8;
}

}  // namespace qv
