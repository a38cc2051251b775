// Reading what a test's code reported: the text of the last report, marked when it was not
// fatal, then a clean slate for the next one.
#pragma once

#include <string>

#include "foundation/engine_state.h"
#include "foundation/error_report.h"

namespace qv {

inline std::string TakeReportedError() {
  std::string text = gErrorReport.last_text;
  if (!text.empty() && !StopFlag) text += " (not fatal)";
  gErrorReport.last_text.clear();
  StopFlag = 0;
  return text;
}

}  // namespace qv
