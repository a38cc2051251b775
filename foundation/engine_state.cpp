/*
 * Defines the process-wide stop flag, initially clear, and the engine lock.
 */
#include "foundation/engine_state.h"

namespace qv {

std::atomic<uint8_t> StopFlag{0};
std::mutex EngineLock;

}  // namespace qv
