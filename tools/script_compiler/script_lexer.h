// Tokens of one line of script source. Sources are Shift-JIS: the second byte of a double-byte
// character may equal '\', '|', '[' or '`', so the lexer always takes both bytes together and
// never reads one of them as punctuation. Names may hold double-byte characters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

enum class TokenKind : uint8_t { kEnd, kName, kInt, kFloat, kText, kPunct };

struct Token {
  TokenKind kind = TokenKind::kEnd;
  std::string text;  // name, punctuation, or the text literal's bytes with escapes resolved
  int64_t int_value = 0;
  double float_value = 0;
};

// Splits a line into tokens (a "//" outside a text starts a comment); the last token is kEnd.
// 0, or -1 with the reason in *message.
int TokenizeLine(std::string_view line, std::vector<Token>* tokens, std::string* message);

// Splits a file into lines (LF, CR LF or CR).
std::vector<std::string_view> SplitLines(std::string_view text);

}  // namespace qv
