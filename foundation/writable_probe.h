// The working folder's write test (a temporary file made, written and deleted) costs a few to tens
// of milliseconds of file-system work, and nothing needs its answer before a script reads it.
// Windows runs it beside the start-up steps that follow; the answer is read through
// WorkingFolderReadOnlyAnswer, which waits for a test still running.
#pragma once

#include <cstdint>
#include <functional>

namespace qv {

// Runs `probe`, which sets gStartup.working_folder_read_only, on a thread of its own (here, when
// no thread can be made).
void StartWritableProbe(std::function<void()> probe);
// Returns once no probe runs any more (shutdown waits, so nothing is left behind).
void WaitForWritableProbe();
// 1 when the working folder takes no files.
uint8_t WorkingFolderReadOnlyAnswer();

}  // namespace qv
