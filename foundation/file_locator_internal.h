// Shared by the files of the file locator (one per data source); nothing else includes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

struct FileLocator;

// Sizes a reader's buffer; false when there is no memory for it.
bool AllocateFileBuffer(std::vector<uint8_t>* buffer, size_t size);

// Copies an in-memory file into locator->data. 0, or -3 after reporting 104030.
int CopyIntoLocator(FileLocator* locator, const std::vector<uint8_t>& source,
                    const std::string& name);

// Loose files on disk: 1 with the locator filled (the type from the name when asked), or 0.
int FindOnDisk(FileLocator* locator, const std::string& name, bool want_type);

}  // namespace qv
