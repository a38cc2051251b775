// The refills of one tick, split so that the EngineLock covers only what scripts read. Under the
// lock a tick picks the sounds whose play cursor has left a half and takes a copy of each one's
// decoding state; outside it those copies are decoded and written to their device buffers; under
// the lock again the copies' state (positions, carry, repeat count, pending loop points) goes back
// into the records. A script reading a record between the two sees it as it was before the tick.
//
// The copies may point into the records' file image, staging, carry and device buffer: only the
// sound thread creates or frees those, and it is busy decoding, so they outlive the copies. A
// record is freed by a script only after a stop the sound thread ran (a stopped sound is never
// queued), or once the program is stopping; a script that frees one hands it to the sound system
// under the lock, which takes it out of the queue, so nothing goes back into freed memory, and
// releases what it holds only after the decode.
#pragma once

#include <vector>

#include "foundation/object_tree.h"
#include "media/sound_record.h"

namespace qv {

struct SoundFill {
  SoundRecord* record;
  SoundRecord work;  // decoded outside the lock
};

// Under the lock: moves every streaming sound's half marker where its play cursor asks for a
// refill and queues a copy of the sound. 0, or a negative sound error code.
int QueueSoundFills(ObjectNode* first, std::vector<SoundFill>* fills);
// Outside the lock: decodes every queued half into its device buffer, in tree order; *decoded
// gets how many were. On an error the rest are left and its code returned.
int DecodeSoundFills(std::vector<SoundFill>* fills, size_t* decoded);
// Under the lock: the decoded state of the first `decoded` fills back into their records, then
// the queue emptied.
void CommitSoundFills(std::vector<SoundFill>* fills, size_t decoded);
// Under the lock, before a record is freed: its queued fill gives nothing back.
void ForgetSoundFill(std::vector<SoundFill>* fills, const SoundRecord* record);

}  // namespace qv
