// Process-wide flags shared by every thread.
//
// The stop flag ends the run: once set, the main loop only pumps messages, every thread leaves its
// loop and the program closes. The engine lock guards the few records that cross threads (the
// sound command ring and the sound tick, the dropped-file list, the threads' ended bytes).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace qv {

extern std::atomic<uint8_t> StopFlag;
extern std::mutex EngineLock;

inline bool StopRequested() { return StopFlag.load(std::memory_order_acquire) != 0; }

}  // namespace qv
