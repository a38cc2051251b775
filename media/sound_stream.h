// Sound streaming: from a file image in memory to the device buffer. The whole file is read into
// memory; Ogg Vorbis is decoded through vorbisfile over our memory callbacks, one decoder kept
// open with the image and sought only where a fill does not go on from the last one (a seek, a
// loop back); WAVE PCM is copied straight from the image,
// compressed WAVE is converted once to PCM at open. Each sound has one looping buffer of one
// second; every tick refills the half the play cursor has left. Loop points, repeat counts,
// silent lead-ins (negative start positions), the play position and the end of playback are
// handled here. Positions in ms become bytes as ms x bytes per second / 1000 in 64 bits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/object_tree.h"
#include "media/sound_record.h"

namespace qv {

// Bytes the staging buffer holds beyond half a buffer, and the carry between fills.
inline constexpr uint32_t kSoundCarryBytes = 4096;
// The largest buffer (one second of PCM) the engine makes: 8 channels of 32-bit 192 kHz fit;
// more is a damaged header and refused (-1070).
inline constexpr uint64_t kMaxSoundBufferBytes = 8u * 4u * 192000u;

// The silent WAVE of "ROOT": 4044 bytes, half a second of 8-bit 8 kHz mono silence.
inline constexpr uint32_t kSilentWaveBytes = 4044;
void BuildSilentWave(uint8_t* out);

int LoadSoundFile(SoundRecord* record, int64_t order_key);
int OpenSoundSource(SoundRecord* record);
int OpenOggSource(SoundRecord* record);
int OpenWaveSource(SoundRecord* record);
int CreateStreamBuffer(SoundRecord* record, uint16_t channels, uint32_t rate,
                       uint32_t bytes_per_second, uint16_t block_align, uint16_t bits);
int SeekSoundStream(SoundRecord* record, int32_t ms);
int FillSoundHalf(SoundRecord* record);
// Seeks to the start position (0 when it lies at or past the loop end) and fills the first half,
// so the buffer holds sound before it plays (a play start and a resume).
int PrimeSoundStream(SoundRecord* record);
// Bytes of the half being written: the second half takes the odd byte of an odd size.
uint32_t CurrentHalfBytes(const SoundRecord* record);

// True while the sound plays on its buffer: playing, ramping or fading out, and paused by nothing.
bool SoundStreaming(const SoundRecord* record);
// While the program stops, every sound that is not idle is quietened and set idle: true then.
bool QuietenWhenStopping(ObjectNode* node, SoundRecord* record);
int TrackSoundPositions(ObjectNode* first);
void UnloadSound(SoundRecord* record);
void ReleaseSoundBuffers(SoundRecord* record);
void ReleaseSoundTree(ObjectNode* first);
// Stops the record's buffer when there is one; 1 when it did.
int StopSoundBuffer(SoundRecord* record);

// ms <-> bytes of the record's PCM.
int64_t SoundMsToBytes(const SoundRecord* record, int64_t ms);

// Calls fn on every node below `first` (a node, its children, its next sibling) until fn returns
// a negative value, which is returned.
template <typename Fn>
int WalkSoundNodes(ObjectNode* first, Fn&& fn) {
  for (ObjectNode* node = first; node; node = node->next_sibling) {
    if (int result = fn(node); result < 0) return result;
    if (int result = WalkSoundNodes(node->first_child, fn); result < 0) return result;
  }
  return 0;
}

}  // namespace qv
