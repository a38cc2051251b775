/*
 * Makes a sound node's payload and attaches it once its defaults are set, so a failed allocation
 * leaves the node as it was.
 */
#include "media/sound_record.h"

#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/memory.h"

namespace qv {

SoundRecord* CreateSoundRecord(ObjectNode* node) {
  if (!node) return nullptr;
  SoundRecord* record = AllocRecord<SoundRecord>();
  if (!record) {
    ReportError(kErrOutOfMemory, true);
    return nullptr;
  }
  record->volume = 256;
  record->fade_target = 256;
  record->fade_base = 256;
  record->pan = 256;
  record->enabled = 1;
  node->payload = record;
  return record;
}

}  // namespace qv
