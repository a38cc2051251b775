// What the picture decoder fuzz targets share: each input is a whole file image, decoded into a
// fresh picture that is then freed. Reports and message boxes go to a log nobody reads, so that
// damaged inputs (nearly all of them) do not flood the output.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/engine_state.h"
#include "foundation/headless_log.h"
#include "foundation/object_tree.h"
#include "graphics/image_loader.h"

namespace qv {

inline int FuzzDecoder(MemoryDecoder decode, const uint8_t* data, size_t size) {
  static const bool quiet = (SetHeadlessLogPathForTest("/dev/null"), true);
  (void)quiet;
  ObjectNode node{};
  ImagePayload* payload = NewImagePayload(&node);
  if (payload && decode(data, size, payload, "fuzz") == 0) FixTransparentPixels(payload);
  FreeImagePayload(payload);
  StopFlag = 0;
  return 0;
}

}  // namespace qv
