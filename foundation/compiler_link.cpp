/*
 * Converts between the compiler's byte records and the file table, and reads the link's folder.
 * ParseCompilerFiles reads what WriteCompilerFiles lays out, and yields either the full announced
 * count or an empty table.
 */
#include "foundation/compiler_link.h"

#include <cstring>

#include "foundation/byte_reader.h"
#include "foundation/error_numbers.h"
#include "foundation/error_report.h"

namespace qv {

int ParseCompilerFiles(const uint8_t* data, size_t size, uint32_t count, CompilerFileTable* files) {
  files->clear();
  ByteReader in(data, size);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t name_length = in.U32();
    std::string name = in.Bytes(name_length);
    // The name must end with its NUL inside its length.
    size_t nul = name.find('\0');
    if (in.failed || nul == std::string::npos) break;
    name.resize(nul);
    uint32_t file_size = in.U32();
    // Must pass before the copy below, which takes its range straight from data; it also fails
    // when the size itself could not be read.
    if (!in.Has(file_size)) break;
    files->push_back({name, std::vector<uint8_t>(data + in.pos, data + in.pos + file_size)});
    in.Skip(file_size);
  }
  // Each early break leaves fewer files than announced, so this one test catches them all.
  if (files->size() != count) {
    files->clear();
    ReportErrorF(kErrFileUnreadable, true, {kCompilerFilesMappingName});
    return -1;
  }
  return 0;
}

std::vector<uint8_t> WriteCompilerFiles(const std::vector<CompilerFile>& files) {
  std::vector<uint8_t> out;
  for (const CompilerFile& file : files) {
    // The length counts the NUL: "a.txt" is stored as 6.
    PutU32(&out, static_cast<uint32_t>(file.name.size() + 1));
    out.insert(out.end(), file.name.begin(), file.name.end());
    out.push_back(0);
    PutU32(&out, static_cast<uint32_t>(file.data.size()));
    out.insert(out.end(), file.data.begin(), file.data.end());
  }
  return out;
}

std::string LinkFolder(const uint8_t* mapping) {
  const uint8_t* folder = mapping + kLinkFolder;
  const void* nul = std::memchr(folder, 0, kLinkFolderBytes);
  if (!nul) return "";
  std::string path(reinterpret_cast<const char*>(folder), static_cast<const uint8_t*>(nul) - folder);
  // An empty folder stays empty instead of turning into the root "\".
  if (!path.empty() && path.back() != '\\') path += '\\';
  return path;
}

}  // namespace qv
