/*
 * Wraps the C heap calls with one shared countdown that can make a chosen allocation return null;
 * freeing does not touch it.
 */
#include "foundation/memory.h"

#include <atomic>
#include <cstdlib>

namespace qv {
namespace {
std::atomic<uint32_t> gAllocationsUntilFailure{0};

// True when the test hook makes this allocation fail.
bool HookFails() {
  // Set to 3, the countdown lets two calls through, fails the third and rests at 0.
  uint32_t left = gAllocationsUntilFailure.load(std::memory_order_relaxed);
  if (left == 0) return false;
  gAllocationsUntilFailure.store(left - 1, std::memory_order_relaxed);
  return left == 1;
}
}  // namespace

// Size 0 becomes 1, so null can only mean failure.
void* AllocZeroed(size_t size) { return HookFails() ? nullptr : std::calloc(1, size ? size : 1); }

void* AllocUncleared(size_t size) { return HookFails() ? nullptr : std::malloc(size ? size : 1); }

void* ResizeMemory(void* block, size_t size) {
  return HookFails() ? nullptr : std::realloc(block, size ? size : 1);
}

void FreeMemory(void* block) { std::free(block); }

void FailAllocationAfter(uint32_t count) { gAllocationsUntilFailure.store(count); }

}  // namespace qv
