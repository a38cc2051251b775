// The input poll's cost on Windows, in one run: microseconds per frame's poll with joystick
// polling off and on (the system's joystick slots read through winmm, unplugged ones asked at
// most once a second), beside what asking every slot every frame would cost and beside the frame
// of a 60 Hz game; and the main loop's cursor snapshot per turn. Rounds alternate so that both
// sides see the same machine.
#include <windows.h>

#include <mmsystem.h>

#include <cstdio>

#include "bench/win/microseconds.h"
#include "foundation/key_counters.h"
#include "foundation/window.h"
#include "input/input.h"

int main() {
  using namespace qv;
  HWND window = MakeBenchMainWindow("input bench");
  if (!window) return 1;
  WindowRecord* record = gWindowRecords[0];
  record->width = 320;
  record->height = 240;
  record->active = 1;
  RegisterKeyCounterOps();
  const uint8_t joysticks = InitJoysticks();
  JOYINFOEX info = {};
  info.dwSize = sizeof info;
  info.dwFlags = JOY_RETURNX | JOY_RETURNY | JOY_RETURNBUTTONS;
  const double first = MicrosecondsPer(1, [&] { joyGetPosEx(0, &info); });
  std::printf("joystick slot 0: answer %u after %.1f us\n", joyGetPosEx(0, &info), first);
  std::printf("input poll: %u joystick slots known to the system\n", gJoysticks.count);

  constexpr int kRounds = 5, kFrames = 600;
  double off = 0, on = 0, every_slot = 0, every_slot_worst = 0, snapshot = 0;
  for (int round = 0; round < kRounds; ++round) {
    gInputSwitches.joystick_polling = 0;
    off += MicrosecondsPer(kFrames, [] { PollInputDevices(); });
    gInputSwitches.joystick_polling = joysticks;
    on += MicrosecondsPer(kFrames, [] { PollInputDevices(); });
    snapshot += MicrosecondsPer(kFrames, [] { UpdateCursorState(); });
  }
  // The frame that asks the unplugged slots again, once a second.
  double retry = 0;
  constexpr int kRetries = 3;
  for (int i = 0; i < kRetries; ++i) {
    Sleep(kJoystickRetryMs + 20);
    retry += MicrosecondsPer(1, [] { PollInputDevices(); });
  }
  // Every slot read every frame, at a frame's spacing (the system keeps its answers briefly).
  constexpr int kPacedFrames = 150;
  for (int f = 0; f < kPacedFrames; ++f) {
    Sleep(16);
    const double frame = MicrosecondsPer(1, [] {
      JoystickReading reading;
      for (uint32_t slot = 0; slot < gJoysticks.count; ++slot) ReadJoystick(slot, &reading);
    });
    every_slot += frame;
    if (frame > every_slot_worst) every_slot_worst = frame;
  }
  std::printf("input poll, joysticks off: %8.1f us per frame\n", off / kRounds);
  std::printf("input poll, joysticks on:  %8.1f us per frame\n", on / kRounds);
  std::printf("  the frame asking again:  %8.1f us, once a second\n", retry / kRetries);
  std::printf("  averaged at 60 Hz:       %8.1f us per frame\n",
              on / kRounds + retry / kRetries / 60);
  std::printf("every slot read each frame: %7.1f us per frame, the worst %.1f us\n",
              every_slot / kPacedFrames, every_slot_worst);
  std::printf("a frame at 60 Hz:          %8.1f us\n", 1e6 / 60);
  std::printf("cursor snapshot:           %8.1f us per main-loop turn\n", snapshot / kRounds);
  DestroyWindow(window);
  return 0;
}
