// The headless twin of the sound device, for tests: buffers live in memory, their play cursor
// moves only when a test moves it, and every write is kept in order so that what a sound would
// have played can be compared with a straight decode of its file.
#pragma once

#include <cstdint>
#include <vector>

#include "media/sound_device.h"

namespace qv {

struct SoundDeviceBuffer {
  SoundPcmFormat format{};
  uint32_t size = 0;
  std::vector<uint8_t> bytes;
  uint32_t play_cursor = 0;
  uint32_t write_cursor = 0;
  bool playing = false;
  int32_t volume = 0;
  int32_t pan = 0;
  uint32_t frequency = 0;
  uint32_t id = 0;  // creation order, the index of its bytes in FakeSoundDevice::written
};

struct FakeSoundDevice {
  bool open = false;
  // Failures a test asks for.
  bool fail_create = false;
  bool fail_play = false;
  bool fail_position = false;
  bool fail_lock = false;
  std::vector<SoundDeviceBuffer*> buffers;  // live buffers, oldest first
  // Buffers released after the device closed: DirectSound frees a device's buffers with it, so
  // on Windows each would be released a second time.
  uint32_t released_after_close = 0;
  // Every write to each buffer ever made, in order; kept after the buffer is released.
  std::vector<std::vector<uint8_t>> written;
};
extern FakeSoundDevice gFakeSoundDevice;

// Opens the fake device (what the headless InitDirectSound does when the machine has one).
void OpenFakeSoundDevice();
// Moves a buffer's play cursor by `bytes` (wrapping); the write cursor stays a little ahead of it
// as on a real device.
void AdvanceFakeBuffer(SoundDeviceBuffer* buffer, uint32_t bytes);
// Releases every buffer and closes the device (tests).
void ResetFakeSoundDevice();

}  // namespace qv
