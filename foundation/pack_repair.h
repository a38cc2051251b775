// The repair trailer behind a pack entry's stored bytes: a 16-bit CRC per 1024-byte block and
// one parity block, the XOR of all blocks. When the bytes fail their check hash, the block whose
// CRC differs is rebuilt from the parity and the other blocks; damage in two blocks cannot be told
// apart by one parity block, so it is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/pack_format.h"

namespace qv {

// The repair trailer of stored bytes: parity size, block count, block checks, parity block.
std::vector<uint8_t> BuildRepairTrailer(const uint8_t* data, size_t size);

// Checks data against its hash and repairs it in place from its trailer when it fails (trailer:
// the bytes right after the data, at most as many as the file holds). 0 intact, 1 repaired, -1
// not repairable or no trailer.
int DataRepairBlocks(uint8_t* data, size_t size, uint32_t check_hash, const uint8_t* trailer,
                     size_t trailer_size);

// Bytes of the trailer of data of this size (for readers that fetch it).
size_t RepairTrailerBytes(size_t size);

}  // namespace qv
