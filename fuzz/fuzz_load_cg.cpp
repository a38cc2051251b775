// Pictures from a pack: LoadCg chooses the decoder by the entry's type byte, not by its name, so
// any decoder may meet any bytes, and a type with no decoder must be refused with its error. The
// input is a pack; every entry is loaded as a picture into a fresh payload.
#include <cstdint>
#include <string>

#include "foundation/engine_state.h"
#include "foundation/object_tree.h"
#include "foundation/pack_index.h"
#include "fuzz/fuzz_support.h"
#include "graphics/codecs/image_loader.h"
#include "graphics/graphics_hooks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool hooks = (qv::InstallGraphicsHooks(), true);
  (void)hooks;
  if (qv::fuzz::IndexOnePack(data, size)) {
    for (const std::string& name : qv::gPackIndex.names) {
      qv::ObjectNode node{};
      qv::ImagePayload* payload = qv::NewImagePayload(&node);
      if (payload) qv::LoadCg(payload, name);
      qv::FreeImagePayload(payload);
      qv::StopFlag = 0;
    }
  }
  qv::ResetPackIndex();
  qv::StopFlag = 0;
  return 0;
}
