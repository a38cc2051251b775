/*
 * Hands the probe to one shared background task, and waits on that task before gStartup's flag is
 * read.
 */
#include "foundation/writable_probe.h"

#include <utility>

#include "foundation/background_task.h"
#include "foundation/startup.h"

namespace qv {

namespace {
BackgroundTask gWritableProbe;
}  // namespace

void StartWritableProbe(std::function<void()> probe) { gWritableProbe.Start(std::move(probe)); }

void WaitForWritableProbe() { gWritableProbe.Wait(); }

uint8_t WorkingFolderReadOnlyAnswer() {
  // Without this wait the read below could race the probe's write.
  gWritableProbe.Wait();
  return gStartup.working_folder_read_only;
}

}  // namespace qv
