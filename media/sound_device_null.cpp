// The fake sound device of the headless build (see sound_device_fake.h).
#include <algorithm>
#include <cstring>

#include "media/sound_device_fake.h"

namespace qv {

FakeSoundDevice gFakeSoundDevice;

namespace {
// How far the write cursor runs ahead of the play cursor (DirectSound keeps roughly this much).
constexpr uint32_t kWriteLead = 64;

// Wraps at the buffer's size, which must not be 0. With a size of 1000 and a play cursor of 980,
// (980 + 64) % 1000 puts the write cursor at 44.
void PlaceWriteCursor(SoundDeviceBuffer* buffer) {
  buffer->write_cursor = (buffer->play_cursor + kWriteLead) % buffer->size;
}
}  // namespace

void StartOpeningSoundDevice() {}
void DropOpeningSoundDevice() {}

void OpenFakeSoundDevice() { gFakeSoundDevice.open = true; }

// The list owns its buffers, so they are deleted before the assignment drops the pointers. The
// assignment also clears the requested failures and the write logs, so ids start again from 0.
void ResetFakeSoundDevice() {
  for (SoundDeviceBuffer* buffer : gFakeSoundDevice.buffers) delete buffer;
  gFakeSoundDevice = FakeSoundDevice();
}

void AdvanceFakeBuffer(SoundDeviceBuffer* buffer, uint32_t bytes) {
  if (!buffer || !buffer->playing) return;
  // The sum is taken in 64 bits so that a large step cannot overflow before the modulo. At 900 of
  // 1000, a step of 250 lands on 150.
  buffer->play_cursor =
      static_cast<uint32_t>((uint64_t{buffer->play_cursor} + bytes) % buffer->size);
  PlaceWriteCursor(buffer);
}

bool SoundDeviceOpen() { return gFakeSoundDevice.open; }
void CloseSoundDevice() { gFakeSoundDevice.open = false; }

SoundDeviceBuffer* CreateDeviceBuffer(const SoundPcmFormat& format, uint32_t size) {
  // A size of 0 is refused because both cursors are computed modulo the size.
  if (!gFakeSoundDevice.open || gFakeSoundDevice.fail_create || size == 0) return nullptr;
  auto* buffer = new SoundDeviceBuffer;
  buffer->format = format;
  buffer->size = size;
  buffer->bytes.assign(size, 0);
  buffer->frequency = format.rate;
  PlaceWriteCursor(buffer);
  // Taken before the new log is added, so the id is that log's index.
  buffer->id = static_cast<uint32_t>(gFakeSoundDevice.written.size());
  gFakeSoundDevice.written.emplace_back();
  gFakeSoundDevice.buffers.push_back(buffer);
  return buffer;
}

void ReleaseDeviceBuffer(SoundDeviceBuffer* buffer) {
  auto& list = gFakeSoundDevice.buffers;
  auto found = std::find(list.begin(), list.end(), buffer);
  // A null pointer or a buffer already released is not in the list and is ignored before anything
  // reads through it.
  if (found == list.end()) return;
  if (!gFakeSoundDevice.open) ++gFakeSoundDevice.released_after_close;
  list.erase(found);
  delete buffer;
}

bool DeviceBufferPlay(SoundDeviceBuffer* buffer) {
  if (!buffer || gFakeSoundDevice.fail_play) return false;
  buffer->playing = true;
  buffer->play_cursor = 0;
  PlaceWriteCursor(buffer);
  return true;
}

bool DeviceBufferStop(SoundDeviceBuffer* buffer) {
  if (!buffer) return false;
  buffer->playing = false;
  return true;
}

bool DeviceBufferPosition(SoundDeviceBuffer* buffer, uint32_t* play_cursor,
                          uint32_t* write_cursor) {
  if (!buffer || gFakeSoundDevice.fail_position) return false;
  *play_cursor = buffer->play_cursor;
  *write_cursor = buffer->write_cursor;
  return true;
}

bool DeviceBufferWrite(SoundDeviceBuffer* buffer, uint32_t offset, const uint8_t* data,
                       uint32_t size) {
  if (!buffer || gFakeSoundDevice.fail_lock || offset >= buffer->size || size > buffer->size)
    return false;
  // A write past the end goes on at the start: 250 bytes at offset 900 of 1000 put 100 at the end
  // and 150 at the front.
  const uint32_t first = std::min(size, buffer->size - offset);
  std::memcpy(buffer->bytes.data() + offset, data, first);
  std::memcpy(buffer->bytes.data(), data + first, size - first);
  std::vector<uint8_t>& log = gFakeSoundDevice.written[buffer->id];
  log.insert(log.end(), data, data + size);
  return true;
}

bool DeviceBufferRead(SoundDeviceBuffer* buffer, uint32_t offset, uint8_t* out, uint32_t size) {
  // Unlike a write, a read does not wrap and must fit before the end of the buffer.
  if (!buffer || gFakeSoundDevice.fail_lock || offset >= buffer->size ||
      size > buffer->size - offset)
    return false;
  std::memcpy(out, buffer->bytes.data() + offset, size);
  return true;
}

void DeviceBufferSetVolume(SoundDeviceBuffer* buffer, int32_t volume) {
  if (buffer) buffer->volume = volume;
}
void DeviceBufferSetPan(SoundDeviceBuffer* buffer, int32_t pan) {
  if (buffer) buffer->pan = pan;
}
void DeviceBufferSetFrequency(SoundDeviceBuffer* buffer, uint32_t frequency) {
  if (buffer) buffer->frequency = frequency;
}

}  // namespace qv
