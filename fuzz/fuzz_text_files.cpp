// The small data files read at start-up: error texts (and formatting them with arguments), the
// engine configuration, appended-data headers and the screen saver's preview bitmap.
#include <cstdint>
#include <vector>

#include "foundation/appended_data.h"
#include "foundation/engine_config.h"
#include "foundation/engine_state.h"
#include "foundation/error_report.h"
#include "foundation/error_texts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> image(data, data + size);
  qv::ErrorTextTable table;
  if (qv::ParseErrorTexts(image, &table) == 0) {
    for (const qv::ErrorTextEntry& entry : table.entries) {
      const char* text = reinterpret_cast<const char*>(table.image.data() + entry.offset);
      qv::FormatErrorText(text, {"argument", 42, -7});
      qv::FormatErrorText(text, {});
    }
  }
  qv::EngineConfig config;
  qv::ParseEngineConfig(image, 1280, 1024, &config);
  qv::AppendedDataInfo info;
  qv::ClassifyAppendedData(size > 4 ? data[0] | (data[1] << 8) : 0, size, size >= 16 ? data : nullptr, &info);
  qv::PreviewBitmap bitmap;
  qv::ParsePreviewBitmap(image, &bitmap);
  qv::StopFlag = 0;
  return 0;
}
