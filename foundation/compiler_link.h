// The link to the script compiler in development use.
//
// When no pack holds the configuration, the engine starts the compiler "system\DEDid\DEDid.exe qv"
// and receives the freshly compiled files through two named file mappings. The first (512 bytes)
// carries status words, the data version and a folder path; the second carries the files, one
// record each: u32 name length, the name with its NUL, u32 size, the bytes. The second mapping is
// written by another program, so its records are checked against the announced size before any of
// them is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/compiler_files.h"

namespace qv {

inline constexpr const char* kCompilerMappingName = "DEREZUCompilerFileMapObject";
inline constexpr const char* kCompilerFilesMappingName = "DEREZUCompilerFileMapObject2";
inline constexpr const char* kCompilerPath = "system\\DEDid\\DEDid.exe";
inline constexpr const char* kCompilerCommandLine = "system\\DEDid\\DEDid.exe qv";
inline constexpr size_t kCompilerMappingBytes = 512;

// Offsets in the first mapping.
inline constexpr size_t kLinkStatus = 0;        // compiler: 1 = done, the file size is known
inline constexpr size_t kLinkFilesReady = 4;    // engine: 1 = the second mapping may be filled
inline constexpr size_t kLinkResult = 12;       // compiler: 1 = success
inline constexpr size_t kLinkFileCount = 16;    // compiler
inline constexpr size_t kLinkFilesBytes = 20;   // compiler: size of the second mapping (0 = 16)
inline constexpr size_t kLinkVersion = 128;     // engine: 481
inline constexpr size_t kLinkFolder = 132;      // engine, then compiler: NUL-terminated folder
inline constexpr size_t kLinkFolderBytes = 380;

// Reads the file records of the second mapping. 0, or -1 after reporting 104010 for records that
// run past the mapping, a count larger than the records, or a name without its NUL.
int ParseCompilerFiles(const uint8_t* data, size_t size, uint32_t count, CompilerFileTable* files);

// The records for a set of files (the compiler's side of the exchange, used by our compiler).
std::vector<uint8_t> WriteCompilerFiles(const std::vector<CompilerFile>& files);

// The folder named in the first mapping, made to end with '\'; empty when it has no NUL.
std::string LinkFolder(const uint8_t* mapping);

// Development use: runs the compiler and takes its files. 0 success; 1 or -1 failure (start-up
// ends; the compiler has shown its own errors, or the link reported).
int RunScriptCompiler();

}  // namespace qv
