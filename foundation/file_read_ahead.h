// Start-up's read-ahead: data files a later start-up step reads are found and read on a thread of
// their own while the steps before it run (the main window's creation takes tens of milliseconds
// of the system's time, and the files need none of it), then handed to that step's reads.
//
// The read-ahead decides nothing and reports nothing: the step still finds every file itself, and
// a read is answered from the read-ahead only when it found the same file in the same place.
// Whatever the read-ahead could not read is read again by the step, which reports as it always
// did, so every message and error keeps its order and its moment.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qv {

struct FileLocator;

// Starts `work` on a thread of its own (here, when no thread can be made); the work calls
// ReadFileAhead for each file, in the order the step will read them.
void StartReadAhead(std::function<void()> work);

// On the read-ahead's thread: finds and reads the file with its reports dropped, and keeps it
// when it was read, with a copy in *bytes when asked (for work that reads on from what the file
// says). False when it could not be read.
bool ReadFileAhead(const std::string& name, std::vector<uint8_t>* bytes = nullptr);

// Where the step stands: waits for the read-ahead; from here its files answer the reads.
void JoinReadAhead();

// After the step: waits for a read-ahead still running and drops the files no read took (start-up
// calls it on every way out, so nothing is left behind).
void EndReadAhead();

// For ReadLocatedFile: moves the kept bytes of `name` into locator->data when the read-ahead was
// joined and found the file where the locator says. True when it did; each file answers once.
bool TakeReadAhead(FileLocator* locator, const std::string& name);

}  // namespace qv
