// Headless twin: nothing is started; the starts are recorded for the tests.
#include "system/program_start.h"

namespace qv {

NullPrograms gNullPrograms;

void StartProgram(const std::string& file, const std::string& parameters, bool wait) {
  gNullPrograms.started.push_back((wait ? "wait:" : "run:") + file + " " + parameters);
}

std::string ProgramForFile(const std::string&) { return gNullPrograms.program_for_file; }

}  // namespace qv
