// Finding a resource's bytes in a Windows executable file, without loading it.
//
// The data tools patch resources of an engine they did not build (a 32-bit or a 64-bit one), so
// they read the file as the loader would: DOS header, PE header, the optional header's resource
// entry (data directory 2), the section that holds it, then the three levels of the resource tree
// (type, name, language) down to a data entry whose RVA the section table turns into a file
// offset. The file is untrusted: every offset and count is checked against the file and the
// section before it is used, and the walk takes exactly three steps, refusing an entry of the
// wrong kind for its level (a directory where the data entry belongs, or the reverse) as damage,
// so offsets that loop back cannot make it go round.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qv {

// Results besides 0 (found). Not-found is separate so a caller can say "this is not an engine"
// instead of "this file is damaged".
inline constexpr int kPeDamaged = -1;
inline constexpr int kPeResourceNotFound = -2;

// Type, name, language: the walk takes this many steps and no more.
inline constexpr int kPeResourceLevels = 3;

struct PeResource {
  size_t file_offset = 0;  // of the resource's bytes
  uint32_t size = 0;
  uint32_t rva = 0;
};

// The resource (type, name_id) in the first language listed. A type name is matched like the
// loader does, without regard to ASCII case. On failure `error` (when not null) says what is
// wrong in words fit for the tool's user.
int FindPeResourceByTypeName(std::span<const uint8_t> image, std::string_view type_name,
                             uint32_t name_id, PeResource* out, std::string* error);
int FindPeResourceByTypeId(std::span<const uint8_t> image, uint32_t type_id, uint32_t name_id,
                           PeResource* out, std::string* error);

}  // namespace qv
