// The variable dump: a test hook. With the headless log on, the engine writes every script
// variable to the log when the program ends, so tests outside the engine can check what a script
// computed. One record per variable that has a type:
//   var <TAB> number=N <TAB> type=int|float|string <TAB> dims=D1,D2,... <TAB> values=V0|V1|...
// Values are in element order: integers in decimal, doubles with 17 significant digits, texts as
// their Shift-JIS bytes with '\', tab, CR, LF and '|' escaped as \\, \t, \r, \n and \|.
#pragma once

#include <string>

namespace qv {

struct Variable;

// The record of one variable ("" for a variable without a type).
std::string VariableDumpRecord(uint32_t number, const Variable& variable);

// Writes every typed variable to the headless log (nothing when the log is off).
void DumpVariablesToHeadlessLog();

}  // namespace qv
