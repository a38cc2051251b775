// The compiler file table: in development use, the files the script compiler handed over in
// memory. It is the second of the four data sources, and lives until the process ends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

struct FileLocator;

struct CompilerFile {
  std::string name;
  std::vector<uint8_t> data;
};
using CompilerFileTable = std::vector<CompilerFile>;
extern CompilerFileTable gCompilerFileTable;

// The first file with the name: 3 with the locator filled, or 0. The type is left unknown.
int FindInCompilerFiles(FileLocator* locator, const std::string& name);

// Copies the located file's bytes into locator->data. 0, or -3 after reporting 104030.
int DataReadCompilerFile(FileLocator* locator, const std::string& name);

}  // namespace qv
