#include "foundation/error_texts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "foundation/byte_reader.h"
#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/file_locator.h"

namespace qv {

ErrorTextTable gErrorTexts;

void ResetErrorTexts() { gErrorTexts = ErrorTextTable(); }

namespace {

// Notices of the libraries linked into the engine, shown by the "/info" switch.
constexpr const char* kLibraryNotices =
    "■ライセンスについて\n\n"
    "本ソフトウェアは以下のライブラリを使用しています。\n\n"
    "Ogg Vorbis (libogg, libvorbis)\n"
    "Copyright (c) 2002-2020 Xiph.org Foundation\n"
    "BSD-style licence: redistribution must keep this notice.\n\n"
    "libpng\n"
    "Copyright (c) 1995-2022 The PNG Reference Library Authors\n"
    "Used under the PNG Reference Library License.\n\n"
    "zlib\n"
    "Copyright (C) 1995-2022 Jean-loup Gailly and Mark Adler\n\n"
    "libjpeg-turbo\n"
    "This software is based in part on the work of the Independent JPEG Group.\n\n"
    "Snappy\n"
    "Copyright 2011 Google Inc. BSD-style licence.\n";

struct BuiltInText {
  uint32_t number;
  const char* text;
};

constexpr BuiltInText kBuiltInTexts[] = {
    {kErrLibraryNotices, kLibraryNotices},
    {kErrOutOfMemory, "メモリ不足です。"},
    {kErrFileUnreadable, "[%s]ファイルを\n読み込めませんでした。"},
    {kErrFileNoMemory, "メモリ不足のため[%s]ファイルを\n読み込めませんでした。"},
    {kErrFileMissing, "[%s]ファイルが\n存在しません。"},
    {kErrPackEntryDamaged,
     "パックファイル中に破損ファイルが見つかりました。\n\nPacFile = %s\nFile = %s"},
    {kErrTooManyFolders, "フォルダの数が多すぎます。"},
    {kErrFoldersTooDeep, "フォルダの階層が深すぎます。"},
    {kErrPackVersion, "パックファイル仕様が現在の仕様と一致しません。\n\n[%s]"},
    {kErrTooManyPacks, "パックファイルを同時に扱えるのは %d 個までです。"},
    {kErrTooManyPackEntries, "パックファイル内に含まれるファイルが、合計 %d 個を超えました。"},
    {kErrDuplicatePackEntry, "パックファイル内のファイル\n[%s]が\n重複しています。"},
    {kErrInflateNoMemory, "メモリ不足により\n[%s]ファイルを展開出来ませんでした。"},
    {kErrInflateBuffer, "[内部エラー]\n\nバッファ不足により\n[%s]ファイルを展開出来ませんでした。"},
    {kErrPackOpen, "[内部エラー]\n\nパックファイル[%s]が\nオープンできませんでした。"},
};

bool IsConversion(char c) { return std::strchr("diuxXocsp", c) != nullptr; }

// Copies the decimal number at text[pos] to *written as it stands and to *format bounded by
// limit; returns the position after it.
size_t CopyBoundedNumber(std::string_view text, size_t pos, size_t limit, std::string* written,
                         std::string* format) {
  size_t start = pos;
  size_t value = 0;
  for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos)
    value = std::min(limit, value * 10 + static_cast<size_t>(text[pos] - '0'));
  if (pos == start) return pos;
  written->append(text.substr(start, pos - start));
  *format += std::to_string(value);
  return pos;
}

}  // namespace

int ParseErrorTexts(std::vector<uint8_t> image, ErrorTextTable* table) {
  table->entries.clear();
  if (image.size() < kErrorTextFileHeaderBytes) return -1;
  uint32_t count = LoadU32(image.data() + 8);
  size_t pos = kErrorTextFileHeaderBytes;
  // The count comes from the file: stop at the end of the image, whatever it claims.
  for (uint32_t i = 0; i < count && image.size() - pos >= 5; ++i) {
    uint32_t number = LoadU32(image.data() + pos);
    size_t text_start = pos + 4;
    const void* nul = std::memchr(image.data() + text_start, 0, image.size() - text_start);
    if (!nul) break;
    size_t text_end = static_cast<const uint8_t*>(nul) - image.data();
    table->entries.push_back({number, static_cast<uint32_t>(text_start)});
    pos = text_end + 1;
  }
  table->image = std::move(image);
  return 0;
}

