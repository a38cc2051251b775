// The comma-separated text files that scripts load into string arrays.
//
// One pass over the bytes splits them into fields. A field ends at a comma outside quotes; a line
// end (CR LF, CR or LF, inside quotes too) ends the line, and with it the last field of a line
// that holds a comma. A line without a comma stores nothing unless it is blank (only blanks, tabs
// and quote characters), when it stores one empty field. Double and single quotes each toggle a
// state that keeps commas inside a field and stay part of its text; a line end clears the double
// quotes only, so an apostrophe's state carries on into the following lines. Blanks and tabs
// before a field's first other character are dropped, with any quote character standing before
// them. A Shift-JIS lead byte always takes the next byte with it, even a comma or a line end.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

// A field buffer holds 4095 bytes and a terminator; a longer field is cut to its whole
// characters within them.
inline constexpr size_t kMaxTextFieldBytes = 4095;

// Receives each field in order (already cut); null only counts.
using TextFieldSink = void (*)(void* context, const char* text, size_t length);

struct TextArrayScan {
  uint64_t fields = 0;          // fields found
  bool open_line_text = false;  // the bytes end inside a line with text and without a comma
};

// Scans size bytes (any bytes; a lead byte at the very end stands alone).
TextArrayScan ScanTextArray(const char* data, size_t size, TextFieldSink sink, void* context);

}  // namespace qv
