/*
 * Runs the sound thread and the command ring through which other threads reach it. A tick has
 * three stages: BeginSoundTick, under EngineLock, applies the focus pause, runs commands, moves
 * ramps and positions and queues the fills; DecodeSoundTick decodes them without the lock;
 * FinishSoundTick takes the lock again to commit them and free retired records. Callers post a
 * command and may then poll for its completion. A negative code from a tick is shown in a box,
 * stops the program and ends the thread. The ring must exist before the thread starts, and the
 * thread must be joined before the device closes.
 */
#include "media/sound_system.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "foundation/engine_config.h"
#include "foundation/engine_state.h"
#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/frame_pacing.h"
#include "foundation/memory.h"
#include "foundation/message_box.h"
#include "foundation/platform.h"
#include "foundation/startup.h"
#include "foundation/system_objects.h"
#include "media/sound_device.h"
#include "media/sound_executors.h"
#include "media/sound_fills.h"
#include "media/sound_mixer.h"
#include "media/sound_stream.h"

namespace qv {

SoundSystem gSoundSystem;

namespace {

std::thread gSoundThread;
// The halves the running tick decodes outside the lock; its capacity is kept from tick to tick.
std::vector<SoundFill> gTickFills;
// Carries the result of the decode stage to the commit, which sets it back to 0.
size_t gTickDecoded = 0;
// Records scripts freed while they still held something; see RetireSoundNode.
std::vector<SoundRecord*> gRetiredRecords;

bool HoldsSoundResources(const SoundRecord* r) {
  // Holding any one of these makes a freed record wait, since a decode outside the lock may still
  // be using them.
  return r->sound_buffer || r->staging || r->carry || r->file_image || r->ogg;
}

// Under the lock, where no decode runs.
void ReleaseRetiredRecords() {
  for (SoundRecord* record : gRetiredRecords) {
    UnloadSound(record);
    FreeMemory(record);
  }
  gRetiredRecords.clear();
}

bool RingHoldsEntries() {
  const SoundCommandRing* ring = gSoundSystem.ring;
  // Read without the lock, as it just picks the length of a sleep: a stale answer delays a command
  // by one long sleep at most.
  return ring->read.load(std::memory_order_relaxed) != ring->write.load(std::memory_order_relaxed);
}

void SleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The focus pause: sounds stand still while the engine is paused, and, unless the game runs while
// inactive, while the main window is not active.
int ApplyFocusPause(ObjectNode* first) {
  const SoundFocusInputs in = gSoundSystem.focus ? gSoundSystem.focus() : SoundFocusInputs();
  uint8_t& paused = gSoundSystem.paused_by_focus;
  int pause = -1;  // -1 nothing, 1 pause all, 0 resume all
  if (in.run_while_inactive == 0) {
    // There is no test of `paused` here, so the pause is applied again at each tick while the
    // engine is paused. It also comes before the window test, so an active window does not resume
    // sounds during an engine pause.
    if (in.engine_paused == 1) {
      pause = 1;
    } else if (in.window_active == 0 && paused == 0) {
      pause = 1;
    } else if (in.window_active == 1 && paused == 1) {
      pause = 0;
    }
  } else if (in.engine_paused == 1 && paused == 0) {
    pause = 1;
  } else if (in.engine_paused == 0 && paused == 1) {
    pause = 0;
  }
  if (pause < 0) return 0;
  paused = static_cast<uint8_t>(pause);
  return PauseSoundTree(first, pause);
}

int RunSoundCommands() {
  SoundCommandRing* ring = gSoundSystem.ring;
  for (;;) {
    const uint32_t read = ring->read.load(std::memory_order_relaxed);
    if (read == ring->write.load(std::memory_order_relaxed)) return 0;
    ObjectNode* node = ring->node[read];
    const uint8_t opcode = ring->opcode[read];
    // Entries whose node was retired or has no record are marked done without running, and so are
    // unknown opcodes, so nobody waits on them in vain.
    if (node && node->payload) {
      SoundExecutor executor =
          opcode < kSoundOpcodeCount ? gSoundSystem.executors[opcode] : nullptr;
      const int result = executor ? executor(read) : 1;
      // A negative result leaves the entry in place and ends the tick. Commands run strictly in
      // order, so one that returns 0 also holds back those behind it.
      if (result < 0) return result;
      if (result == 0) return 0;  // stays first until the next tick
    }
    ring->done[read] = 1;
    ring->read.store((read + 1) % kSoundRingSize, std::memory_order_relaxed);
  }
}

// Polls `ready` under the lock every millisecond; also ends once the sound thread has ended or
// the program is stopping (nothing would answer any more).
template <typename Ready>
void WaitUnderLock(Ready ready) {
  for (;;) {
    {
      // The caller must not hold EngineLock, because a std::mutex cannot be locked twice by one
      // thread. It is released before each sleep so that the sound thread can tick.
      std::lock_guard<std::mutex> guard(EngineLock);
      if (ready() || StopRequested() || gStartup.sound_thread_ended == 1 ||
          !gSoundSystem.thread_started)
        return;
    }
    SleepMs(1);
  }
}

// The codes of the thread's box that have a text of their own.
struct SoundErrorText {
  int code;
  const char* text;
};
constexpr const char* kNoBufferText = "エラー番号：%d\n\nサウンドバッファがありませんでした。";
constexpr const char* kPlayText = "エラー番号：%d\n\nサウンド再生エラーです。";
constexpr const char* kPositionText = "エラー番号：%d\n\nサウンド再生位置取得エラーです。";
constexpr const char* kBufferText = "エラー番号：%d\n\nDirectSoundバッファエラーです。";
constexpr const char* kAllocText = "エラー番号：%d\n\nDirectSoundバッファが確保できませんでした。";
constexpr const char* kOggSeekText = "エラー番号：%d\n\noggファイルをシークできませんでした。";
constexpr const char* kOggOpenText = "エラー番号：%d\n\noggファイルを正しく開けませんでした。";
constexpr const char* kOggDecodeText = "エラー番号：%d\n\noggデコードエラーです。";
// Codes not listed get kInternalSoundErrorText. A text may hold one %d at most, as
// FormatSoundError passes a single int.
constexpr SoundErrorText kSoundErrorTexts[] = {
    {-1, kNoBufferText},
    {-310, kNoBufferText},
    {-330, kNoBufferText},
    {-410, kNoBufferText},
    {-430, kNoBufferText},
    {-1010, kNoBufferText},
    {-110, kPlayText},
    {-120, kPlayText},
    {-440, kPlayText},
    {-320, kPositionText},
    {-340, kPositionText},
    {-420, kPositionText},
    {-1020, "エラー番号：%d\n\nファイルが開けませんでした。"},
    {-1030, "エラー番号：%d\n\noggファイルとして正しく認識できませんでした。"},
    {-1040, "エラー番号：%d\n\nシークできないoggファイルでした。"},
    {-1045, "複数曲連結OGGには対応していません。"},
    {-1050, "エラー番号：%d\n\noggファイルの詳細を取得できませんでした。"},
    {-1060, kBufferText},
    {-1080, kBufferText},
    {-1070, kAllocText},
    {-1090, kAllocText},
    {-1120, "エラー番号：%d\n\nDirectSoundバッファ作成エラーです。"},
    {-2020, kOggSeekText},
    {-3020, kOggSeekText},
    {-2010, kOggOpenText},
    {-3010, kOggOpenText},
    {-3030, "エラー番号：%d\n\nサウンドバッファに書き込みできませんでした。"},
    {-90001, kOggDecodeText},
    {-90002, kOggDecodeText},
};
constexpr const char* kInternalSoundErrorText =
    "エラー番号：%d\n\nサウンド関係で内部エラーが発生しました。処理を停止します。\n\n"
    "このエラーが発生した場合、宜しければエラー番号と一緒に\n"
    "システム制作者までご報告いただけますと非常に助かります。";

}  // namespace

uint32_t SoundNow() {
  return gSoundSystem.now_ms ? gSoundSystem.now_ms() : SystemFrameClock().now_ms();
}

bool SoundOn() { return gEngineConfig.sound_switch != 0 && SoundDeviceOpen(); }

void FormatSoundError(int code, char* out, size_t size) {
  const char* text = kInternalSoundErrorText;
  for (const SoundErrorText& entry : kSoundErrorTexts)
    if (entry.code == code) text = entry.text;
  // The texts are ours; the only argument is the code's magnitude.
  std::snprintf(out, size, text, code < 0 ? -code : code);
}

void ShowSoundError(int code) {
  char text[1024];
  FormatSoundError(code, text, sizeof text);
  ShowMessageBox("DEBUG Message", text, kMbOk);
  // Set after the box returns; it stops the program, not just the sound.
  StopFlag = 1;
}

int InitSoundCommandRing() {
  if (!gSoundSystem.ring) {
    gSoundSystem.ring = new (std::nothrow) SoundCommandRing();
    if (!gSoundSystem.ring) {
      ReportError(kErrOutOfMemory, true);
      return -1;
    }
  }
  // Filled on each call, because ResetSoundSystem clears the table while the ring is kept.
  FillSoundExecutorTable();
  return 0;
}

int PostInitialSoundCommands() {
  ObjectNode* root = nullptr;
  {
    // The lock ends with this block: PostSoundCommand takes it again itself.
    std::lock_guard<std::mutex> guard(EngineLock);  // the tree is the thread's while it ticks
    root = CreateObjectNode(&gObjects.sounds.root, "ROOT", false, kSilentRootOrderKey);
    SoundRecord* record = root ? CreateSoundRecord(root) : nullptr;
    if (!record) return -1;
    record->name[0] = ' ';
    record->kind = 2;
  }
  // The ring keeps this order, so the volume is set before the sound opens and plays.
  PostSoundCommand(root, kSoundOpSetVolume, "", 2);
  PostSoundCommand(root, kSoundOpOpen, " ", 0);
  PostSoundCommand(root, kSoundOpPlay, "", 0);
  return 0;
}

int StartSoundSystem() {
  // The thread reads the ring without a null check, so it is made first.
  if (InitSoundCommandRing() != 0) return -1;
  // Before the thread runs, so that a wait never sees the "never started" mark.
  {
    std::lock_guard<std::mutex> guard(EngineLock);
    gStartup.sound_thread_ended = 0;
  }
  // While this is false WaitUnderLock returns at once, so it is set before a command can be posted
  // and waited for.
  gSoundSystem.thread_started = true;
  gSoundThread = std::thread([] {
    SetThreadIdealProcessorHint(gSystemCaps.processor_count - 1);
    SetThreadPriorityBelowNormal();
    SoundThreadProc();
  });
  // With sound switched off the thread still runs, but no root sound is made.
  return gEngineConfig.sound_switch == 0 ? 0 : PostInitialSoundCommands();
}

int32_t PostSoundCommand(ObjectNode* node, uint8_t opcode, std::string_view name,
                         int32_t parameter) {
  // One byte is kept for the terminator, so a name as long as the slot is refused.
  if (name.size() >= kSoundRingNameBytes) return kSoundNotPosted;
  std::unique_lock<std::mutex> guard(EngineLock);
  SoundCommandRing* ring = gSoundSystem.ring;
  if (!ring) return kSoundNotPosted;
  const uint32_t w = ring->write.load(std::memory_order_relaxed);
  const uint32_t next = (w + 1) % kSoundRingSize;
  // One slot stays free: if the indexes could meet when full, a full ring would look empty.
  if (next == ring->read.load(std::memory_order_relaxed)) {
    guard.unlock();  // the report may show a dialog; the sound thread must not wait for it
    ReportError(kErrSoundRingFull, false);
    return kSoundNotPosted;
  }
  ring->node[w] = node;
  ring->opcode[w] = opcode;
  ring->parameter[w] = parameter;
  std::memcpy(ring->name[w], name.data(), name.size());
  ring->name[w][name.size()] = '\0';
  // The slot may still carry the mark of an earlier command; clearing it before the index is
  // returned keeps a wait from ending early.
  ring->done[w] = 0;
  ring->write.store(next, std::memory_order_relaxed);
  return static_cast<int32_t>(w);
}

void WaitSoundCommandDone(int32_t index) {
  if (index < 0) return;
  WaitUnderLock([index] { return gSoundSystem.ring->done[index] != 0; });
}

void WaitSoundIdle(const SoundRecord* record) {
  // The record is read again at each poll, so it must stay alive until the wait ends.
  WaitUnderLock([record] { return record->state == 0; });
}

int BeginSoundTick() {
  std::lock_guard<std::mutex> guard(EngineLock);
  gTickFills.clear();
  ObjectNode* first = gObjects.sounds.root.first_child;
  if (!first) return 0;
  int code = ApplyFocusPause(first);
  if (code >= 0) code = RunSoundCommands();
  if (code >= 0) {
    first = gObjects.sounds.root.first_child;
    UpdateSoundFades(first);
    code = TrackSoundPositions(first);
  }
  // Queued after the positions are tracked, so a sound whose last pass ended in this tick has
  // already been unloaded.
  if (code >= 0) code = QueueSoundFills(gObjects.sounds.root.first_child, &gTickFills);
  return code < 0 ? code : 0;
}

// EngineLock is not held here, so scripts can post commands and free sounds during a long decode.
int DecodeSoundTick() { return DecodeSoundFills(&gTickFills, &gTickDecoded); }

void FinishSoundTick() {
  std::lock_guard<std::mutex> guard(EngineLock);
  CommitSoundFills(&gTickFills, gTickDecoded);
  gTickDecoded = 0;
  // The decode stage is over, so nothing is still using the retired records.
  ReleaseRetiredRecords();
}

void RetireSoundNode(ObjectNode* node) {
  if (SoundCommandRing* ring = gSoundSystem.ring) {
    const uint32_t write = ring->write.load(std::memory_order_relaxed);
    // The node is about to go, so pending commands must not reach it. RunSoundCommands then marks
    // them done, which frees whoever waits. This function takes no lock itself: the caller holds
    // EngineLock.
    for (uint32_t i = ring->read.load(std::memory_order_relaxed); i != write;
         i = (i + 1) % kSoundRingSize)
      if (ring->node[i] == node) ring->node[i] = nullptr;  // done without running
  }
  SoundRecord* record = SoundRecordOf(node);
  node->payload = nullptr;
  if (!record) return;
  // The running tick may have queued a fill for this record, so it is dropped before the record
  // can be freed.
  ForgetSoundFill(&gTickFills, record);
  if (HoldsSoundResources(record)) {
    gRetiredRecords.push_back(record);
  } else {
    FreeMemory(record);
  }
}

int RunSoundTick() {
  if (int code = BeginSoundTick(); code < 0) return code;
  const int code = DecodeSoundTick();
  // Runs even when decoding failed, so that the retired records are still released; the error is
  // returned afterwards.
  FinishSoundTick();
  return code;
}

void StopAllSounds() {
  std::lock_guard<std::mutex> guard(EngineLock);
  SleepMs(20);  // what the buffers still hold plays out
  ReleaseSoundTree(gObjects.sounds.root.first_child);
  // Retired records hang on no node any more, so the walk of the tree does not find them.
  ReleaseRetiredRecords();
}

void SoundThreadProc() {
  for (;;) {
    // A waiting command shortens the pause to 3 ms. Otherwise 20 ms is ample, as one half of a
    // buffer lasts half a second.
    SleepMs(RingHoldsEntries() ? 3 : 20);
    const int code = RunSoundTick();
    if (code < 0) {
      ShowSoundError(code);  // the lock is free while the box is shown
      break;
    }
    if (StopRequested()) break;
  }
  StopAllSounds();
  std::lock_guard<std::mutex> guard(EngineLock);
  // Set last and under the lock, so a caller whose wait ends on this mark finds the sounds already
  // released.
  gStartup.sound_thread_ended = 1;
}

void ReleaseDirectSound() {
  // This waits for the thread to end by itself, so a stop must have been requested or the join
  // blocks.
  if (gSoundThread.joinable()) gSoundThread.join();
  gSoundSystem.thread_started = false;
  {
    // Every buffer goes before the device: DirectSound frees a device's buffers with it.
    std::lock_guard<std::mutex> guard(EngineLock);
    ReleaseRetiredRecords();
    ReleaseSoundTree(gObjects.sounds.root.first_child);
  }
  CloseSoundDevice();
}

void ResetSoundSystem() {
  if (gSoundThread.joinable()) {
    const uint8_t stop = StopFlag;
    // The stop flag is borrowed to end the thread and then put back, so that a reset does not stop
    // the program.
    StopFlag = 1;
    gSoundThread.join();
    StopFlag = stop;
  }
  ReleaseDirectSound();
  SoundCommandRing* ring = gSoundSystem.ring;  // kept: it is made once per run
  // This also clears the executor table and the clock and focus callbacks; InitSoundCommandRing
  // below refills the table.
  gSoundSystem = SoundSystem();
  gSoundSystem.ring = ring;
  if (ring) {
    ring->read = 0;
    ring->write = 0;
  }
  InitSoundCommandRing();
}

}  // namespace qv
