/*
 * Finds one resource in the bytes of a Windows program and gives its file offset, size and RVA.
 * LocateResource drives the search: ReadHeaders validates the headers and collects the sections,
 * FindEntry is called once for each level of the resource tree, and RvaToFileOffset turns
 * addresses into places in the file. Reads past the end set the reader's failed flag, which is
 * tested after a group of reads. A missing resource and a damaged file give different codes, so
 * callers can tell them apart.
 */
#include "tools/pe_resource.h"

#include <cstdio>
#include <vector>

#include "foundation/byte_reader.h"
#include "tools/tool_message.h"

namespace qv {
namespace {

constexpr uint32_t kPeSignature = 0x00004550;  // "PE\0\0"
constexpr uint16_t kPe32Magic = 0x10b;
constexpr uint16_t kPe32PlusMagic = 0x20b;
// The resource table's place in the data directory, whose entries are 8 bytes each: an RVA and a
// size.
constexpr uint32_t kResourceDirectoryIndex = 2;
// In a resource directory entry this bit marks a name given as a string offset in the first field,
// and a subdirectory in the second.
constexpr uint32_t kHighBit = 0x80000000u;

struct PeSection {
  // One byte more than the stored 8, so a name that fills the field still ends in a NUL.
  char name[9] = {};
  uint32_t virtual_address = 0;
  // At most the raw size. A virtual size of 0x1234 with 0x1400 stored bytes gives 0x1234; a
  // virtual size of 0x3000 gives 0x1400, since the rest exists only in memory.
  uint32_t mapped_size = 0;  // the part of the section that comes from the file
  uint32_t raw_offset = 0;
};

// The resource fields stay 0 when the program has no resource entry, which LocateResource reports
// as not found and not as damage.
struct PeHeaders {
  uint32_t resource_rva = 0;
  uint32_t resource_size = 0;
  std::vector<PeSection> sections;
};

// Goes from the DOS header to the PE header, the optional header and the section table, each
// located by a value from the one before. The reads follow the file's layout, so a field added or
// dropped shifts all that come after it.
int ReadHeaders(std::span<const uint8_t> image, PeHeaders* headers, std::string* error) {
  ByteReader r(image.data(), image.size());
  uint16_t dos_magic = r.U16();
  if (r.failed) return FailWith(error, kPeDamaged, "the file is too short to be a Windows program");
  if (dos_magic != 0x5a4d)
    return FailWith(error, kPeDamaged, "not a Windows program (no MZ header)");
  // The DOS header keeps the file offset of the PE header here.
  r.Seek(0x3c);
  uint32_t pe_offset = r.U32();
  if (r.failed) return FailWith(error, kPeDamaged, "the DOS header is cut short");

  r.Seek(pe_offset);
  uint32_t signature = r.U32();
  r.Skip(2);  // machine: the optional header's kind tells 32 from 64 bits
  uint16_t section_count = r.U16();
  r.Skip(12);  // time stamp, symbol table
  uint16_t optional_size = r.U16();
  r.Skip(2);  // characteristics
  if (r.failed)
    return FailWith(error, kPeDamaged, "the PE header is cut short or lies past the end");
  if (signature != kPeSignature)
    return FailWith(error, kPeDamaged, "no PE signature at offset 0x%x",
                    static_cast<unsigned>(pe_offset));

  // The two optional header kinds differ in their 64-bit fields, which moves the data directory.
  size_t optional_start = r.pos;
  uint16_t optional_magic = r.U16();
  uint32_t count_offset = 0;
  uint32_t directory_offset = 0;
  // The offsets count from the start of the optional header; the directory begins right behind its
  // 4-byte entry count.
  if (optional_magic == kPe32Magic) {
    count_offset = 92;
    directory_offset = 96;
  } else if (optional_magic == kPe32PlusMagic) {
    count_offset = 108;
    directory_offset = 112;
  } else if (r.failed) {
    return FailWith(error, kPeDamaged, "the optional header is cut short");
  } else {
    return FailWith(error, kPeDamaged, "unknown optional header kind 0x%x",
                    static_cast<unsigned>(optional_magic));
  }
  // The declared size decides where the section table begins, so it must fit in the file whatever
  // the header's kind.
  if (uint64_t{optional_start} + optional_size > image.size())
    return FailWith(error, kPeDamaged, "the optional header is cut short");
  // Only the part up to the entry count is required here; a directory too short for the resource
  // entry is accepted below as a program without resources.
  if (optional_size < count_offset + 4)
    return FailWith(error, kPeDamaged, "the optional header is too small (%u bytes)",
                    static_cast<unsigned>(optional_size));
  r.Seek(optional_start + count_offset);
  uint32_t directory_count = r.U32();
  // A program without the resource entry simply has no resources.
  if (directory_count > kResourceDirectoryIndex &&
      optional_size >= directory_offset + (kResourceDirectoryIndex + 1) * 8) {
    // In a 32-bit header the entry lies at 96 + 2 * 8 = 112 and ends at 120, in a 64-bit one at
    // 128 to 136; the declared size has to reach that end.
    r.Seek(optional_start + directory_offset + kResourceDirectoryIndex * 8);
    headers->resource_rva = r.U32();
    headers->resource_size = r.U32();
  }

  r.Seek(optional_start + optional_size);
  // A section header takes 40 bytes. Testing the whole table at once means the reads in the loop
  // below need no test of their own.
  if (!r.Has(uint64_t{section_count} * 40))
    return FailWith(error, kPeDamaged, "the section table (%u sections) is cut short",
                    static_cast<unsigned>(section_count));
  headers->sections.resize(section_count);
  for (PeSection& section : headers->sections) {
    for (int i = 0; i < 8; ++i) {
      uint8_t c = r.U8();
      // The name is used only in messages; an unprintable byte becomes a NUL and ends it there.
      section.name[i] = (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '\0';
    }
    uint32_t virtual_size = r.U32();
    section.virtual_address = r.U32();
    uint32_t raw_size = r.U32();
    section.raw_offset = r.U32();
    r.Skip(16);  // relocations, line numbers, flags
    // The loader maps only the virtual size of the stored bytes (the rest is file alignment);
    // a virtual size of 0 is what old linkers wrote and means "all of it".
    section.mapped_size = (virtual_size != 0 && virtual_size < raw_size) ? virtual_size : raw_size;
    // The raw size is never less than the mapped size, so this test also keeps every offset that
    // RvaToFileOffset derives from the section inside the image.
    if (uint64_t{section.raw_offset} + raw_size > image.size())
      return FailWith(error, kPeDamaged,
                      "section \"%s\" runs past the end of the file (cut short?)", section.name);
  }
  return 0;
}

// The file offset of `length` bytes at `rva`, and how many bytes of the section follow it there.
int RvaToFileOffset(const PeHeaders& headers, uint32_t rva, uint32_t length, size_t* offset,
                    size_t* available) {
  for (const PeSection& section : headers.sections) {
    if (rva < section.virtual_address) continue;
    uint64_t into = uint64_t{rva} - section.virtual_address;
    // Comparing the length with what is left avoids a sum that could wrap, and the first test
    // keeps the subtraction from going below zero. In a section of 0x1000 mapped bytes, 0x10 bytes
    // at 0xff0 fit and 0x11 do not.
    if (into >= section.mapped_size || length > section.mapped_size - into) continue;
    *offset = static_cast<size_t>(section.raw_offset + into);
    *available = static_cast<size_t>(section.mapped_size - into);
    return 0;
  }
  return -1;
}

// What the walk looks for at one level: a type name, or a number; at the language level, the
// first entry.
struct EntryKey {
  std::string_view name;  // used when not empty
  uint32_t id = 0;
  // When set, the first entry is taken whatever its name or number.
  bool first = false;
};

// Folds ASCII letters only, so the comparison does not depend on the locale.
char AsciiUpper(uint32_t c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); }

// Offsets in the tree are from its root; `tree` holds the section's stored bytes from the root on.
int NameMatches(ByteReader& tree, uint32_t string_offset, std::string_view name, bool* matches,
                std::string* error) {
  // FindEntry is in the middle of its entry list, so the position is put back whether or not the
  // name matched. After an error the walk ends and the position no longer matters.
  size_t saved = tree.pos;
  tree.Seek(string_offset);
  // The length counts 16-bit characters, not bytes.
  uint16_t length = tree.U16();
  *matches = length == name.size();
  if (*matches && !tree.Has(uint64_t{length} * 2)) tree.failed = true;
  for (size_t i = 0; *matches && i < length; ++i) {
    // Characters from 0x80 up never match. Without that test, 0x141 would be cut to 0x41 and pass
    // for an 'A'.
    uint16_t c = tree.U16();
    *matches = c < 0x80 && AsciiUpper(c) == AsciiUpper(static_cast<uint8_t>(name[i]));
  }
  if (tree.failed)
    return FailWith(error, kPeDamaged, "a resource name at +0x%x lies outside the resource section",
                    static_cast<unsigned>(string_offset));
  tree.pos = saved;
  return 0;
}

// Finds `key` in the directory at `directory` and returns what its entry points to. Levels 0
// and 1 must point to directories, the language level to a data entry; anything else would let a
// damaged tree send the walk sideways or round in a loop.
int FindEntry(ByteReader& tree, uint32_t directory, int level, const EntryKey& key,
              uint32_t* target, std::string* error) {
  tree.Seek(directory);
  tree.Skip(12);  // characteristics, time stamp, version
  // Entries with names come first and numbered ones behind them; the loop runs over both and tells
  // them apart by the high bit.
  uint32_t named = tree.U16();
  uint32_t numbered = tree.U16();
  if (tree.failed)
    return FailWith(error, kPeDamaged, "the resource directory at +0x%x is cut short",
                    static_cast<unsigned>(directory));
  // With the whole list known to be there, the entry reads in the loop cannot fail, and any
  // failure left to report is one of a name string.
  if (!tree.Has(uint64_t{named + numbered} * 8))
    return FailWith(error, kPeDamaged,
                    "the resource directory at +0x%x lists %u entries, more than its section holds",
                    static_cast<unsigned>(directory), static_cast<unsigned>(named + numbered));
  for (uint32_t i = 0; i < named + numbered; ++i) {
    uint32_t name = tree.U32();
    uint32_t offset = tree.U32();
    bool matches = key.first;
    if (!matches && !key.name.empty() && (name & kHighBit)) {
      int result = NameMatches(tree, name & ~kHighBit, key.name, &matches, error);
      if (result < 0) return result;
    } else if (!matches && key.name.empty()) {
      matches = !(name & kHighBit) && name == key.id;
    }
    if (!matches) continue;
    bool wants_directory = level < kPeResourceLevels - 1;
    if (((offset & kHighBit) != 0) != wants_directory)
      return FailWith(error, kPeDamaged,
                      "resource directory entry at +0x%x points to a %s where a %s belongs",
                      static_cast<unsigned>(directory + 16 + i * 8),
                      wants_directory ? "data entry" : "directory",
                      wants_directory ? "directory" : "data entry");
    *target = offset & ~kHighBit;
    return 0;
  }
  return kPeResourceNotFound;
}

// Walks from the root through type, name and language to the data entry and resolves its address.
// *out is written only when the data has been found inside a section.
int LocateResource(std::span<const uint8_t> image, const EntryKey& type, uint32_t name_id,
                   PeResource* out, std::string* error) {
  // For messages only, cut to 63 characters. A type name is a view without a NUL of its own, so
  // its length is passed along.
  char type_label[64];
  if (type.name.empty())
    std::snprintf(type_label, sizeof type_label, "#%u", static_cast<unsigned>(type.id));
  else
    std::snprintf(type_label, sizeof type_label, "%.*s", static_cast<int>(type.name.size()),
                  type.name.data());

  PeHeaders headers;
  int result = ReadHeaders(image, &headers, error);
  if (result < 0) return result;
  if (headers.resource_rva == 0 || headers.resource_size == 0)
    return FailWith(error, kPeResourceNotFound, "the program has no resources (no %s %u)",
                    type_label, static_cast<unsigned>(name_id));
  size_t root = 0;
  size_t available = 0;
  // 16 bytes are a directory's fixed part, the least the root must hold. The bytes left in the
  // section become the limit of the reader below.
  if (RvaToFileOffset(headers, headers.resource_rva, 16, &root, &available) < 0)
    return FailWith(error, kPeDamaged,
                    "the resource directory (RVA 0x%x) lies outside every section",
                    static_cast<unsigned>(headers.resource_rva));
  ByteReader tree(image.data() + root, available);

  const EntryKey keys[kPeResourceLevels] = {type, EntryKey{{}, name_id, false},
                                            EntryKey{{}, 0, true}};
  // The root is at offset 0. Each round passes the current directory by value and receives the
  // next one in the same variable.
  uint32_t offset = 0;
  for (int level = 0; level < kPeResourceLevels; ++level) {
    result = FindEntry(tree, offset, level, keys[level], &offset, error);
    if (result == kPeResourceNotFound)
      return FailWith(error, result, "the program has no resource %s %u", type_label,
                      static_cast<unsigned>(name_id));
    if (result < 0) return result;
  }

  // After the last level the offset leads to a data entry. Its address is an RVA of the program
  // and not an offset in the tree, so it goes through the section list again and may lie in
  // another section.
  tree.Seek(offset);
  uint32_t data_rva = tree.U32();
  uint32_t data_size = tree.U32();
  if (tree.failed)
    return FailWith(error, kPeDamaged, "the data entry of resource %s %u is cut short", type_label,
                    static_cast<unsigned>(name_id));
  if (RvaToFileOffset(headers, data_rva, data_size, &out->file_offset, &available) < 0)
    return FailWith(
        error, kPeDamaged,
        "the data of resource %s %u (RVA 0x%x, %u bytes) lies outside the file's sections",
        type_label, static_cast<unsigned>(name_id), static_cast<unsigned>(data_rva),
        static_cast<unsigned>(data_size));
  out->size = data_size;
  out->rva = data_rva;
  return 0;
}

}  // namespace

int FindPeResourceByTypeName(std::span<const uint8_t> image, std::string_view type_name,
                             uint32_t name_id, PeResource* out, std::string* error) {
  // An empty name would make the walk compare numbers instead, and it would look for type 0.
  if (type_name.empty())
    return FailWith(error, kPeResourceNotFound, "a resource type name must not be empty");
  return LocateResource(image, EntryKey{type_name, 0, false}, name_id, out, error);
}

int FindPeResourceByTypeId(std::span<const uint8_t> image, uint32_t type_id, uint32_t name_id,
                           PeResource* out, std::string* error) {
  // The empty name makes FindEntry compare the type by number.
  return LocateResource(image, EntryKey{{}, type_id, false}, name_id, out, error);
}

}  // namespace qv
