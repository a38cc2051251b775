// Zero-filled heap memory for nodes, payloads and records. Every allocation of the engine's
// records goes through here so that a test build can make the N-th allocation fail and prove that
// the out-of-memory path reports its error without crashing or leaking.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

// Zero-filled block, or null when the memory is exhausted (or the test hook says so).
void* AllocZeroed(size_t size);
// A block whose bytes the caller writes before reading them; null as above.
void* AllocUncleared(size_t size);
// The block grown or shrunk to `size`, its bytes kept up to the smaller size; null as above, the
// old block then left as it was. A null block is a new one.
void* ResizeMemory(void* block, size_t size);
void FreeMemory(void* block);

template <typename T>
T* AllocRecord() {
  return static_cast<T*>(AllocZeroed(sizeof(T)));
}

// Test hook: the allocation with this 1-based number from now on fails (0 = none).
void FailAllocationAfter(uint32_t count);

}  // namespace qv
