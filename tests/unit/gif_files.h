// GIF files made in memory for the GIF decoder's tests and benchmark: a small writer of the block
// structure and an LZW encoder, so that no binary fixture is kept in the tree. The encoder can
// leave out the clear code when its table is full (the decoder must then freeze its own) and
// stop one index short; CodeBytes packs hand-picked codes for damaged streams.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qv::test {

// Codes packed least significant bit first.
class GifBitWriter {
 public:
  void Put(uint32_t code, uint32_t width) {
    bits_ |= uint64_t{code} << count_;
    count_ += width;
    while (count_ >= 8) {
      bytes_.push_back(static_cast<uint8_t>(bits_));
      bits_ >>= 8;
      count_ -= 8;
    }
  }
  std::vector<uint8_t> Finish() {
    if (count_) bytes_.push_back(static_cast<uint8_t>(bits_));
    count_ = 0;
    bits_ = 0;
    return std::move(bytes_);
  }

 private:
  std::vector<uint8_t> bytes_;
  uint64_t bits_ = 0;
  uint32_t count_ = 0;
};

struct GifLzwOptions {
  bool clear_when_full = true;  // else the table stays full and later codes add nothing
  bool end_code = true;
  size_t drop_last = 0;  // indices left out at the end
};

// The packed LZW codes of the indices (each below 2^minimum).
inline std::vector<uint8_t> GifLzwEncode(const std::vector<uint8_t>& indices, uint32_t minimum,
                                         GifLzwOptions options = {}) {
  const uint32_t clear = 1u << minimum;
  uint32_t width = minimum + 1;
  uint32_t next = clear + 2;
  std::map<std::pair<uint32_t, uint8_t>, uint32_t> table;
  GifBitWriter out;
  out.Put(clear, width);
  size_t count = indices.size() - std::min(options.drop_last, indices.size());
  // Every code the decoder reads moves its counter on; its width follows the counter.
  auto grow = [&] {
    if (next > (1u << width) && width < 12) ++width;
  };
  if (count > 0) {
    uint32_t string = indices[0];
    for (size_t i = 1; i < count; ++i) {
      auto found = table.find({string, indices[i]});
      if (found != table.end()) {
        string = found->second;
        continue;
      }
      out.Put(string, width);
      if (next < 4096) {
        table[{string, indices[i]}] = next++;
        grow();
      } else if (options.clear_when_full) {
        out.Put(clear, width);
        table.clear();
        width = minimum + 1;
        next = clear + 2;
      }
      string = indices[i];
    }
    out.Put(string, width);
    if (next < 4096) {
      ++next;
      grow();
    }
  }
  if (options.end_code) out.Put(clear + 1, width);
  return out.Finish();
}

// Hand-picked (code, width) pairs, packed.
inline std::vector<uint8_t> CodeBytes(const std::vector<std::pair<uint32_t, uint32_t>>& codes) {
  GifBitWriter out;
  for (auto [code, width] : codes) out.Put(code, width);
  return out.Finish();
}

struct GifImage {
  uint16_t left = 0;
  uint16_t top = 0;
  uint16_t width = 1;
  uint16_t height = 1;
  bool interlaced = false;
  std::vector<uint8_t> local_colours;  // R, G, B; 2^n entries
  uint8_t minimum_code_size = 8;
  std::vector<uint8_t> indices;  // rows top to bottom, whatever the storage order
  GifLzwOptions lzw;
  std::vector<uint8_t> data;  // when given, the packed codes instead of the encoded indices
  size_t block_size = 255;    // data sub-block length
  bool data_terminator = true;
};

// Bits of a colour table's size field for its entry count.
inline uint8_t GifTableBits(size_t entries) {
  uint8_t bits = 0;
  while ((size_t{2} << bits) < entries) ++bits;
  return bits;
}

class GifWriter {
 public:
  GifWriter(uint16_t width, uint16_t height, const std::vector<uint8_t>& colours = {}) {
    Text("GIF89a");
    Word(width);
    Word(height);
    bytes_.push_back(colours.empty() ? 0 : 0x80 | GifTableBits(colours.size() / 3));
    bytes_.push_back(0);
    bytes_.push_back(0);
    Raw(colours);
  }

  GifWriter& Control(uint8_t disposal, bool transparent, uint16_t delay, uint8_t index) {
    Raw({0x21, 0xF9, 4, static_cast<uint8_t>(disposal << 2 | (transparent ? 1 : 0))});
    Word(delay);
    Raw({index, 0});
    return *this;
  }
  // An extension with its first block and the sub-blocks after it.
  GifWriter& Extension(uint8_t label, const std::string& first,
                       const std::vector<std::string>& blocks) {
    Raw({0x21, label});
    bytes_.push_back(static_cast<uint8_t>(first.size()));
    Text(first);
    for (const std::string& block : blocks) {
      bytes_.push_back(static_cast<uint8_t>(block.size()));
      Text(block);
    }
    bytes_.push_back(0);
    return *this;
  }
  GifWriter& Loop(uint16_t count) {
    Raw({0x21, 0xFF, 11});
    Text("NETSCAPE2.0");
    Raw({3, 1});
    Word(count);
    bytes_.push_back(0);
    return *this;
  }
  GifWriter& Image(const GifImage& image) {
    bytes_.push_back(0x2C);
    Word(image.left);
    Word(image.top);
    Word(image.width);
    Word(image.height);
    uint8_t packed = image.interlaced ? 0x40 : 0;
    if (!image.local_colours.empty()) packed |= 0x80 | GifTableBits(image.local_colours.size() / 3);
    bytes_.push_back(packed);
    Raw(image.local_colours);
    bytes_.push_back(image.minimum_code_size);
    std::vector<uint8_t> data = image.data;
    if (data.empty()) {
      std::vector<uint8_t> stored = image.interlaced ? Interlaced(image) : image.indices;
      data = GifLzwEncode(stored, image.minimum_code_size, image.lzw);
    }
    for (size_t at = 0; at < data.size(); at += image.block_size) {
      size_t length = std::min(image.block_size, data.size() - at);
      bytes_.push_back(static_cast<uint8_t>(length));
      bytes_.insert(bytes_.end(), data.begin() + at, data.begin() + at + length);
    }
    if (image.data_terminator) bytes_.push_back(0);
    return *this;
  }
  GifWriter& Raw(const std::vector<uint8_t>& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  std::vector<uint8_t> Finish(bool trailer = true) {
    if (trailer) bytes_.push_back(0x3B);
    return bytes_;
  }

  // The rows in the order an interlaced file stores them.
  static std::vector<uint8_t> Interlaced(const GifImage& image) {
    std::vector<uint8_t> stored;
    static constexpr uint32_t kStart[] = {0, 4, 2, 1};
    static constexpr uint32_t kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (uint32_t y = kStart[pass]; y < image.height; y += kStep[pass])
        stored.insert(stored.end(), image.indices.begin() + size_t{y} * image.width,
                      image.indices.begin() + size_t{y + 1} * image.width);
    return stored;
  }

 private:
  void Word(uint16_t value) {
    bytes_.push_back(static_cast<uint8_t>(value));
    bytes_.push_back(static_cast<uint8_t>(value >> 8));
  }
  void Text(const std::string& text) { bytes_.insert(bytes_.end(), text.begin(), text.end()); }

  std::vector<uint8_t> bytes_;
};

}  // namespace qv::test
