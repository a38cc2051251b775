// The compiler's side of the hand-over to the engine: read the folder from the first mapping,
// announce the compiled files, wait until the engine has made the second mapping, fill it, and set
// the result. Shared by our script compiler and the test compilers.
#pragma once

#include <string>
#include <vector>

#include "foundation/file_locator.h"

namespace qv {

// The folder the engine wrote into the first mapping; empty when the mapping cannot be opened.
std::string EngineFolder();

// Hands the files over; `folder` replaces the engine's folder when not empty. 0, or -1 when the
// mappings cannot be opened.
int HandOverToEngine(const std::vector<CompilerFile>& files, const std::string& folder, bool success);

}  // namespace qv
