// Error texts: the built-in texts, the game's error-text file and the safe formatter.
//
// Every error has a six-digit number. Its text comes from the built-in table first (those numbers
// can be raised before the game's files are loaded), then from the game's error-text file
// "qvbin\qve.qbn", else a fixed internal-error text. Texts are Shift-JIS and may hold printf-style
// conversions; they come from a data file, so they are never handed to printf as a format: the
// formatter below fills only the conversions for which an argument was actually given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/sjis_text.h"

namespace qv {

// Longest formatted error text, in bytes (the dialog's buffer less its terminator).
inline constexpr size_t kMaxErrorTextBytes = 1023;

// The error-text file: the 8-byte family header (magic and data version), the entry count and a
// reserved word, then the entries: u32 number and the NUL-terminated text.
inline constexpr const char* kErrorTextFile = "qvbin\\qve.qbn";
inline constexpr char kErrorTextFileMagic[4] = {'Q', 'V', 'E', '\0'};
inline constexpr size_t kErrorTextFileHeaderBytes = 16;

inline constexpr const char* kInternalErrorText =
    "[内部エラー]\n\nエラー文字列の指定ミスです。\nシステム開発者までお問い合わせください。";
inline constexpr const char* kScriptPositionFormat =
    "[対象ファイル]\n%s\n\n[場所]\n%d 行目\n\n[内容]\n\n";

// One argument of a formatted report: a number or a text.
struct ErrorArg {
  bool is_text;
  int64_t number;
  const char* text;
  ErrorArg(int v) : is_text(false), number(v), text(nullptr) {}
  ErrorArg(unsigned v) : is_text(false), number(v), text(nullptr) {}
  ErrorArg(long v) : is_text(false), number(v), text(nullptr) {}
  ErrorArg(long long v) : is_text(false), number(v), text(nullptr) {}
  ErrorArg(unsigned long v) : is_text(false), number(static_cast<int64_t>(v)), text(nullptr) {}
  ErrorArg(unsigned long long v) : is_text(false), number(static_cast<int64_t>(v)), text(nullptr) {}
  ErrorArg(const char* v) : is_text(true), number(0), text(v ? v : "") {}
};

struct ErrorTextEntry {
  uint32_t number;
  uint32_t offset;  // of the NUL-terminated text inside the file image
};

struct ErrorTextTable {
  std::vector<uint8_t> image;  // the loaded file, kept for the whole run
  std::vector<ErrorTextEntry> entries;
};

extern ErrorTextTable gErrorTexts;
// Forgets the game's texts: every number then shows its built-in or the internal-error text.
void ResetErrorTexts();

// Parses an error-text file image into the table. Complete entries are kept; a last entry cut off
// by the end of the file (no terminating NUL) is dropped. Returns -1 when the image is shorter
// than its header.
int ParseErrorTexts(std::vector<uint8_t> image, ErrorTextTable* table);

// Loads kErrorTextFile into the table. 0, or -1 after reporting (104060 not found, or the
// reader's error); a file shorter than its header is 104010.
int LoadErrorTexts();

// The text of an error number: built-in, then the table (first entry wins), else the
// internal-error text.
const char* GetErrorText(uint32_t number);

// The built-in text of a number, or null.
const char* BuiltInErrorText(uint32_t number);

// Fills the conversions of a text with the given arguments: %d %i %u %x %X %o %c %s %p and %%,
// with flags, width, precision and length modifiers; width and precision are bounded by max_bytes,
// so no conversion makes more than the whole text may hold. A conversion whose argument is missing
// or of the other kind is copied as it stands. The result is cut to max_bytes, never inside a
// double-byte character.
std::string FormatErrorText(std::string_view text, std::initializer_list<ErrorArg> args,
                            size_t max_bytes = kMaxErrorTextBytes);

}  // namespace qv
