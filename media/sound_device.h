// The sound device: the few verbs the sound thread needs from DirectSound. One looping buffer per
// playing sound, written half by half while the other half plays. The Windows layer answers them
// with DirectSound; the headless twin is a fake device whose play cursor a test moves, and which
// keeps every half written so that tests can read back exactly what would have been heard.
//
// Only the sound thread calls the buffer verbs, except the level meter's read, which the info
// command makes under the EngineLock. Every verb on a null buffer does nothing and fails.
#pragma once

#include <cstdint>

namespace qv {

// The PCM format of a buffer (the Windows WAVEFORMATEX fields that matter, tag 1).
struct SoundPcmFormat {
  uint16_t tag;
  uint16_t channels;
  uint32_t rate;
  uint32_t bytes_per_second;
  uint16_t block_align;
  uint16_t bits;
};

struct SoundDeviceBuffer;

// Opens the default device for the main window: 0 on success. A device that cannot be made shows
// its box (caption "サウンド初期化エラー") for the results that have one and answers non-zero;
// the game then runs silent unless sound is required.
int InitDirectSound();
// Opening the device is the slowest step of start-up, and needs nothing of the main window until
// its cooperative level is set: start-up begins the opening on a thread of its own before the
// configuration is read, and InitDirectSound takes the device it opened (or its failure, whose box
// InitDirectSound shows as before). Closing the device waits for an opening still running and
// closes what it opened. The headless twin opens nothing ahead.
void StartOpeningSoundDevice();
// The configuration turned sound off: the device opened ahead is released without waiting for
// the opening (the opening releases it when it ends later).
void DropOpeningSoundDevice();
// Ends the sound thread's last traces, releases what any sound still holds, then closes the
// device (shutdown, after the thread ended).
void ReleaseDirectSound();

// True while a device is open; without one every buffer operation is skipped.
bool SoundDeviceOpen();
// Closes the device (buffers must be released first).
void CloseSoundDevice();

// A looping buffer of `size` bytes with volume, pan and frequency control; null on failure.
SoundDeviceBuffer* CreateDeviceBuffer(const SoundPcmFormat& format, uint32_t size);
void ReleaseDeviceBuffer(SoundDeviceBuffer* buffer);
// Plays from byte 0, looping. False on failure.
bool DeviceBufferPlay(SoundDeviceBuffer* buffer);
bool DeviceBufferStop(SoundDeviceBuffer* buffer);
bool DeviceBufferPosition(SoundDeviceBuffer* buffer, uint32_t* play_cursor, uint32_t* write_cursor);
// Copies `size` bytes into the buffer at `offset` (wrapping at its end). False when the buffer
// cannot be locked.
bool DeviceBufferWrite(SoundDeviceBuffer* buffer, uint32_t offset, const uint8_t* data,
                       uint32_t size);
// Reads `size` bytes at `offset`; false when the buffer cannot be locked or the first locked part
// is shorter than asked.
bool DeviceBufferRead(SoundDeviceBuffer* buffer, uint32_t offset, uint8_t* out, uint32_t size);
// Hundredths of a decibel, -10000..0.
void DeviceBufferSetVolume(SoundDeviceBuffer* buffer, int32_t volume);
// -10000 (left) .. 10000 (right).
void DeviceBufferSetPan(SoundDeviceBuffer* buffer, int32_t pan);
void DeviceBufferSetFrequency(SoundDeviceBuffer* buffer, uint32_t frequency);

}  // namespace qv
