#include "foundation/memory.h"

#include <atomic>
#include <cstdlib>

namespace qv {
namespace {
std::atomic<uint32_t> gAllocationsUntilFailure{0};
}  // namespace

void* AllocZeroed(size_t size) {
  uint32_t left = gAllocationsUntilFailure.load(std::memory_order_relaxed);
  if (left != 0) {
    gAllocationsUntilFailure.store(left - 1, std::memory_order_relaxed);
    if (left == 1) return nullptr;
  }
  return std::calloc(1, size ? size : 1);
}

void FreeMemory(void* block) { std::free(block); }

void FailAllocationAfter(uint32_t count) { gAllocationsUntilFailure.store(count); }

}  // namespace qv
