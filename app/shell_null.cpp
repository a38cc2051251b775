// Headless twin of the shell's verbs (see shell.h): a machine with one 1920 x 1080 screen of 32
// bits, a Windows newer than the engine's table lists, no devices, no other instance and a
// writable folder. Each verb is recorded; the ones that can fail answer what a test sets.
#include <snappy-c.h>

#include <thread>

#include "app/shell.h"
#include "foundation/engine_config.h"
#include "foundation/startup.h"
#include "foundation/window.h"
#include "media/sound_device_fake.h"
#include "script/save_data.h"

namespace qv {

NullShell gNullShell;

namespace {
int SnappyCompress(const char* source, size_t length, char* destination, size_t* room) {
  return snappy_compress(source, length, destination, room) == SNAPPY_OK ? 0 : -1;
}
int SnappyUncompress(const char* source, size_t length, char* destination, size_t* room) {
  return snappy_uncompress(source, length, destination, room) == SNAPPY_OK ? 0 : -1;
}
}  // namespace

int NullVerb(const char* name, int answer) {
  if (gNullShell.record) gNullShell.calls.emplace_back(name);
  auto found = gNullShell.answers.find(name);
  return found == gNullShell.answers.end() ? answer : found->second;
}

void QuerySystemCaps() {
  NullVerb("QuerySystemCaps", 0);
  gStartup.os_version_code = OsVersionCodeForBuild(0);
  unsigned processors = std::thread::hardware_concurrency();
  gSystemCaps.processor_count = static_cast<int8_t>(processors == 0   ? 1
                                                    : processors > 64 ? 64
                                                                      : processors);
  gSystemCaps.worker_count =
      WorkerCountFor(gSystemCaps.processor_count, gSystemCaps.worker_min, gSystemCaps.worker_max);
  gSystemCaps.screen_width = 1920;
  gSystemCaps.screen_height = 1080;
  gSystemCaps.colour_depth = 32;
}

void StartSettingsTool() { NullVerb("StartSettingsTool", 0); }
// The headless engine has the library's compressor built in: snappy, as our "QVSnp.dll" uses it.
int LoadQvSnp() {
  gVariableCodec = {snappy_max_compressed_length, SnappyCompress, SnappyUncompress};
  return NullVerb("LoadQvSnp", 0);
}
bool TakeInstanceMutex(int, const char*) { return NullVerb("TakeInstanceMutex", 1) != 0; }
void ReleaseInstanceMutex(int) { NullVerb("ReleaseInstanceMutex", 0); }
void ReleaseInstanceMutexes() { NullVerb("ReleaseInstanceMutexes", 0); }
void ActivateRunningInstance(const char*) { NullVerb("ActivateRunningInstance", 0); }
void ProbeWritable() { NullVerb("ProbeWritable", 0); }
int CheckRequiredResource() { return NullVerb("CheckRequiredResource", 0); }
void InitCommonControlsLibrary() { NullVerb("InitCommonControlsLibrary", 0); }
void DisableDesktopComposition() { NullVerb("DisableDesktopComposition", 0); }
int CreateMainWindow(WindowRecord*) { return NullVerb("CreateMainWindow", 0); }
void SettleCursorAndInput() { NullVerb("SettleCursorAndInput", 0); }
void InitTimerResolution() { NullVerb("InitTimerResolution", 0); }
void LoadOptionalLibraries() { NullVerb("LoadOptionalLibraries", 0); }

// The machine has a sound device when the test says so; it is then the fake one.
int InitDirectSound() {
  const int answer = NullVerb("InitDirectSound", -1);
  if (answer == 0) OpenFakeSoundDevice();
  return answer;
}

// The frames stay on the thread that runs the loop.
void StartEngineThread() {
  NullVerb("StartEngineThread", 0);
  gEngineConfig.engine_thread = 0;
}

void RedrawDesktop() { NullVerb("RedrawDesktop", 0); }
void ShowMainWindowAfterFirstFrame() { NullVerb("ShowMainWindowAfterFirstFrame", 0); }

// Without a window to destroy, the close ends the loop at once.
void PostCloseToMainWindow() {
  NullVerb("PostCloseToMainWindow", 0);
  gStartup.loop_running = 0;
}

void StopWindowThread() { NullVerb("StopWindowThread", 0); }
void RestoreCursor() { NullVerb("RestoreCursor", 0); }
// Every frame: not recorded, so that the frame's verbs stay readable.
void ApplyDragRequest() { gWindowEvents.drag_request = 0; }
void EndTimerResolution() { NullVerb("EndTimerResolution", 0); }
void FreeQvSnp() {
  gVariableCodec = VariableCodec();
  NullVerb("FreeQvSnp", 0);
}
void FreeOptionalLibraries() { NullVerb("FreeOptionalLibraries", 0); }

}  // namespace qv
