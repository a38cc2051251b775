/*
 * Turns a list of named files into the bytes of one pack, and fills such a list from a folder.
 * BuildPack first compresses and measures every input, because the entries in front of the data
 * need the offsets of what follows; then it writes the entries and the data in input order.
 * CollectFolder gathers its inputs by recursion through CollectBelow. Both stop at the first
 * failure with false and a message.
 */
#include "tools/pack_builder.h"

#include <algorithm>
#include <cstdio>

#include <zlib.h>

#include "foundation/byte_reader.h"
#include "foundation/file_io.h"
#include "foundation/file_locator.h"
#include "foundation/hashes.h"
#include "foundation/object_tree.h"
#include "foundation/pack_format.h"
#include "foundation/pack_repair.h"
#include "foundation/sjis_text.h"
#include "foundation/startup.h"

namespace qv {

namespace {

// Goes down the folders with the disk path and the pack name side by side: A.PNG in the subfolder
// Bg is read by its name on disk and stored as bg\a.png. Inputs gathered before a failure stay in
// the list.
bool CollectBelow(const std::string& folder, const std::string& prefix, uint8_t compression,
                  bool repair_trailer, std::vector<PackInput>* inputs, std::string* error) {
  struct Listed {
    std::string name;
    bool is_folder;
  };
  std::vector<Listed> listed;
  if (!ListFolder(folder, [&](const std::string& name, bool is_folder) {
        listed.push_back({name, is_folder});
      })) {
    *error = "cannot read the folder " + folder;
    return false;
  }
  // Sorting makes the pack's order independent of the order in which the folder is listed.
  std::sort(listed.begin(), listed.end(),
            [](const Listed& a, const Listed& b) { return a.name < b.name; });
  for (const Listed& entry : listed) {
    std::string path = folder + "\\" + entry.name;
    std::string name = prefix + entry.name;
    if (entry.is_folder) {
      if (!CollectBelow(path, name + "\\", compression, repair_trailer, inputs, error)) return false;
      continue;
    }
    PackInput input;
    input.name = name;
    ToLowerPath(&input.name);
    input.compression = compression;
    input.repair_trailer = repair_trailer;
    if (ReadWholeFile(path, &input.data) != 0) {
      *error = "cannot read " + path;
      return false;
    }
    inputs->push_back(std::move(input));
  }
  return true;
}

}  // namespace

bool BuildPack(const std::vector<PackInput>& inputs, std::vector<uint8_t>* pack,
               std::string* error, uint32_t version) {
  DataKeys keys;
  BuildPackNameTableAndScriptKey(&keys);

  struct Stored {
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> trailer;
  };
  std::vector<Stored> stored(inputs.size());
  size_t index_size = 0;
  for (size_t i = 0; i < inputs.size(); ++i) {
    const PackInput& input = inputs[i];
    if (input.name.empty() || input.name.size() > 255) {
      *error = "a name must hold 1 to 255 bytes: " + input.name;
      return false;
    }
    // The entry keeps the size in 32 bits, so a larger file would be recorded with a wrapped size.
    if (input.data.size() > UINT32_MAX) {
      *error = "file too large for a pack: " + input.name;
      return false;
    }
    if (input.compression == kZlib) {
      // The length goes into compress2 as the buffer's capacity and comes out as the bytes
      // written, so the buffer starts at the worst case and is cut afterwards.
      uLongf length = compressBound(static_cast<uLong>(input.data.size()));
      stored[i].bytes.resize(length);
      if (compress2(stored[i].bytes.data(), &length, input.data.data(),
                    static_cast<uLong>(input.data.size()), 9) != Z_OK) {
        *error = "cannot compress " + input.name;
        return false;
      }
      stored[i].bytes.resize(length);
    } else {
      stored[i].bytes = input.data;
    }
    // The trailer covers the bytes as stored, after compression, as the check hash below does, so
    // both apply to the data before it is decompressed.
    if (input.repair_trailer)
      stored[i].trailer = BuildRepairTrailer(stored[i].bytes.data(), stored[i].bytes.size());
    else
      stored[i].trailer.assign(4, 0);  // parity size 0: no trailer
    // This sum must equal what WritePackEntry appends for the entry; otherwise every data offset
    // computed from it would be wrong.
    index_size += kPackEntryFixedBytes + input.name.size();
  }

  // Cleared only once every input has passed, so a failure above leaves the caller's bytes alone.
  pack->clear();
  WritePackHeader(pack, version, static_cast<uint32_t>(inputs.size()),
                  static_cast<uint32_t>(index_size));

  // Offsets count from the start of the pack. With stored sizes of 100 and 50 and trailers of 4
  // bytes, the second file's data lies 104 bytes behind the first's.
  uint64_t offset = kPackHeaderBytes + index_size;
  for (size_t i = 0; i < inputs.size(); ++i) {
    const PackInput& input = inputs[i];
    PackEntryHead head;
    head.name_hash =
        input.name_hash ? *input.name_hash : MurmurHash2(input.name.data(), input.name.size());
    head.name = input.name;
    head.type = input.type ? *input.type : FileTypeFromExt(input.name);
    PackEntryData data;
    data.compression = input.compression;
    data.size = static_cast<uint32_t>(input.data.size());
    data.stored_size = static_cast<uint32_t>(stored[i].bytes.size());
    data.data_offset = offset;
    data.check_hash = MurmurHash2(stored[i].bytes.data(), stored[i].bytes.size());
    WritePackEntry(pack, head, data, keys.pack_name_length_table);
    offset += stored[i].bytes.size() + stored[i].trailer.size();
  }
  // The data must follow in the order in which the offsets were handed out, each trailer directly
  // behind its file.
  for (const Stored& s : stored) {
    pack->insert(pack->end(), s.bytes.begin(), s.bytes.end());
    pack->insert(pack->end(), s.trailer.begin(), s.trailer.end());
  }
  return true;
}

bool CollectFolder(const std::string& folder, uint8_t compression, bool repair_trailer,
                   std::vector<PackInput>* inputs, std::string* error) {
  return CollectBelow(folder, "", compression, repair_trailer, inputs, error);
}

}  // namespace qv
