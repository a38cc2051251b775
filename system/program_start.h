// Starting other programs for a script, and asking which program opens a file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace qv {

// Opens `file` with the default verb (a program runs, a document opens in its program), owned by
// the main window when there is one. With `wait`, returns only when the started process has ended.
void StartProgram(const std::string& file, const std::string& parameters, bool wait);

// The program that opens `file`, or "" when there is none.
std::string ProgramForFile(const std::string& file);

// The text of a program-lookup buffer of `size` bytes: the first NUL stands for a blank (the text
// runs on to the next NUL, never past the buffer) and one blank at the end is dropped.
std::string ProgramTextOf(const char* buffer, size_t size);

// Headless twin only: the starts asked for ("wait:" or "run:" followed by the file and, after a
// blank, the parameters) and the answer of ProgramForFile.
struct NullPrograms {
  std::vector<std::string> started;
  std::string program_for_file;
};
extern NullPrograms gNullPrograms;

}  // namespace qv
