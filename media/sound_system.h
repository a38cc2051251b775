// The sound system: one sound thread does all sound output. Script commands never touch the device;
// they append commands to the SoundCommandRing and may wait for them, and the sound thread runs
// them through the executor table, streams every playing sound into its device buffer, moves the
// volume ramps and applies the pause rules. Every tick holds the EngineLock from the ring to the
// choice of the halves to refill, decodes them outside it and takes it again briefly to put the
// decoded positions back; it sleeps outside it (3 ms while commands wait, else 20 ms), so a post
// waits at most one tick. Any error inside a tick leaves the lock, shows one box ("DEBUG Message"), sets the
// StopFlag and ends the thread; the program then closes.
//
// A sound is a node of the sound tree whose payload is a SoundRecord; folders carry one too, so a
// folder can be muted, paused and given a volume for everything below it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

#include "foundation/object_tree.h"
#include "media/sound_record.h"

namespace qv {

// Entries of the command ring; one is always left free, so at most 1023 wait at a time, and a
// post beyond that is refused with 110200.
inline constexpr uint32_t kSoundRingSize = 1024;
// The name buffer of a ring entry: names of up to 255 bytes; longer ones are refused, never cut
// (a cut name would open another file).
inline constexpr uint32_t kSoundRingNameBytes = 256;
// The order key of the built-in silent sound "ROOT": a node with this key opens the silent WAVE
// instead of a file.
inline constexpr int64_t kSilentRootOrderKey = 999999999;
// The answer of PostSoundCommand when nothing was posted.
inline constexpr int32_t kSoundNotPosted = -1;

enum SoundOpcode : uint8_t {
  kSoundOpOpen = 1,
  kSoundOpPlay = 2,
  kSoundOpPause = 3,
  kSoundOpFadeOut = 4,
  kSoundOpSetVolume = 5,
  kSoundOpSetFadeTarget = 6,
  kSoundOpSetRepeat = 7,
  kSoundOpSetLoopEnd = 8,
  kSoundOpSetStartPos = 9,
  kSoundOpSetLoopStart = 10,
  kSoundOpSetPan = 11,
  kSoundOpSetSpeed = 12,
  kSoundOpHasNode = 13,
  kSoundOpStop = 14,
  // The volumes applied again without touching a running ramp (after the enabled flag changed).
  kSoundOpApplyVolume = 15,
};
inline constexpr int kSoundOpcodeCount = 16;  // codes 1..15

struct SoundCommandRing {
  ObjectNode* node[kSoundRingSize];
  uint8_t opcode[kSoundRingSize];
  char name[kSoundRingSize][kSoundRingNameBytes];
  int32_t parameter[kSoundRingSize];
  uint32_t done[kSoundRingSize];
  // Written under the EngineLock; the thread reads them without it only to choose its sleep.
  std::atomic<uint32_t> read;
  std::atomic<uint32_t> write;
};

// An executor takes its ring index: negative = error code (the thread stops), 0 = not finished
// (the entry stays first until the next tick), positive = finished.
using SoundExecutor = int (*)(uint32_t index);

// What the focus pause looks at, read at every tick: the script's run-while-inactive switch and
// the engine's pause byte (script state the sound modules may not include), and the main window's
// active byte.
struct SoundFocusInputs {
  uint8_t run_while_inactive = 1;
  uint8_t engine_paused = 0;
  uint8_t window_active = 1;
};
using SoundFocusReader = SoundFocusInputs (*)();

struct SoundSystem {
  SoundCommandRing* ring = nullptr;
  SoundExecutor executors[kSoundOpcodeCount] = {};
  uint8_t paused_by_focus = 0;
  SoundFocusReader focus = nullptr;  // set by the program shell; none = always active
  uint32_t (*now_ms)() = nullptr;    // the sound clock (timeGetTime); none = the system clock
  bool thread_started = false;
};
extern SoundSystem gSoundSystem;

// Ring, executor table, thread, then (with sound on) the silent "ROOT" sound. 0, or -1 when the
// built-in sound cannot be made.
int StartSoundSystem();
// Allocates the ring (once) and fills the executor table.
int InitSoundCommandRing();
// Makes "ROOT" and posts volume 2, open " " and play: one silent sound loops from start-up on.
int PostInitialSoundCommands();

// Appends one command; the entry's index, or kSoundNotPosted when the ring is full (110200
// reported) or the name does not fit an entry. Takes the EngineLock.
int32_t PostSoundCommand(ObjectNode* node, uint8_t opcode, std::string_view name,
                         int32_t parameter);
// Waits (1 ms polls outside the lock) until the entry is done, or the sound thread has ended, or
// the program is stopping. Does nothing for kSoundNotPosted.
void WaitSoundCommandDone(int32_t index);
// Waits the same way until the record's state is 0.
void WaitSoundIdle(const SoundRecord* record);

// One tick (the steps after the sleep): under the lock the focus pause, the ring, fades, position
// tracking and the choice of the halves to refill; outside it their decoding; under the lock again
// the decoded state back into the records. 0, or a negative sound error code (the lock is left
// by then).
int RunSoundTick();
// The tick's three steps, for measuring how long each one holds the lock.
int BeginSoundTick();
int DecodeSoundTick();
void FinishSoundTick();
// Under the EngineLock, as a script frees a sound's node: the node's commands still in the ring
// are dropped, a tick decoding the sound meanwhile puts nothing back, and the sound system takes
// the record (the node's payload becomes null). While the program stops, a record may still hold
// its device buffer, staging and carry, file image and decoder, and a tick may be decoding from
// them outside the lock: they are released where no decode reads them, after the running tick,
// when the thread ends, or, the thread gone, before the device closes. A record holding nothing
// is freed at once.
void RetireSoundNode(ObjectNode* node);
// The thread body: ticks until the StopFlag is set or a tick fails (box, StopFlag), then unloads
// every sound and marks the thread ended.
void SoundThreadProc();
// Holds the lock for 20 ms (the buffers drain), then unloads every sound of the tree under it
// and the records scripts freed meanwhile.
void StopAllSounds();
// The box of a failed tick: the formatted text of the code and the StopFlag.
void ShowSoundError(int code);
// The text of a sound error code (Shift-JIS), formatted with the code's magnitude.
void FormatSoundError(int code, char* out, size_t size);

// The sound clock in milliseconds.
uint32_t SoundNow();
// True when there is a device and the sound switch is on.
bool SoundOn();

// Everything back to the start (tests): no thread, empty ring, executors filled again.
void ResetSoundSystem();

}  // namespace qv
