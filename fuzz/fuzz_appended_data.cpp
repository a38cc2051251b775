// Data appended to the program: the start-up check, the screen saver's preview bitmap as the
// engine cuts it out of its program and draws it, and the append tool's checks of a preview and
// of a pack's start. The input is the program (its first four bytes stand for the resource value).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/appended_data.h"
#include "fuzz/fuzz_support.h"
#include "tools/append_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qv::AppendedDataInfo info;
  if (qv::fuzz::ClassifyProgram(std::string_view(reinterpret_cast<const char*>(data), size),
                                &info) != 1)
    return 0;
  std::string error;
  uint64_t start = 0;
  if (qv::AppendedPreviewStart(info, size, &start)) {
    const std::vector<uint8_t> preview(data + start, data + start + info.preview_size);
    qv::PreviewBitmap bitmap;
    if (qv::ParsePreviewBitmap(preview, &bitmap)) {
      // The preview window draws the rows straight from the image: they must all be there.
      const size_t stride = (static_cast<size_t>(bitmap.width) * 3 + 3) & ~size_t{3};
      if (bitmap.pixel_offset + stride * static_cast<size_t>(bitmap.height) > preview.size())
        __builtin_trap();
    }
    qv::CheckPreviewBitmap(preview, &error);
  }
  const uint64_t pack = uint64_t{info.exe_size} + info.pack_offset;
  if (pack <= size) qv::CheckPackStart(std::span<const uint8_t>(data + pack, size - pack), &error);
  return 0;
}
