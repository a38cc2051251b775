// Start-up's read-ahead: data files later start-up steps read are found and read on a thread of
// their own while the steps before them run (the main window's creation takes tens of
// milliseconds of the system's time, and the files need none of it), then handed to those steps.
//
// The read-ahead decides nothing and reports nothing. A file it read answers the step's first
// lookup of that name and the read that follows; whatever it could not find or read is looked up
// and read again by the step, which reports as it always did, so every message and error keeps
// its order and its moment.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qv {

struct FileLocator;

// Starts `work` on a thread of its own (here, when no thread can be made); the work calls
// ReadFileAhead for each file, in the order the steps will read them.
void StartReadAhead(std::function<void()> work);

// On the read-ahead's thread: finds and reads the file with its reports dropped, and keeps it
// when it was read, with a copy in *bytes when asked (for work that reads on from what the file
// says). False when it could not be read.
bool ReadFileAhead(const std::string& name, std::vector<uint8_t>* bytes = nullptr);

// Where a step stands: waits until the read-ahead is past `name` (or done); from here that file
// answers the step. JoinReadAhead waits for all of the work and lets every file answer.
void WaitForReadAhead(const std::string& name);
void JoinReadAhead();

// After the last step: waits for a read-ahead still running and drops the files no step took
// (start-up calls it on every way out, so nothing is left behind).
void EndReadAhead();

// For LocateResource (a lookup without the type): when the read-ahead holds `name` and was
// waited for, fills the locator as the read-ahead found the file, its bytes already read, and
// returns the lookup's answer (1-4); 0 otherwise. Each file answers once.
int TakeReadAhead(FileLocator* locator, const std::string& name);

}  // namespace qv
