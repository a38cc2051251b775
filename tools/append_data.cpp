#include "tools/append_data.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "foundation/byte_reader.h"
#include "tools/pe_resource.h"

namespace qv {
namespace {

// The first bytes of every pack file.
constexpr uint8_t kPackStart[4] = {'Q', 'P', 'F', 0};

[[gnu::format(printf, 2, 3)]] int Fail(std::string* error, const char* format, ...) {
  if (error) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    *error = text;
  }
  return -1;
}

// The QV_RES 201 resource of an engine program: where its 4 bytes are, and their value.
int FindSizeResource(std::span<const uint8_t> exe, size_t* offset, uint32_t* value,
                     std::string* error) {
  PeResource resource;
  int result =
      FindPeResourceByTypeName(exe, kAppendedResourceType, kAppendedResourceId, &resource, error);
  if (result == kPeResourceNotFound)
    return Fail(error, "not an engine program: it has no %s %u resource", kAppendedResourceType,
                static_cast<unsigned>(kAppendedResourceId));
  if (result < 0) return result;
  if (resource.size != 4)
    return Fail(error, "the %s %u resource holds %u bytes where the engine reads 4",
                kAppendedResourceType, static_cast<unsigned>(kAppendedResourceId),
                static_cast<unsigned>(resource.size));
  *offset = resource.file_offset;
  *value = LoadU32(exe.data() + resource.file_offset);
  return 0;
}

}  // namespace

int CheckPackStart(std::span<const uint8_t> pack_start, std::string* error) {
  if (pack_start.size() < sizeof kPackStart ||
      std::memcmp(pack_start.data(), kPackStart, sizeof kPackStart) != 0)
    return Fail(error, "not a pack file (it does not start with \"QPF\\0\")");
  return 0;
}

int CheckPreviewBitmap(const std::vector<uint8_t>& preview, std::string* error) {
  // The engine's own reader decides, so the tool never ships a preview the engine would refuse.
  PreviewBitmap bitmap;
  if (!ParsePreviewBitmap(preview, &bitmap))
    return Fail(error,
                "not a preview bitmap the engine can show: it must be a 24-bit uncompressed "
                "bottom-up BMP file of at most 8192 x 8192 pixels whose rows fit in the file");
  if (kAppendedHeaderBytes + uint64_t{preview.size()} > kMaxAppendedField)
    return Fail(error, "the preview is too large (the pack's start must stay below 4 GiB)");
  return 0;
}

int BuildAppendedHead(std::span<const uint8_t> exe, const std::vector<uint8_t>* preview,
                      bool replace, std::vector<uint8_t>* head, std::string* error) {
  size_t resource_offset = 0;
  uint32_t value = 0;
  int result = FindSizeResource(exe, &resource_offset, &value, error);
  if (result < 0) return result;

  size_t exe_size = exe.size();
  if (value != kNoAppendedData) {
    if (!replace)
      return Fail(error,
                  "the program already carries appended data (%s %u = %u); use --replace to "
                  "replace it",
                  kAppendedResourceType, static_cast<unsigned>(kAppendedResourceId),
                  static_cast<unsigned>(value));
    // Cutting at a value that does not mark the end of the program would cut the program
    // itself, or keep someone else's bytes as part of it.
    bool marker_there =
        uint64_t{value} + 4 <= exe.size() && std::memcmp(exe.data() + value, "QVER", 4) == 0;
    if (value > exe.size() || value < resource_offset + 4 || (value != exe.size() && !marker_there))
      return Fail(error,
                  "the %s %u value %u does not mark the end of the program (file of %llu "
                  "bytes); the program is damaged",
                  kAppendedResourceType, static_cast<unsigned>(kAppendedResourceId),
                  static_cast<unsigned>(value), static_cast<unsigned long long>(exe.size()));
    exe_size = value;
  }
  if (exe_size > kMaxAppendedField)
    return Fail(error, "the program is 4 GiB or larger; its size cannot be stored");
  if (preview) {
    result = CheckPreviewBitmap(*preview, error);
    if (result < 0) return result;
  }

  uint32_t preview_size = preview ? static_cast<uint32_t>(preview->size()) : 0;
  head->assign(exe.begin(), exe.begin() + exe_size);
  StoreU32(head->data() + resource_offset, static_cast<uint32_t>(exe_size));
  uint8_t header[kAppendedHeaderBytes] = {'Q', 'V', 'E', 'R'};
  StoreU32(header + 4, static_cast<uint32_t>(kAppendedHeaderBytes) + preview_size);
  StoreU32(header + 8, preview_size);
  head->insert(head->end(), header, header + sizeof header);
  if (preview) head->insert(head->end(), preview->begin(), preview->end());
  return 0;
}

int BuildAppendedExe(std::span<const uint8_t> exe, std::span<const uint8_t> pack,
                     const std::vector<uint8_t>* preview, bool replace, std::vector<uint8_t>* out,
                     std::string* error) {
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
  if (uint64_t{value} + kAppendedHeaderBytes <= image.size()) header = image.data() + value;
  result = ClassifyAppendedData(value, image.size(), header, info);
  if (result < 0)
    return Fail(error, "the %s %u value is 0; the engine refuses to start", kAppendedResourceType,
                static_cast<unsigned>(kAppendedResourceId));
  if (result == 0) return 0;
  uint64_t behind = image.size() - uint64_t{value};
  if (kAppendedHeaderBytes + uint64_t{info->preview_size} > behind || info->pack_offset > behind)
    return Fail(error,
                "the appended block at %u names a preview of %u bytes and a pack at +%u, past "
                "the end of the file",
                static_cast<unsigned>(value), static_cast<unsigned>(info->preview_size),
                static_cast<unsigned>(info->pack_offset));
  return 1;
}