int LoadErrorTexts() {
  std::vector<uint8_t> image;
  if (LoadDataFile(kErrorTextFile, &image) != 0) return -1;
  if (ParseErrorTexts(std::move(image), &gErrorTexts) != 0) {
    ReportErrorF(kErrFileUnreadable, true, {kErrorTextFile});
    return -1;
  }
  return 0;
}

const char* BuiltInErrorText(uint32_t number) {
  for (const BuiltInText& entry : kBuiltInTexts)
    if (entry.number == number) return entry.text;
  return nullptr;
}

const char* GetErrorText(uint32_t number) {
  if (const char* text = BuiltInErrorText(number)) return text;
  for (const ErrorTextEntry& entry : gErrorTexts.entries)
    if (entry.number == number)
      return reinterpret_cast<const char*>(gErrorTexts.image.data() + entry.offset);
  return kInternalErrorText;
}

std::string FormatErrorText(std::string_view text, std::initializer_list<ErrorArg> args,
                            size_t max_bytes) {
  std::string out;
  const ErrorArg* next = args.begin();
  size_t i = 0;
  while (i < text.size()) {
    uint8_t c = static_cast<uint8_t>(text[i]);
    if (IsSjisLeadByte(c) && i + 1 < text.size()) {
      out.append(text.substr(i, 2));
      i += 2;
      continue;
    }
    if (c != '%') {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '%') {
      out += '%';
      i += 2;
      continue;
    }
    // Parse %[flags][width][.precision][length]conversion; '*' widths are not taken. Width and
    // precision come from the data file: each is bounded by the text's limit, so that no
    // conversion makes more than the whole report may hold.
    size_t j = i + 1;
    std::string format = "%";
    while (j < text.size() && std::strchr("-+ #0", text[j])) format += text[j++];
    std::string written = format;  // as the text has it, for the length check
    j = CopyBoundedNumber(text, j, max_bytes, &written, &format);
    if (j < text.size() && text[j] == '.') {
      written += '.';
      format += text[j++];
      j = CopyBoundedNumber(text, j, max_bytes, &written, &format);
    }
    while (j < text.size() && std::strchr("hlLqjzt", text[j])) ++j;  // sizes come from the argument
    if (j >= text.size() || !IsConversion(text[j]) || written.size() > 24) {
      out.append(text.substr(i, j - i));
      i = j;
      continue;
    }
    char conversion = text[j];
    bool wants_text = conversion == 's';
    if (next == args.end() || next->is_text != wants_text) {
      out.append(text.substr(i, j + 1 - i));  // no fitting argument: leave it visible
      i = j + 1;
      continue;
    }
    std::string buffer(max_bytes + 1, '\0');
    char* piece = buffer.data();
    const size_t piece_size = buffer.size();
    if (wants_text) {
      format += 's';
      std::snprintf(piece, piece_size, format.c_str(), next->text);
      // snprintf cuts long texts: copy those whole instead (the result is cut at the end).
      if (std::strlen(next->text) >= piece_size - 1) {
        out += next->text;
        piece[0] = 0;
      }
    } else if (conversion == 'c') {
      format += 'c';
      std::snprintf(piece, piece_size, format.c_str(), static_cast<int>(next->number));
    } else if (conversion == 'p') {
      format += "llx";
      std::snprintf(piece, piece_size, format.c_str(),
                    static_cast<unsigned long long>(next->number));
    } else if (conversion == 'd' || conversion == 'i') {
      format += "lld";
      std::snprintf(piece, piece_size, format.c_str(), static_cast<long long>(next->number));
    } else {
      // Unsigned conversions show the value as the 32-bit number the texts were written for.
      format += "ll";
      format += conversion;
      std::snprintf(piece, piece_size, format.c_str(),
                    static_cast<unsigned long long>(static_cast<uint32_t>(next->number)));
    }
    out += piece;
    ++next;
    i = j + 1;
  }
  TruncateSjis(&out, max_bytes);
  return out;
}

}  // namespace qv
