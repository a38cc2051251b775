/*
 * Computes and uses a per-entry repair trailer laid out as an eight-byte header, one 16-bit check
 * per block, then one parity block. BuildRepairTrailer writes that layout and DataRepairBlocks
 * reads it back by the same offsets, so the two must change together, along with
 * RepairTrailerBytes. The whole-data hash decides whether repair starts and whether it succeeded;
 * the block checks only locate the damage.
 */
#include "foundation/pack_repair.h"

#include <algorithm>

#include "foundation/byte_reader.h"
#include "foundation/hashes.h"

namespace qv {

namespace {

// Rounds up, so a short last block counts: 2500 bytes give 3 blocks, the last of 452 bytes, and a
// trailer of 8 + 6 + 1024 = 1038 bytes.
size_t BlockCount(size_t size) { return (size + kRepairBlockBytes - 1) / kRepairBlockBytes; }

uint16_t BlockCheck(const uint8_t* block, size_t length) {
  return static_cast<uint16_t>(Crc32(block, length) & 0xFFFF);
}

}  // namespace

size_t RepairTrailerBytes(size_t size) { return 8 + 2 * BlockCount(size) + kRepairBlockBytes; }

std::vector<uint8_t> BuildRepairTrailer(const uint8_t* data, size_t size) {
  std::vector<uint8_t> trailer;
  size_t blocks = BlockCount(size);
  PutU32(&trailer, kRepairBlockBytes);
  PutU32(&trailer, static_cast<uint32_t>(blocks));
  std::vector<uint8_t> parity(kRepairBlockBytes, 0);
  for (size_t b = 0; b < blocks; ++b) {
    size_t start = b * kRepairBlockBytes;
    size_t length = size - start < kRepairBlockBytes ? size - start : kRepairBlockBytes;
    uint16_t check = BlockCheck(data + start, length);
    trailer.push_back(static_cast<uint8_t>(check));
    trailer.push_back(static_cast<uint8_t>(check >> 8));
    // A short last block enters the parity as if padded with zeros, since only its real bytes are
    // XORed in.
    for (size_t i = 0; i < length; ++i) parity[i] ^= data[start + i];
  }
  trailer.insert(trailer.end(), parity.begin(), parity.end());
  return trailer;
}

int DataRepairBlocks(uint8_t* data, size_t size, uint32_t check_hash, const uint8_t* trailer,
                     size_t trailer_size) {
  // Intact data returns here, so a missing or malformed trailer matters only once the hash fails.
  if (MurmurHash2(data, size) == check_hash) return 0;
  if (trailer_size < 8) return -1;
  uint32_t parity_size = LoadU32(trailer);
  uint32_t blocks = LoadU32(trailer + 4);
  // The trailer comes from the file: it must describe exactly this data, and fit.
  if (parity_size != kRepairBlockBytes || blocks != BlockCount(size)) return -1;
  size_t needed = 8 + 2 * static_cast<size_t>(blocks) + parity_size;
  if (trailer_size < needed) return -1;
  const uint8_t* checks = trailer + 8;
  const uint8_t* parity = checks + 2 * static_cast<size_t>(blocks);

  // One parity block restores one damaged block: find it by its check.
  size_t damaged = blocks;
  for (size_t b = 0; b < blocks; ++b) {
    size_t start = b * kRepairBlockBytes;
    size_t length = size - start < kRepairBlockBytes ? size - start : kRepairBlockBytes;
    uint16_t stored = static_cast<uint16_t>(checks[2 * b] | (checks[2 * b + 1] << 8));
    if (BlockCheck(data + start, length) == stored) continue;
    if (damaged != blocks) return -1;  // a second damaged block: the parity cannot tell them apart
    damaged = b;
  }
  // The hash failed but every block matches its check, so there is no block to rebuild.
  if (damaged == blocks) return -1;
  // The damaged block is the parity XOR every other block.
  std::vector<uint8_t> rebuilt(parity, parity + kRepairBlockBytes);
  for (size_t b = 0; b < blocks; ++b) {
    if (b == damaged) continue;
    size_t start = b * kRepairBlockBytes;
    size_t length = size - start < kRepairBlockBytes ? size - start : kRepairBlockBytes;
    for (size_t i = 0; i < length; ++i) rebuilt[i] ^= data[start + i];
  }
  size_t start = damaged * kRepairBlockBytes;
  size_t length = size - start < kRepairBlockBytes ? size - start : kRepairBlockBytes;
  std::copy(rebuilt.begin(), rebuilt.begin() + static_cast<std::ptrdiff_t>(length), data + start);
  // The block is already overwritten by now, so after -1 from here the buffer no longer holds the
  // bytes that were read.
  return MurmurHash2(data, size) == check_hash ? 1 : -1;
}

}  // namespace qv
