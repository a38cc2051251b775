// The sound device on Windows: DirectSound, one secondary buffer per playing sound.
#include <windows.h>
// The wave format types come from the multimedia headers, which the lean windows.h leaves out.
#include <mmsystem.h>

#include <mmreg.h>

#include <dsound.h>

#include <cstring>
#include <mutex>
#include <utility>

#include "foundation/background_task.h"
#include "foundation/com_ref.h"
#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/message_box.h"
#include "foundation/window.h"
#include "media/sound_device.h"

namespace qv {

struct SoundDeviceBuffer {
  ComRef<IDirectSoundBuffer> buffer;
  uint32_t size;
};

namespace {

ComRef<IDirectSound> gDirectSound;

// The device opened ahead of InitDirectSound, and DirectSoundCreate's answer; a device dropped
// before the opening ended is released by the opening itself.
struct EarlyOpening {
  BackgroundTask task;
  bool started = false;
  std::mutex lock;
  bool dropped = false;  // these three under the lock while the task runs
  ComRef<IDirectSound> device;
  HRESULT result = E_FAIL;
};
EarlyOpening gEarly;

// The device opened ahead, or the answer of opening it now.
HRESULT OpenDevice(IDirectSound** device) {
  if (!gEarly.started) return DirectSoundCreate(nullptr, device, nullptr);
  gEarly.task.Wait();
  gEarly.started = false;
  *device = gEarly.device.Detach();
  return gEarly.result;
}

// The failures of DirectSoundCreate that the player can do something about get a box.
const char* CreateFailureText(HRESULT result) {
  switch (result) {
    case DSERR_ALLOCATED:
      return "サウンドリソースが使用中でした。他の音楽プレーヤー等、起動、常駐しているソフトが"
             "あれば終了させてください。";
    case DSERR_NODRIVER:
      return "利用可能なサウンドドライバが存在しませんでした。起動にはサウンド機能が正常に動作"
             "している必要があります。";
    case E_OUTOFMEMORY:
      return "メモリ不足です。";
    case E_INVALIDARG:
      return "無効なパラメータです。";
    case CLASS_E_NOAGGREGATION:
      return "このオブジェクトは集合体をサポートしません。";
    default:
      return nullptr;
  }
}

// A buffer whose memory the system took back (another program in exclusive mode) is restored
// once before giving up.
bool LockRegion(IDirectSoundBuffer* buffer, uint32_t offset, uint32_t size, void** p1, DWORD* n1,
                void** p2, DWORD* n2) {
  HRESULT result = buffer->Lock(offset, size, p1, n1, p2, n2, 0);
  if (result == DSERR_BUFFERLOST) {
    buffer->Restore();
    result = buffer->Lock(offset, size, p1, n1, p2, n2, 0);
  }
  return SUCCEEDED(result);
}

}  // namespace

void StartOpeningSoundDevice() {
  if (gEarly.started) return;
  gEarly.started = true;
  gEarly.task.Start([] {
    ComRef<IDirectSound> device;
    const HRESULT result = DirectSoundCreate(nullptr, device.put(), nullptr);
    std::lock_guard<std::mutex> guard(gEarly.lock);
    if (gEarly.dropped) device.Reset();
    gEarly.device = std::move(device);
    gEarly.result = result;
  });
}

void DropOpeningSoundDevice() {
  if (!gEarly.started) return;
  std::lock_guard<std::mutex> guard(gEarly.lock);
  gEarly.dropped = true;
  gEarly.device.Reset();
}

int InitDirectSound() {
  HRESULT result = OpenDevice(gDirectSound.put());
  if (FAILED(result)) {
    gDirectSound.Forget();
    if (const char* text = CreateFailureText(result))
      ShowMessageBox("サウンド初期化エラー", text, kMbOk);
    return -1;
  }
  HWND window = gWindowRecords[0] ? static_cast<HWND>(gWindowRecords[0]->handle) : nullptr;
  if (FAILED(gDirectSound->SetCooperativeLevel(window, DSSCL_PRIORITY))) {
    ReportError(kErrSoundCooperativeLevel, false);
    gDirectSound.Reset();
    return -1;
  }
  return 0;
}

bool SoundDeviceOpen() { return static_cast<bool>(gDirectSound); }

void CloseSoundDevice() {
  if (gEarly.started) {  // opened ahead for a start-up that ended before taking it
    ComRef<IDirectSound> early;
    if (FAILED(OpenDevice(early.put()))) early.Forget();
  }
  gDirectSound.Reset();
}

SoundDeviceBuffer* CreateDeviceBuffer(const SoundPcmFormat& format, uint32_t size) {
  if (!gDirectSound) return nullptr;
  WAVEFORMATEX wave = {};
  wave.wFormatTag = WAVE_FORMAT_PCM;
  wave.nChannels = format.channels;
  wave.nSamplesPerSec = format.rate;
  wave.nAvgBytesPerSec = format.bytes_per_second;
  wave.nBlockAlign = format.block_align;
  wave.wBitsPerSample = format.bits;
  // The description's size is sizeof: the structure is wider on x86_64 than the 20 bytes of a
  // 32-bit build, and DirectSound refuses any other size.
  DSBUFFERDESC desc = {};
  desc.dwSize = sizeof(desc);
  desc.dwFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS | DSBCAPS_CTRLVOLUME |
                 DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY | DSBCAPS_LOCSOFTWARE;
  desc.dwBufferBytes = size;
  desc.lpwfxFormat = &wave;
  IDirectSoundBuffer* buffer = nullptr;
  if (FAILED(gDirectSound->CreateSoundBuffer(&desc, &buffer, nullptr)) || !buffer) return nullptr;
  return new SoundDeviceBuffer{ComRef<IDirectSoundBuffer>(buffer), size};
}

void ReleaseDeviceBuffer(SoundDeviceBuffer* buffer) {
  delete buffer;  // its buffer goes with it
}

bool DeviceBufferPlay(SoundDeviceBuffer* buffer) {
  if (!buffer) return false;
  buffer->buffer->SetCurrentPosition(0);
  return SUCCEEDED(buffer->buffer->Play(0, 0, DSBPLAY_LOOPING));
}

bool DeviceBufferStop(SoundDeviceBuffer* buffer) {
  return buffer && SUCCEEDED(buffer->buffer->Stop());
}

bool DeviceBufferPosition(SoundDeviceBuffer* buffer, uint32_t* play_cursor,
                          uint32_t* write_cursor) {
  if (!buffer) return false;
  DWORD play = 0, write = 0;
  if (FAILED(buffer->buffer->GetCurrentPosition(&play, &write))) return false;
  *play_cursor = play;
  *write_cursor = write;
  return true;
}

bool DeviceBufferWrite(SoundDeviceBuffer* buffer, uint32_t offset, const uint8_t* data,
                       uint32_t size) {
  if (!buffer) return false;
  void* p1 = nullptr;
  void* p2 = nullptr;
  DWORD n1 = 0, n2 = 0;
  if (!LockRegion(buffer->buffer.get(), offset, size, &p1, &n1, &p2, &n2)) return false;
  const DWORD first = n1 < size ? n1 : size;
  std::memcpy(p1, data, first);
  if (p2 && n2 > 0 && size > first)
    std::memcpy(p2, data + first, n2 < size - first ? n2 : size - first);
  buffer->buffer->Unlock(p1, n1, p2, n2);  // nothing to do when it fails
  return true;
}

bool DeviceBufferRead(SoundDeviceBuffer* buffer, uint32_t offset, uint8_t* out, uint32_t size) {
  if (!buffer) return false;
  void* p1 = nullptr;
  void* p2 = nullptr;
  DWORD n1 = 0, n2 = 0;
  if (!LockRegion(buffer->buffer.get(), offset, size, &p1, &n1, &p2, &n2)) return false;
  const bool whole = n1 >= size;
  if (whole) std::memcpy(out, p1, size);
  buffer->buffer->Unlock(p1, n1, p2, n2);
  return whole;
}

void DeviceBufferSetVolume(SoundDeviceBuffer* buffer, int32_t volume) {
  if (buffer) buffer->buffer->SetVolume(volume);
}
void DeviceBufferSetPan(SoundDeviceBuffer* buffer, int32_t pan) {
  if (buffer) buffer->buffer->SetPan(pan);
}
void DeviceBufferSetFrequency(SoundDeviceBuffer* buffer, uint32_t frequency) {
  if (buffer) buffer->buffer->SetFrequency(frequency);
}

}  // namespace qv
