#include "script/variable_dump.h"

#include <cmath>
#include <cstdio>

#include "foundation/headless_log.h"
#include "foundation/sjis_text.h"
#include "script/variables.h"

namespace qv {

namespace {

// The log's escapes, and '|' between elements; the second byte of a double-byte character (which
// may equal '|') is left alone.
std::string EscapeElement(const char* text) {
  std::string escaped = EscapeLogValue(text ? text : "");
  std::string out;
  for (size_t i = 0; i < escaped.size(); ++i) {
    if (SjisCharLength(escaped, i) == 2) {
      out.append(escaped, i, 2);
      ++i;
      continue;
    }
    if (escaped[i] == '|') out += '\\';
    out += escaped[i];
  }
  return out;
}

}  // namespace

std::string VariableDumpRecord(uint32_t number, const Variable& variable) {
  static constexpr const char* kTypeNames[] = {"", "int", "float", "string"};
  if (variable.type < 1 || variable.type > 3) return "";
  std::string record =
      "var\tnumber=" + std::to_string(number) + "\ttype=" + kTypeNames[variable.type] + "\tdims=";
  for (int d = 0; d < variable.dimension_count; ++d) {
    if (d) record += ',';
    record += std::to_string(variable.dimensions[d]);
  }
  record += "\tvalues=";
  for (int64_t i = 0; i < variable.element_count; ++i) {
    if (i) record += '|';
    char number_text[40];
    switch (variable.type) {
      case kVarTypeInt:
        record += std::to_string(variable.ints ? variable.ints[i] : 0);
        break;
      case kVarTypeFloat: {
        const double value = variable.doubles ? variable.doubles[i] : 0.0;
        // The runtimes disagree on the sign they print for a NaN: every build writes "nan".
        if (std::isnan(value))
          record += "nan";
        else {
          std::snprintf(number_text, sizeof number_text, "%.17g", value);
          record += number_text;
        }
        break;
      }
      default:
        record += EscapeElement(variable.strings ? variable.strings[i] : "");
    }
  }
  return record;
}

void DumpVariablesToHeadlessLog() {
  if (!HeadlessLogEnabled()) return;
  for (uint32_t number = 0; number < gVariables.count; ++number) {
    std::string record = VariableDumpRecord(number, gVariables.records[number]);
    if (record.empty()) continue;
    // The record is already escaped field by field; write it as one raw line.
    HeadlessLogRawLine(record);
  }
}

}  // namespace qv
