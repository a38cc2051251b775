/*
 * Passes compiled files to the engine through two named shared mappings, which are opened here and
 * never created. The first carries the folder, result and sizes, then a status word that announces
 * them. Once the engine flags the second mapping ready, the serialized records are copied into it.
 */
#include <windows.h>

#include <cstring>

#include "foundation/compiler_link.h"
#include "outside/compiler/compiler_exchange.h"

namespace qv {

namespace {

struct OpenedMapping {
  HANDLE handle = nullptr;
  uint8_t* view = nullptr;
  // Runs on every return path, so an early failure still releases whatever was opened.
  ~OpenedMapping() {
    if (view) UnmapViewOfFile(view);
    if (handle) CloseHandle(handle);
  }
  bool Open(const char* name) {
    handle = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name);
    if (handle) view = static_cast<uint8_t*>(MapViewOfFile(handle, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    return view != nullptr;
  }
};

void PutWord(uint8_t* view, size_t offset, uint32_t value) {
  *reinterpret_cast<volatile uint32_t*>(view + offset) = value;
}

}  // namespace

std::string EngineFolder() {
  OpenedMapping link;
  if (!link.Open(kCompilerMappingName)) return "";
  return LinkFolder(link.view);
}

int HandOverToEngine(const std::vector<CompilerFile>& files, const std::string& folder, bool success) {
  OpenedMapping link;
  if (!link.Open(kCompilerMappingName)) return -1;
  std::vector<uint8_t> records = WriteCompilerFiles(files);
  // The strict comparison leaves room for the terminating zero; a longer folder is not written, so
  // the engine's own stays.
  if (!folder.empty() && folder.size() < kLinkFolderBytes)
    std::memcpy(link.view + kLinkFolder, folder.c_str(), folder.size() + 1);
  link.view[kLinkResult] = success ? 1 : 0;
  PutWord(link.view, kLinkFileCount, static_cast<uint32_t>(files.size()));
  PutWord(link.view, kLinkFilesBytes, static_cast<uint32_t>(records.size()));
  // Set last, since the engine acts on the status and reads the fields above.
  PutWord(link.view, kLinkStatus, 1);
  // The engine makes the second mapping once it sees the status; an engine that went away
  // meanwhile must not keep the compiler waiting for ever.
  for (int waited = 0; *reinterpret_cast<volatile uint32_t*>(link.view + kLinkFilesReady) != 1; waited += 5) {
    // Counts 5 per sleep, so it gives up after 12001 sleeps, roughly a minute or more.
    if (waited > 60000) return -1;
    Sleep(5);
  }
  OpenedMapping data;
  if (!data.Open(kCompilerFilesMappingName)) return -1;
  std::memcpy(data.view, records.data(), records.size());
  return 0;
}

}  // namespace qv
