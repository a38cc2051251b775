// A sound system on the fake device: the sound tree with its folder "S0", the ring, a clock the
// test moves, and sound files served from the file cache. Ticks run on the test's thread.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>  // also its clocks: <chrono> itself holds text the game's code page lacks
#include <vector>

#include "foundation/engine_config.h"
#include "foundation/engine_state.h"
#include "foundation/error_report.h"
#include "foundation/file_cache.h"
#include "foundation/file_locator.h"
#include "foundation/memory.h"
#include "foundation/system_objects.h"
#include "media/sound_device_fake.h"
#include "media/sound_mixer.h"
#include "media/sound_stream.h"
#include "media/sound_system.h"

namespace qv {

inline uint32_t gSoundTestClock = 0;

// For tests that run the real sound thread: polls `holds` under the EngineLock until it is true
// (true) or 30 s have passed (false), far beyond the few ticks it takes on any machine, busy or
// not.
template <typename Condition>
bool SoundStateReached(Condition holds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    {
      std::lock_guard<std::mutex> guard(EngineLock);
      if (holds()) return true;
    }
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

class SoundFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSoundSystem();
    ResetFakeSoundDevice();
    OpenFakeSoundDevice();
    gEngineConfig.sound_switch = 1;
    gSoundTestClock = 1000;
    gSoundSystem.now_ms = [] { return gSoundTestClock; };
    gObjects.sounds.free_payload = FreeMemory;
    ASSERT_NE(CreateSoundRecord(&gObjects.sounds.root), nullptr);
    folder_ = CreateObjectNode(&gObjects.sounds.root, "S0", true, 1);
    ASSERT_NE(CreateSoundRecord(folder_), nullptr);
  }
  void TearDown() override {
    ResetSoundSystem();
    ReleaseSystemObjects();
    ResetFakeSoundDevice();
    ResetFileLocator();
    ResetEngineConfig();
    StopFlag = 0;
    gErrorReport.last_text.clear();
  }
  // A file the sound commands can open.
  void AddFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    gFileCache.groups[0].push_back({name, FileTypeFromExt(name), bytes});
  }
  // A sound node below "S0" whose file is of the given kind (1 Ogg, 2 WAVE).
  ObjectNode* MakeSound(const std::string& name, int8_t kind, ObjectNode* parent = nullptr) {
    ObjectNode* node = CreateObjectNode(parent ? parent : folder_, name, false, 1);
    SoundRecord* record = CreateSoundRecord(node);
    record->kind = kind;
    return node;
  }
  static SoundRecord* Record(ObjectNode* node) { return SoundRecordOf(node); }
  // Posts and runs one tick; the tick's result.
  int Run(ObjectNode* node, uint8_t opcode, int32_t parameter = 0, const std::string& name = "") {
    EXPECT_GE(PostSoundCommand(node, opcode, name, parameter), 0);
    return RunSoundTick();
  }
  // Moves the play cursor of the node's buffer by `bytes` and ticks.
  int Play(ObjectNode* node, uint32_t bytes) {
    AdvanceFakeBuffer(Record(node)->sound_buffer, bytes);
    return RunSoundTick();
  }
  ObjectNode* folder_ = nullptr;
};

}  // namespace qv
