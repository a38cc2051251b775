// What the picture decoder fuzz targets share: each input is a whole file image, decoded into a
// fresh picture that is then freed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/engine_state.h"
#include "foundation/object_tree.h"
#include "fuzz/fuzz_support.h"
#include "graphics/codecs/image_loader.h"
#include "graphics/graphics_hooks.h"

namespace qv {

inline int FuzzDecoder(MemoryDecoder decode, const uint8_t* data, size_t size) {
  fuzz::QuietReports();
  static const bool hooks = (InstallGraphicsHooks(), true);
  (void)hooks;
  ObjectNode node{};
  ImagePayload* payload = NewImagePayload(&node);
  if (payload && decode(data, size, payload, "fuzz") == 0) FixTransparentPixels(payload);
  FreeImagePayload(payload);
  StopFlag = 0;
  return 0;
}

}  // namespace qv
