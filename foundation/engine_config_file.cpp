/*
 * Builds the byte image of an engine configuration, a fixed header followed directly by the title,
 * at the same offsets ParseEngineConfig reads.
 */
#include "foundation/engine_config_file.h"

#include <cstring>

#include "foundation/byte_reader.h"

namespace qv {

std::vector<uint8_t> WriteEngineConfig(const EngineConfig& config, uint32_t data_version) {
  // Zero filling gives header bytes that no store below reaches a defined value.
  std::vector<uint8_t> out(kEngineConfigHeaderBytes + config.title.size(), 0);
  std::memcpy(&out[kConfigMagic], kEngineConfigMagic, sizeof kEngineConfigMagic);
  StoreU32(&out[kConfigVersion], data_version);
  StoreU32(&out[kConfigClientWidth], static_cast<uint32_t>(config.client_width));
  StoreU32(&out[kConfigClientHeight], static_cast<uint32_t>(config.client_height));
  // ParseEngineConfig takes just the byte at this offset, not the whole 32-bit field.
  StoreU32(&out[kConfigShowAfterFirstFrame], config.show_after_first_frame);
  std::memcpy(&out[kConfigImageExtOrder], config.image_ext_order, kImageExtOrderBytes);
  std::memcpy(&out[kConfigSoundExtOrder], config.sound_ext_order, kSoundExtOrderBytes);
  StoreU32(&out[kConfigEngineThread], config.engine_thread);
  StoreU32(&out[kConfigDebugMode], config.debug_mode);
  StoreU32(&out[kConfigSoundSwitch], config.sound_switch);
  StoreU32(&out[kConfigResizable], config.resizable);
  StoreU32(&out[kConfigFramed], config.framed);
  StoreU16(&out[kConfigTitleLength], static_cast<uint16_t>(config.title.size()));
  // With an empty title the vector ends at the header, so indexing there would be out of range.
  // ParseEngineConfig turns the zero length into a one-space title.
  if (!config.title.empty())
    std::memcpy(&out[kEngineConfigHeaderBytes], config.title.data(), config.title.size());
  return out;
}

}  // namespace qv
