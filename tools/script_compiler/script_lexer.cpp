/*
 * Cuts script text into lines and each line into the tokens that the statement and expression
 * parsers walk through. SplitLines works on a whole file, and TokenizeLine then scans one line
 * from left to right, where the first byte of each token decides whether it is read as a name, a
 * number, a text or punctuation. No state is kept between lines, so a text or comment cannot run
 * on to the next one. Errors carry only the reason; the caller adds file and line.
 */
#include "tools/script_compiler/script_lexer.h"

#include <cerrno>
#include <cstdlib>

#include "foundation/sjis_text.h"

namespace qv {

namespace {

bool IsNameStart(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(uint8_t c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Tried before the single characters, so "<=" is one token and not "<" followed by "=".
constexpr std::string_view kTwoCharPuncts[] = {
    "==", "!=", "<=", ">=", "&&", "||", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^="};
constexpr std::string_view kOneCharPuncts = "+-*/%<>=!&|^~()[],`#";

int Fail(std::string* message, std::string text) {
  *message = std::move(text);
  return -1;
}

}  // namespace

// The views point into the given text, which must outlive them. Empty lines are kept so that index
// + 1 is the line number: "a\r\n\nb" gives "a", "" and "b". Line-end bytes never occur as the
// second byte of a Shift-JIS character, so a plain byte scan is enough.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // A line end at the end of the file adds no further empty line.
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// After a failure *tokens holds the tokens before the error and no kEnd, so it must not be parsed.
int TokenizeLine(std::string_view line, std::vector<Token>* tokens, std::string* message) {
  tokens->clear();
  size_t i = 0;
  while (i < line.size()) {
    // Unsigned, because double-byte lead bytes are above 0x7F and would be negative in a signed
    // char.
    uint8_t c = static_cast<uint8_t>(line[i]);
    if (c == ' ' || c == '\t') {
      ++i;
      continue;
    }
    if (line.substr(i, 2) == "//") break;
    Token token;
    if (IsNameStart(c) || IsSjisLeadByte(c)) {
      size_t start = i;
      while (i < line.size()) {
        uint8_t n = static_cast<uint8_t>(line[i]);
        if (IsSjisLeadByte(n)) {
          if (i + 1 >= line.size()) return Fail(message, "a double-byte character is cut off");
          i += 2;
        } else if (IsNameStart(n) || IsDigit(n)) {
          ++i;
        } else {
          break;
        }
      }
      token.kind = TokenKind::kName;
      token.text = line.substr(start, i - start);
    } else if (IsDigit(c) || (c == '.' && i + 1 < line.size() && IsDigit(line[i + 1]))) {
      size_t start = i;
      bool hex = c == '0' && i + 1 < line.size() && (line[i + 1] == 'x' || line[i + 1] == 'X');
      if (hex) {
        i += 2;
        while (i < line.size() && IsHexDigit(line[i])) ++i;
      } else {
        while (i < line.size() && (IsDigit(line[i]) || line[i] == '.')) ++i;
        if (i < line.size() && (line[i] == 'e' || line[i] == 'E')) {
          ++i;
          if (i < line.size() && (line[i] == '+' || line[i] == '-')) ++i;
          while (i < line.size() && IsDigit(line[i])) ++i;
        }
      }
      std::string number(line.substr(start, i - start));
      // A number must not run into a name: "12ab" is refused rather than split into 12 and ab.
      if (i < line.size() && (IsNameStart(line[i]) || IsDigit(line[i])))
        return Fail(message, "bad number '" + number + line[i] + "'");
      token.text = number;
      errno = 0;
      char* end = nullptr;
      if (hex) {
        // Hexadecimal numbers are bit patterns: all 64 bits are allowed.
        token.kind = TokenKind::kInt;
        // 0xFFFFFFFFFFFFFFFF becomes -1.
        token.int_value = static_cast<int64_t>(std::strtoull(number.c_str() + 2, &end, 16));
        // "0x" needs at least one digit and takes at most 16, leading zeros included: 2 + 16 = 18
        // characters.
        if (number.size() == 2 || number.size() > 18) return Fail(message, "bad number " + number);
      } else if (number.find_first_of(".eE") != std::string::npos) {
        token.kind = TokenKind::kFloat;
        token.float_value = std::strtod(number.c_str(), &end);
        // The scan above also accepts "1.2.3" and "1e"; strtod stops early on both, so *end is not
        // 0.
        if (*end != 0 || errno == ERANGE) return Fail(message, "bad number " + number);
      } else {
        token.kind = TokenKind::kInt;
        // Base 10 is fixed, so "010" is 10. A minus sign is a separate token, so the largest
        // literal is 9223372036854775807.
        token.int_value = std::strtoll(number.c_str(), &end, 10);
        if (errno == ERANGE) return Fail(message, "number " + number + " is too large");
      }
    } else if (c == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        uint8_t n = static_cast<uint8_t>(line[i]);
        // Both bytes are copied together, so a second byte equal to a backslash does not start an
        // escape.
        if (IsSjisLeadByte(n) && i + 1 < line.size()) {
          token.text.append(line.substr(i, 2));
          i += 2;
        } else if (n == '"') {
          ++i;
          closed = true;
          break;
        } else if (n == '\\') {
          // A backslash at the end of the line leaves the text unclosed, which is reported below.
          if (i + 1 >= line.size()) break;
          char e = line[i + 1];
          if (e == 'n')
            token.text += '\n';
          else if (e == 't')
            token.text += '\t';
          else if (e == '\\' || e == '"')
            token.text += e;
          else
            return Fail(message, std::string("unknown escape \\") + e + " in a text");
          i += 2;
        } else {
          token.text += static_cast<char>(n);
          ++i;
        }
      }
      if (!closed) return Fail(message, "a text is not closed with \"");
      token.kind = TokenKind::kText;
    } else {
      std::string_view two = line.substr(i, 2);
      size_t length = 0;
      for (std::string_view p : kTwoCharPuncts)
        if (two == p) length = 2;
      if (length == 0 && kOneCharPuncts.find(static_cast<char>(c)) != std::string_view::npos)
        length = 1;
      if (length > 0) {
        token.text.assign(line.data() + i, length);
        i += length;
      } else {
        return Fail(message, std::string("unexpected character '") + static_cast<char>(c) + "'");
      }
      token.kind = TokenKind::kPunct;
    }
    tokens->push_back(std::move(token));
  }
  // The end token is added even for a blank line, so a parser can look at the current token
  // without checking the length.
  tokens->push_back(Token());
  return 0;
}

}  // namespace qv
