/*
 * Refills the halves of looping device buffers in three steps that share one vector.
 * QueueSoundFills picks the half and copies the record, DecodeSoundFills works on the copies and
 * counts them, and CommitSoundFills takes that count and writes the results back, so they must run
 * in this order.
 */
#include "media/sound_fills.h"

#include "media/sound_device.h"
#include "media/sound_mixer.h"
#include "media/sound_stream.h"
#include "media/sound_system.h"

namespace qv {

int QueueSoundFills(ObjectNode* first, std::vector<SoundFill>* fills) {
  fills->clear();
  return WalkSoundNodes(first, [fills](ObjectNode* node) {
    SoundRecord* record = SoundRecordOf(node);
    if (!record || record->state == 0) return 0;
    if (QuietenWhenStopping(node, record) || !SoundStreaming(record)) return 0;
    if (!record->sound_buffer) return -330;
    uint32_t play = 0, write = 0;
    if (!DeviceBufferPosition(record->sound_buffer, &play, &write)) return -340;
    // With a buffer of 8000, marker 1 and a write cursor at 500, the second half at 4000 is
    // queued. The marker becomes 2, so nothing more is queued until the cursor passes 4000.
    const uint32_t half = record->buffer_size / 2;
    if (record->half_flag == 1 && write < half) {
      record->half_offset = half;
      record->half_flag = 2;
    } else if (record->half_flag == 2 && write > half) {
      record->half_offset = 0;
      record->half_flag = 1;
    } else {
      return 0;
    }
    // Copied after the marker moved, so the decode sees the new half_offset.
    fills->push_back({record, *record});
    return 0;
  });
}

int DecodeSoundFills(std::vector<SoundFill>* fills, size_t* decoded) {
  // Only the copies are touched here: a script may clear a fill's record pointer meanwhile.
  for (*decoded = 0; *decoded < fills->size(); ++*decoded) {
    if (int code = FillSoundHalf(&(*fills)[*decoded].work); code < 0) return code;
  }
  return 0;
}

void CommitSoundFills(std::vector<SoundFill>* fills, size_t decoded) {
  for (size_t i = 0; i < decoded && i < fills->size(); ++i) {
    SoundRecord* r = (*fills)[i].record;
    if (!r) continue;
    const SoundRecord& w = (*fills)[i].work;
    r->repeat = w.repeat;
    r->loop_back_ms = w.loop_back_ms;
    r->pending_loop_back_ms = w.pending_loop_back_ms;
    r->pending_loop_end_ms = w.pending_loop_end_ms;
    r->decode_position = w.decode_position;
    r->read_position = w.read_position;
    r->carry_length = w.carry_length;
    r->pending_silence = w.pending_silence;
  }
  fills->clear();
}

void ForgetSoundFill(std::vector<SoundFill>* fills, const SoundRecord* record) {
  // Cleared, not erased, so the indices and the decoded count stay right.
  for (SoundFill& fill : *fills)
    if (fill.record == record) fill.record = nullptr;
}

}  // namespace qv
