/*
 * Joins an engine program, an optional preview bitmap and a pack into one program, and reads such
 * a program back. Both directions start from the 4-byte resource holding the program's end:
 * BuildAppendedHead patches it and puts the header and preview at that offset, and
 * FindAppendedData follows it to the header. AppendFiles checks the inputs before it opens the
 * output and streams the pack behind the head, while BuildAppendedExe joins the same pieces in
 * memory. Failures come back as negative numbers with the reason in *error.
 */
#include "tools/append_data.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "foundation/byte_reader.h"
#include "foundation/file_io.h"
#include "foundation/pack_format.h"
#include "tools/pe_resource.h"
#include "tools/tool_message.h"

namespace qv {
namespace {

// The QV_RES 201 resource of an engine program: where its 4 bytes are, and their value.
int FindSizeResource(std::span<const uint8_t> exe, size_t* offset, uint32_t* value,
                     std::string* error) {
  PeResource resource;
  int result =
      FindPeResourceByTypeName(exe, kAppendedResourceType, kAppendedResourceId, &resource, error);
  // Not found gets a message of its own, since a sound Windows program may simply lack this
  // resource; a damaged one keeps the message of the resource reader.
  if (result == kPeResourceNotFound)
    return FailWith(error, -1, "not an engine program: it has no %s %u resource",
                    kAppendedResourceType, static_cast<unsigned>(kAppendedResourceId));
  if (result < 0) return result;
  // The resource reader has already placed these bytes inside the file, so once the size is known
  // to be 4 the load below stays within the program.
  if (resource.size != 4)
    return FailWith(error, -1, "the %s %u resource holds %u bytes where the engine reads 4",
                    kAppendedResourceType, static_cast<unsigned>(kAppendedResourceId),
                    static_cast<unsigned>(resource.size));
  *offset = resource.file_offset;
  *value = LoadU32(exe.data() + resource.file_offset);
  return 0;
}

}  // namespace

int CheckPackStart(std::span<const uint8_t> pack_start, std::string* error) {
  // The size is tested first, so a short or empty file is refused before memcmp could read past
  // its end.
  if (pack_start.size() < sizeof kPackMagic ||
      std::memcmp(pack_start.data(), kPackMagic, sizeof kPackMagic) != 0)
    return FailWith(error, -1, "not a pack file (it does not start with \"QPF\\0\")");
  return 0;
}

int CheckPreviewBitmap(const std::vector<uint8_t>& preview, std::string* error) {
  // The engine's own reader decides, so the tool never ships a preview the engine would refuse.
  PreviewBitmap bitmap;
  if (!ParsePreviewBitmap(preview, &bitmap))
    return FailWith(error, -1,
                    "not a preview bitmap the engine can show: it must be a 24-bit uncompressed "
                    "bottom-up BMP file of at most 8192 x 8192 pixels whose rows fit in the file");
  // The sum is taken in 64 bits because BuildAppendedHead stores it as the 32-bit pack start,
  // where a larger value would wrap.
  if (kAppendedHeaderBytes + uint64_t{preview.size()} > kMaxAppendedField)
    return FailWith(error, -1, "the preview is too large (the pack's start must stay below 4 GiB)");
  return 0;
}

// Finds where the program proper ends, copies that much, patches the size in the copy and adds the
// header and preview. *head is first written after the last check, so a refused program or preview
// leaves it as it was.
int BuildAppendedHead(std::span<const uint8_t> exe, const std::vector<uint8_t>* preview,
                      bool replace, std::vector<uint8_t>* head, std::string* error) {
  size_t resource_offset = 0;
  uint32_t value = 0;
  int result = FindSizeResource(exe, &resource_offset, &value, error);
  if (result < 0) return result;

  size_t exe_size = exe.size();
  // With the plain value the whole file is the program. Any other value is taken as the program's
  // length in front of an older block, which is left out of the copy.
  if (value != kNoAppendedData) {
    if (!replace)
      return FailWith(error, -1,
                      "the program already carries appended data (%s %u = %u); use --replace to "
                      "replace it",
                      kAppendedResourceType, static_cast<unsigned>(kAppendedResourceId),
                      static_cast<unsigned>(value));
    // Cutting at a value that does not mark the end of the program would cut the program
    // itself, or keep someone else's bytes as part of it.
    bool marker_there =
        uint64_t{value} + sizeof kAppendedMarker <= exe.size() &&
        std::memcmp(exe.data() + value, kAppendedMarker, sizeof kAppendedMarker) == 0;
    // The value must lie behind the resource's own 4 bytes, or the patch below would fall outside
    // the copied part. The file's exact size is accepted without a marker, since nothing then
    // follows the program. With a file of 1000 bytes and the resource at 600, 603 is refused, 604
    // needs the marker there, and 1000 passes.
    if (value > exe.size() || value < resource_offset + 4 || (value != exe.size() && !marker_there))
      return FailWith(error, -1,
                      "the %s %u value %u does not mark the end of the program (file of %llu "
                      "bytes); the program is damaged",
                      kAppendedResourceType, static_cast<unsigned>(kAppendedResourceId),
                      static_cast<unsigned>(value), static_cast<unsigned long long>(exe.size()));
    exe_size = value;
  }
  if (exe_size > kMaxAppendedField)
    return FailWith(error, -1, "the program is 4 GiB or larger; its size cannot be stored");
  if (preview) {
    result = CheckPreviewBitmap(*preview, error);
    if (result < 0) return result;
  }

  uint32_t preview_size = preview ? static_cast<uint32_t>(preview->size()) : 0;
  head->assign(exe.begin(), exe.begin() + exe_size);
  // Only the copy is patched. The offset is still right in it, because the copy starts at the
  // program's first byte and reaches past the resource.
  StoreU32(head->data() + resource_offset, static_cast<uint32_t>(exe_size));
  uint8_t header[kAppendedHeaderBytes] = {};
  std::memcpy(header, kAppendedMarker, sizeof kAppendedMarker);
  // The pack start counts from the block, not from the file: a 1000-byte preview puts the pack at
  // the header size plus 1000, and without a preview the pack follows the header directly. Header
  // bytes not stored here stay 0.
  StoreU32(header + 4, static_cast<uint32_t>(kAppendedHeaderBytes) + preview_size);
  StoreU32(header + 8, preview_size);
  head->insert(head->end(), header, header + sizeof header);
  if (preview) head->insert(head->end(), preview->begin(), preview->end());
  return 0;
}

int BuildAppendedExe(std::span<const uint8_t> exe, std::span<const uint8_t> pack,
                     const std::vector<uint8_t>* preview, bool replace, std::vector<uint8_t>* out,
                     std::string* error) {
  // The pack is checked before the head is built, so a wrong pack leaves *out unchanged.
  int result = CheckPackStart(pack, error);
  if (result < 0) return result;
  result = BuildAppendedHead(exe, preview, replace, out, error);
  if (result < 0) return result;
  out->insert(out->end(), pack.begin(), pack.end());
  return 0;
}

int FindAppendedData(std::span<const uint8_t> image, AppendedDataInfo* info, std::string* error) {
  size_t resource_offset = 0;
  uint32_t value = 0;
  int result = FindSizeResource(image, &resource_offset, &value, error);
  if (result < 0) return result;
  const uint8_t* header = nullptr;
  // The pointer stays null when the file ends before a whole header would fit, so the
  // classification then has only the value and the file size to go by.
  if (uint64_t{value} + kAppendedHeaderBytes <= image.size()) header = image.data() + value;
  result = ClassifyAppendedData(value, image.size(), header, info);
  if (result < 0)
    return FailWith(error, -1, "the %s %u value is 0; the engine refuses to start",
                    kAppendedResourceType, static_cast<unsigned>(kAppendedResourceId));
  if (result == 0) return 0;
  // The header's offsets count from the program's end, so they are compared with the bytes from
  // there on and not with the file size.
  uint64_t behind = image.size() - uint64_t{value};
  if (kAppendedHeaderBytes + uint64_t{info->preview_size} > behind || info->pack_offset > behind)
    return FailWith(error, -1,
                    "the appended block at %u names a preview of %u bytes and a pack at +%u, past "
                    "the end of the file",
                    static_cast<unsigned>(value), static_cast<unsigned>(info->preview_size),
                    static_cast<unsigned>(info->pack_offset));
  return 1;
}

namespace {

// Reads an input whole; the message names the file.
int ReadInput(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
  // Cleared so that the message below does not report an error left by an earlier call.
  errno = 0;
  int result = ReadWholeFile(path, bytes, kMaxAppendedField);
  if (result == kFileCannotOpen)
    return FailWith(error, -1, "%s: cannot open: %s", path.c_str(), std::strerror(errno));
  if (result == kFileTooLarge)
    return FailWith(error, -1, "%s: the file is too large (more than %llu bytes)", path.c_str(),
                    static_cast<unsigned long long>(kMaxAppendedField));
  if (result < 0) return FailWith(error, -1, "%s: read error", path.c_str());
  return 0;
}

int AppendFiles(const AppendRequest& request, std::string* error) {
  std::vector<uint8_t> preview;
  if (!request.preview_path.empty()) {
    int result = ReadInput(request.preview_path, &preview, error);
    if (result < 0) return result;
    // The checks give a bare reason without a file name; it is caught here and reported again
    // behind the path.
    std::string why;
    if (CheckPreviewBitmap(preview, &why) < 0)
      return FailWith(error, -1, "%s: %s", request.preview_path.c_str(), why.c_str());
  }

  std::vector<uint8_t> exe;
  int result = ReadInput(request.engine_path, &exe, error);
  if (result < 0) return result;
  std::vector<uint8_t> head;
  std::string why;
  // No preview must be passed as null: a pointer to the empty vector would send it through the
  // bitmap check.
  if (BuildAppendedHead(exe, request.preview_path.empty() ? nullptr : &preview, request.replace,
                        &head, &why) < 0)
    return FailWith(error, -1, "%s: %s", request.engine_path.c_str(), why.c_str());
  exe = std::vector<uint8_t>();  // the head holds its copy; the pack may need the memory

  FILE* pack = OpenFile(request.pack_path, "rb");
  if (!pack)
    return FailWith(error, -1, "%s: cannot open: %s", request.pack_path.c_str(),
                    std::strerror(errno));
  uint8_t pack_start[sizeof kPackMagic];
  // A file shorter than the magic gives a smaller count, which CheckPackStart refuses.
  size_t start_size = std::fread(pack_start, 1, sizeof pack_start, pack);
  if (CheckPackStart(std::span<const uint8_t>(pack_start, start_size), &why) < 0) {
    std::fclose(pack);
    return FailWith(error, -1, "%s: %s", request.pack_path.c_str(), why.c_str());
  }

  // The head, then the pack copied in pieces, so the pack's size does not bound the memory.
  bool pack_read_failed = false;
  // The check above has already taken the pack's first bytes from the stream, so they are written
  // from pack_start before the loop copies on from the current position.
  result = WriteFileAtomically(request.output_path, [&](FILE* out) {
    bool written = std::fwrite(head.data(), 1, head.size(), out) == head.size() &&
                   std::fwrite(pack_start, 1, start_size, out) == start_size;
    uint8_t chunk[65536];
    size_t count = 0;
    while (written && (count = std::fread(chunk, 1, sizeof chunk, pack)) > 0)
      written = std::fwrite(chunk, 1, count, out) == count;
    // fread returns 0 at the end of the file and on an error alike; only ferror tells a complete
    // copy from one cut short.
    pack_read_failed = std::ferror(pack) != 0;
    return written && !pack_read_failed;
  });
  std::fclose(pack);
  // Tested before the write result, because the callback also returns false for a failed read and
  // the output would then be blamed for a fault of the pack.
  if (pack_read_failed) return FailWith(error, -1, "%s: read error", request.pack_path.c_str());
  if (result == kFileCannotOpen)
    return FailWith(error, -1, "%s%s: cannot create: %s", request.output_path.c_str(),
                    kTemporarySuffix, std::strerror(errno));
  if (result == kFileIoFailed)
    return FailWith(error, -1, "%s: write error (disk full?)", request.output_path.c_str());
  if (result < 0)
    return FailWith(error, -1, "%s: cannot rename the finished output into place",
                    request.output_path.c_str());
  return 0;
}

}  // namespace

int AppendDataFiles(const AppendRequest& request, std::string* error) {
  // The engine program and the preview are held whole, so running out of memory is a possible
  // outcome of large inputs and becomes a message like the other failures.
  try {
    return AppendFiles(request, error);
  } catch (const std::bad_alloc&) {
    return FailWith(error, -1, "not enough memory to hold the engine program and the preview");
  }
}

}  // namespace qv
