// Plays a 1 kHz sine (44100 Hz, 16-bit stereo) for 1.5 s through a streaming DirectSound secondary
// buffer, the way the engine streams music. sound_capture_test.sh records the result. The last
// line before the verdict says how long the playing took: a refill that comes late lets the ring
// play its older tone again, so on a busy machine the recording may hold more tone, at most the
// time the playing took beyond its 1.7 s.
// Exit codes: 0 played; 77 no sound device (DirectSoundCreate failed); 1 any other failure.
#include <windows.h>
#include <mmsystem.h>
#include <dsound.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kFrameBytes = kChannels * 2;
constexpr double kToneHz = 1000.0;
constexpr double kAmplitude = 0.5;                       // -6 dBFS peak
constexpr DWORD kToneFrames = kRate * 3 / 2;             // 1.5 s
constexpr DWORD kBufferBytes = kRate / 2 * kFrameBytes;  // 0.5 s ring, refilled while playing
constexpr DWORD kChunkBytes = kRate / 20 * kFrameBytes;  // refill granularity: 50 ms

struct ToneWriter {
  DWORD frames_written = 0;
  double phase = 0.0;

  // Tone until kToneFrames, silence after it.
  void fill(int16_t* out, DWORD frames) {
    const double step = 2.0 * 3.14159265358979323846 * kToneHz / kRate;
    for (DWORD i = 0; i < frames; ++i) {
      int16_t v = 0;
      if (frames_written < kToneFrames) {
        v = static_cast<int16_t>(std::lround(std::sin(phase) * kAmplitude * 32767.0));
        phase = std::fmod(phase + step, 2.0 * 3.14159265358979323846);
      }
      for (int c = 0; c < kChannels; ++c) *out++ = v;
      ++frames_written;
    }
  }
};

bool write_region(IDirectSoundBuffer* buffer, DWORD offset, DWORD bytes, ToneWriter& tone) {
  void* p1 = nullptr;
  void* p2 = nullptr;
  DWORD n1 = 0, n2 = 0;
  HRESULT hr = buffer->Lock(offset, bytes, &p1, &n1, &p2, &n2, 0);
  if (hr == DSERR_BUFFERLOST) {
    buffer->Restore();
    hr = buffer->Lock(offset, bytes, &p1, &n1, &p2, &n2, 0);
  }
  if (FAILED(hr)) {
    std::printf("Lock failed: 0x%08lx\n", static_cast<unsigned long>(hr));
    return false;
  }
  tone.fill(static_cast<int16_t*>(p1), n1 / kFrameBytes);
  if (p2) tone.fill(static_cast<int16_t*>(p2), n2 / kFrameBytes);
  buffer->Unlock(p1, n1, p2, n2);
  return true;
}

int play(HWND window) {
  IDirectSound* ds = nullptr;
  HRESULT hr = DirectSoundCreate(nullptr, &ds, nullptr);
  if (FAILED(hr)) {
    std::printf("DirectSoundCreate failed: 0x%08lx (no sound device); skipped\n",
                static_cast<unsigned long>(hr));
    return 77;
  }
  hr = ds->SetCooperativeLevel(window, DSSCL_PRIORITY);
  if (FAILED(hr)) {
    std::printf("SetCooperativeLevel failed: 0x%08lx\n", static_cast<unsigned long>(hr));
    ds->Release();
    return 1;
  }

  WAVEFORMATEX format = {};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = kChannels;
  format.nSamplesPerSec = kRate;
  format.wBitsPerSample = 16;
  format.nBlockAlign = kFrameBytes;
  format.nAvgBytesPerSec = kRate * kFrameBytes;

  // With DSSCL_PRIORITY the primary buffer can be set to the same format, which avoids resampling.
  DSBUFFERDESC primary_desc = {};
  primary_desc.dwSize = sizeof(primary_desc);
  primary_desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
  IDirectSoundBuffer* primary = nullptr;
  if (SUCCEEDED(ds->CreateSoundBuffer(&primary_desc, &primary, nullptr))) {
    primary->SetFormat(&format);
    primary->Release();
  }

  DSBUFFERDESC desc = {};
  desc.dwSize = sizeof(desc);
  desc.dwFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS;
  desc.dwBufferBytes = kBufferBytes;
  desc.lpwfxFormat = &format;
  IDirectSoundBuffer* buffer = nullptr;
  hr = ds->CreateSoundBuffer(&desc, &buffer, nullptr);
  if (FAILED(hr)) {
    std::printf("CreateSoundBuffer failed: 0x%08lx\n", static_cast<unsigned long>(hr));
    ds->Release();
    return 1;
  }

  ToneWriter tone;
  int result = write_region(buffer, 0, kBufferBytes, tone) ? 0 : 1;
  DWORD write_pos = 0;     // next byte to refill; data up to here (mod ring) is queued
  DWORD played_bytes = 0;  // bytes the play cursor has passed
  DWORD last_play = 0;
  // The tone, then 0.2 s of the silence behind it so the tone's end gets through the mixer before
  // Stop.
  const DWORD target = (kToneFrames + kRate / 5) * kFrameBytes;
  const DWORD start_ms = GetTickCount();
  if (result == 0 && FAILED(hr = buffer->Play(0, 0, DSBPLAY_LOOPING))) {
    std::printf("Play failed: 0x%08lx\n", static_cast<unsigned long>(hr));
    result = 1;
  }
  while (result == 0 && played_bytes < target) {
    Sleep(10);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    DWORD play = 0, write = 0;
    if (FAILED(buffer->GetCurrentPosition(&play, &write))) {
      result = 1;
      break;
    }
    played_bytes += (play + kBufferBytes - last_play) % kBufferBytes;
    last_play = play;
    // Refill everything the play cursor has released, in whole chunks.
    DWORD free_bytes = (play + kBufferBytes - write_pos) % kBufferBytes;
    while (free_bytes >= kChunkBytes) {
      if (!write_region(buffer, write_pos, kChunkBytes, tone)) {
        result = 1;
        break;
      }
      write_pos = (write_pos + kChunkBytes) % kBufferBytes;
      free_bytes -= kChunkBytes;
    }
    // A deadline far above the 1.7 s it takes, for a sound server that never moves the cursor.
    if (GetTickCount() - start_ms > 60000) {
      std::printf("play cursor stalled: %lu of %lu bytes played in 60 s\n",
                  static_cast<unsigned long>(played_bytes), static_cast<unsigned long>(target));
      result = 1;
    }
  }
  buffer->Stop();
  std::printf("played %lu frames in %lu ms\n",
              static_cast<unsigned long>(played_bytes / kFrameBytes),
              static_cast<unsigned long>(GetTickCount() - start_ms));
  buffer->Release();
  ds->Release();
  return result;
}

}  // namespace

int main() {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "qv_dsound_tone";
  RegisterClassA(&wc);
  // DirectSound wants a top-level window for its cooperative level; it never needs to be shown.
  HWND window = CreateWindowExA(0, wc.lpszClassName, "dsound_tone", WS_OVERLAPPEDWINDOW, 0, 0, 64,
                                64, nullptr, nullptr, wc.hInstance, nullptr);
  if (!window) {
    std::printf("CreateWindowExA failed: %lu\n", static_cast<unsigned long>(GetLastError()));
    return 1;
  }
  const int rc = play(window);
  DestroyWindow(window);
  std::printf("dsound_tone: %s\n", rc == 0 ? "done" : rc == 77 ? "skipped" : "FAILED");
  return rc;
}
