// The two hashes of the engine's stored formats. MurmurHash2 names things: pack entries (all 32
// bits) and object-tree nodes and script labels (with bit 31 reused). Crc32 checks bytes: the
// repair blocks of pack data, the blend tables' self-check, and the compiled scripts' key.
// Both are fixed by data already written, so neither may change.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

// MurmurHash2 with seed 0, read as little-endian words on every host.
uint32_t MurmurHash2(const void* data, size_t length);

// The standard CRC-32 (ISO 3309, zlib's): reflected, initial value all ones, final inversion.
uint32_t Crc32(const void* bytes, size_t length);

}  // namespace qv
