/*
 * Splits the bytes of a comma-separated text into fields in a single pass and hands each one to
 * the caller's sink, or just counts them when there is none. The scan carries the start of the
 * current field and a few flags about the field and its line; a local store step closes a field by
 * counting it and passing on its cut length.
 */
#include "script/text_array.h"

#include "foundation/sjis_text.h"

namespace qv {

namespace {

// The length of the field's first bytes that fit the field buffer, ending on a character boundary.
size_t CutTextField(const char* text, size_t length) {
  if (length <= kMaxTextFieldBytes) return length;
  const std::string_view field(text, length);
  size_t pos = 0;
  // Moves on only while the whole next character still fits: at pos 4094 a two-byte character
  // would end at 4096, so it is left out.
  for (size_t step; (step = SjisCharLength(field, pos)) + pos <= kMaxTextFieldBytes;) pos += step;
  return pos;
}

}  // namespace

TextArrayScan ScanTextArray(const char* data, size_t size, TextFieldSink sink, void* context) {
  TextArrayScan result;
  size_t field_start = 0;
  bool double_quoted = false;
  bool single_quoted = false;
  bool field_has_text = false;  // a character other than blanks, tabs and quotes in the field
  bool line_has_comma = false;
  bool line_has_text = false;
  auto store = [&](size_t end) {
    ++result.fields;
    if (sink)
      sink(context, data + field_start, CutTextField(data + field_start, end - field_start));
  };
  size_t pos = 0;
  while (pos < size) {
    const uint8_t c = static_cast<uint8_t>(data[pos]);
    if (IsSjisLeadByte(c)) {
      field_has_text = line_has_text = true;
      pos += pos + 1 < size ? 2 : 1;
      continue;
    }
    if (c == '\r' || c == '\n') {
      if (line_has_comma)
        store(pos);
      else if (!line_has_text)
        store(field_start);
      // CR LF is one line end. Taken as two, it would look like a blank line in between and store
      // an extra empty field.
      pos += c == '\r' && pos + 1 < size && data[pos + 1] == '\n' ? 2 : 1;
      field_start = pos;
      double_quoted = field_has_text = line_has_comma = line_has_text = false;
      continue;
    }
    if (c == '"') {
      double_quoted = !double_quoted;
    } else if (c == '\'') {
      single_quoted = !single_quoted;
    } else if (c == ',' && !double_quoted && !single_quoted) {
      store(pos);
      field_start = pos + 1;
      field_has_text = false;
      line_has_comma = true;
    } else if (c == ' ' || c == '\t') {
      if (!field_has_text) field_start = pos + 1;
    } else {
      field_has_text = line_has_text = true;
    }
    ++pos;
  }
  result.open_line_text = line_has_text && !line_has_comma;
  return result;
}

}  // namespace qv