namespace {

// Reads a whole file of at most `max_size` bytes.
int ReadWholeFile(const std::string& path, uint64_t max_size, std::vector<uint8_t>* bytes,
                  std::string* error) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return Fail(error, "%s: cannot open: %s", path.c_str(), std::strerror(errno));
  bytes->clear();
  uint8_t chunk[65536];
  size_t count = 0;
  while ((count = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    if (bytes->size() + uint64_t{count} > max_size) {
      std::fclose(file);
      return Fail(error, "%s: the file is too large (more than %llu bytes)", path.c_str(),
                  static_cast<unsigned long long>(max_size));
    }
    bytes->insert(bytes->end(), chunk, chunk + count);
  }
  bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return Fail(error, "%s: read error", path.c_str());
  return 0;
}

// Writes `head` then the pack's bytes (its first `pack_start` already read) to `path`.
int WriteOutput(const std::string& path, const std::vector<uint8_t>& head,
                std::span<const uint8_t> pack_start, FILE* pack, const std::string& pack_path,
                std::string* error) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return Fail(error, "%s: cannot create: %s", path.c_str(), std::strerror(errno));
  bool write_failed =
      std::fwrite(head.data(), 1, head.size(), out) != head.size() ||
      std::fwrite(pack_start.data(), 1, pack_start.size(), out) != pack_start.size();
  uint8_t chunk[65536];
  size_t count = 0;
  while (!write_failed && (count = std::fread(chunk, 1, sizeof chunk, pack)) > 0)
    write_failed = std::fwrite(chunk, 1, count, out) != count;
  bool read_failed = std::ferror(pack) != 0;
  write_failed = std::fclose(out) != 0 || write_failed;
  if (read_failed) return Fail(error, "%s: read error", pack_path.c_str());
  if (write_failed) return Fail(error, "%s: write error (disk full?)", path.c_str());
  return 0;
}

int ReplaceFile(const std::string& from, const std::string& to, std::string* error) {
  if (std::rename(from.c_str(), to.c_str()) == 0) return 0;
#ifdef _WIN32
  // The C library's rename on Windows will not replace an existing file, and the call that would
  // lives behind windows.h; remove the old output first. The new output is complete in the
  // temporary file by then, and the inputs are never touched.
  if (errno == EEXIST || errno == EACCES) {
    if (std::remove(to.c_str()) == 0 && std::rename(from.c_str(), to.c_str()) == 0) return 0;
  }
#endif
  return Fail(error, "%s: cannot rename the finished output into place: %s", to.c_str(),
              std::strerror(errno));
}

int AppendFiles(const AppendRequest& request, std::string* error) {
  std::vector<uint8_t> preview;
  if (!request.preview_path.empty()) {
    int result = ReadWholeFile(request.preview_path, kMaxAppendedField, &preview, error);
    if (result < 0) return result;
    std::string why;
    if (CheckPreviewBitmap(preview, &why) < 0)
      return Fail(error, "%s: %s", request.preview_path.c_str(), why.c_str());
  }

  std::vector<uint8_t> exe;
  int result = ReadWholeFile(request.engine_path, kMaxAppendedField, &exe, error);
  if (result < 0) return result;
  std::vector<uint8_t> head;
  std::string why;
  if (BuildAppendedHead(exe, request.preview_path.empty() ? nullptr : &preview, request.replace,
                        &head, &why) < 0)
    return Fail(error, "%s: %s", request.engine_path.c_str(), why.c_str());
  exe = std::vector<uint8_t>();  // the head holds its copy; the pack may need the memory

  FILE* pack = std::fopen(request.pack_path.c_str(), "rb");
  if (!pack)
    return Fail(error, "%s: cannot open: %s", request.pack_path.c_str(), std::strerror(errno));
  uint8_t pack_start[sizeof kPackStart];
  size_t start_size = std::fread(pack_start, 1, sizeof pack_start, pack);
  if (CheckPackStart(std::span<const uint8_t>(pack_start, start_size), &why) < 0) {
    std::fclose(pack);
    return Fail(error, "%s: %s", request.pack_path.c_str(), why.c_str());
  }

  // Beside the output, so the rename stays on one volume.
  std::string temp_path = request.output_path + ".qvappend-tmp";
  result = WriteOutput(temp_path, head, std::span<const uint8_t>(pack_start, start_size), pack,
                       request.pack_path, error);
  std::fclose(pack);
  if (result >= 0) result = ReplaceFile(temp_path, request.output_path, error);
  if (result < 0) std::remove(temp_path.c_str());
  return result;
}

}  // namespace

int AppendDataFiles(const AppendRequest& request, std::string* error) {
  try {
    return AppendFiles(request, error);
  } catch (const std::bad_alloc&) {
    return Fail(error, "not enough memory to hold the engine program and the preview");
  }
}

}  // namespace qv
