#include "app/system_report.h"

#include "foundation/file_io.h"

namespace qv {

int WriteSystemInfo() {
  RemoveFile(kSystemReportFile);  // usually there is none
  return 0;
}

}  // namespace qv
