// The game's error texts, "qvbin\qve.qbn", from the error-text file of the script folder.
#include <set>

#include "foundation/byte_reader.h"
#include "foundation/error_texts.h"
#include "foundation/sjis_text.h"
#include "tools/script_compiler/script_writer_internal.h"

namespace qv::script_writer {

// --- Error texts: "NUMBER text" lines, with \n, \t and \\ in the text.

int WriteErrorTexts(const SourceFile* source, std::vector<uint8_t>* out, std::string* error) {
  std::vector<uint8_t> entries;
  uint32_t count = 0;
  std::set<uint32_t> numbers;
  if (source) {
    std::vector<std::string_view> lines = SplitLines(source->text);
    for (size_t n = 1; n <= lines.size(); ++n) {
      std::string_view line = lines[n - 1];
      size_t start = line.find_first_not_of(" \t");
      if (start == std::string_view::npos || line.substr(start, 2) == "//") continue;
      size_t digits = start;
      while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
      if (digits == start || digits - start > 9 || digits == line.size() ||
          (line[digits] != ' ' && line[digits] != '\t')) {
        *error = Where(source->name, n) + "a line is 'NUMBER text'";
        return -1;
      }
      uint32_t number =
          static_cast<uint32_t>(std::stoul(std::string(line.substr(start, digits - start))));
      if (!numbers.insert(number).second) {
        *error = Where(source->name, n) + "error " + std::to_string(number) + " is given twice";
        return -1;
      }
      std::string_view raw = line.substr(digits + 1);
      std::string text;
      for (size_t i = 0; i < raw.size();) {
        size_t length = SjisCharLength(raw, i);
        if (length == 1 && raw[i] == '\\' && i + 1 < raw.size()) {
          char e = raw[i + 1];
          text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
          i += 2;
          continue;
        }
        text.append(raw.substr(i, length));
        i += length;
      }
      PutU32(&entries, number);
      entries.insert(entries.end(), text.begin(), text.end());
      entries.push_back(0);
      ++count;
    }
  }
  out->assign({'Q', 'V', 'E', 0});
  PutU32(out, kDataVersion);
  PutU32(out, count);
  PutU32(out, 0);
  out->insert(out->end(), entries.begin(), entries.end());
  return 0;
}

}  // namespace qv::script_writer
