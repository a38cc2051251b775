// A minimal engine program with the resource tree the appended-data tool and the engine read, and
// the preview bitmap a screen saver shows: made in memory for the tests of the tool and for the
// fuzz targets' seeds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/appended_data.h"

namespace qv::test {

inline void Put16(std::vector<uint8_t>& image, size_t offset, uint16_t value) {
  image[offset] = static_cast<uint8_t>(value);
  image[offset + 1] = static_cast<uint8_t>(value >> 8);
}

inline void Put32(std::vector<uint8_t>& image, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) image[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

inline uint32_t Get32(const std::vector<uint8_t>& image, size_t offset) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(image[offset + i]) << (8 * i);
  return value;
}

// A minimal engine program: headers and one .rsrc section whose tree holds "QV_RES" 201 (two
// languages, the first one the engine's) and type 10 with the same name 201 and other data, so a
// lookup that ignored the type or the language order would find the wrong bytes.
struct PeFixture {
  static constexpr size_t kPeHeader = 0x40;
  static constexpr size_t kCoff = kPeHeader + 4;
  static constexpr size_t kOptional = kCoff + 20;
  static constexpr size_t kRsrc = 0x200;  // file offset of the section and the tree's root
  static constexpr uint32_t kRsrcRva = 0x1000;
  // Offsets in the tree, from its root.
  static constexpr size_t kRootEntries = 16;
  static constexpr size_t kQvResTypeDir = 32;
  static constexpr size_t kQvResLanguageDir = 56;
  static constexpr size_t kType10Dir = 88;
  static constexpr size_t kType10LanguageDir = 112;
  static constexpr size_t kQvResDataEntry = 136;
  static constexpr size_t kType10DataEntry = 152;
  static constexpr size_t kTypeName = 168;
  static constexpr size_t kQvResData = 184;
  static constexpr size_t kType10Data = 188;
  static constexpr size_t kTreeBytes = 196;
  static constexpr size_t kFileSize = 0x400;

  std::vector<uint8_t> image;
  size_t section_header = 0;
  size_t resource_directory_entry = 0;  // data directory 2

  explicit PeFixture(bool pe32_plus) : image(kFileSize, 0) {
    image[0] = 'M';
    image[1] = 'Z';
    Put32(image, 0x3c, kPeHeader);
    std::memcpy(&image[kPeHeader], "PE\0\0", 4);
    uint16_t optional_size = pe32_plus ? 240 : 224;
    Put16(image, kCoff, pe32_plus ? 0x8664 : 0x14c);
    Put16(image, kCoff + 2, 1);
    Put16(image, kCoff + 16, optional_size);
    Put16(image, kOptional, pe32_plus ? 0x20b : 0x10b);
    size_t directories = kOptional + (pe32_plus ? 112 : 96);
    Put32(image, directories - 4, 16);
    resource_directory_entry = directories + 2 * 8;
    Put32(image, resource_directory_entry, kRsrcRva);
    Put32(image, resource_directory_entry + 4, kTreeBytes);
    section_header = kOptional + optional_size;
    std::memcpy(&image[section_header], ".rsrc", 5);
    Put32(image, section_header + 8, kTreeBytes);  // virtual size
    Put32(image, section_header + 12, kRsrcRva);
    Put32(image, section_header + 16, 0x200);  // stored size, padded to the file alignment
    Put32(image, section_header + 20, kRsrc);

    Directory(0, 1, 1);
    Entry(kRootEntries, 0x80000000u | kTypeName, 0x80000000u | kQvResTypeDir);
    Entry(kRootEntries + 8, 10, 0x80000000u | kType10Dir);
    Directory(kQvResTypeDir, 0, 1);
    Entry(kQvResTypeDir + 16, 201, 0x80000000u | kQvResLanguageDir);
    Directory(kQvResLanguageDir, 0, 2);
    Entry(kQvResLanguageDir + 16, 0x411, kQvResDataEntry);
    Entry(kQvResLanguageDir + 24, 0x409, kType10DataEntry);
    Directory(kType10Dir, 0, 1);
    Entry(kType10Dir + 16, 201, 0x80000000u | kType10LanguageDir);
    Directory(kType10LanguageDir, 0, 1);
    Entry(kType10LanguageDir + 16, 0x409, kType10DataEntry);
    Put32(image, kRsrc + kQvResDataEntry, kRsrcRva + kQvResData);
    Put32(image, kRsrc + kQvResDataEntry + 4, 4);
    Put32(image, kRsrc + kType10DataEntry, kRsrcRva + kType10Data);
    Put32(image, kRsrc + kType10DataEntry + 4, 8);
    Put16(image, kRsrc + kTypeName, 6);
    for (int i = 0; i < 6; ++i) Put16(image, kRsrc + kTypeName + 2 + 2 * i, "QV_RES"[i]);
    Put32(image, kRsrc + kQvResData, kNoAppendedData);
    std::memcpy(&image[kRsrc + kType10Data], "RCDATA!!", 8);
  }

  void Directory(size_t at, uint16_t named, uint16_t numbered) {
    Put16(image, kRsrc + at + 12, named);
    Put16(image, kRsrc + at + 14, numbered);
  }
  void Entry(size_t at, uint32_t name, uint32_t target) {
    Put32(image, kRsrc + at, name);
    Put32(image, kRsrc + at + 4, target);
  }
};

// A bottom-up 24-bit BMP file; each row is padded to 4 bytes, as the engine expects.
inline std::vector<uint8_t> Bmp(int32_t width, int32_t height, uint16_t bits = 24) {
  size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
  std::vector<uint8_t> image(54 + stride * height, 0);
  image[0] = 'B';
  image[1] = 'M';
  Put32(image, 2, static_cast<uint32_t>(image.size()));
  Put32(image, 10, 54);
  Put32(image, 14, 40);
  Put32(image, 18, static_cast<uint32_t>(width));
  Put32(image, 22, static_cast<uint32_t>(height));
  Put16(image, 26, 1);
  Put16(image, 28, bits);
  for (size_t i = 54; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7);
  return image;
}

}  // namespace qv::test
