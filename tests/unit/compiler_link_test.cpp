/*
 * Checks the file records and the folder field handed to the compiler. The first test writes two
 * files to bytes, reads them back, then damages copies of those bytes one way at a time. Engine
 * state is reset before each damaged parse, so the error number read afterwards belongs to that
 * parse.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "app/engine_reset.h"
#include "foundation/compiler_link.h"
#include "foundation/error_report.h"

namespace qv {
namespace {

TEST(CompilerLink, FilesRoundTripAndDamageIsRefused) {
  std::vector<CompilerFile> files = {{"qvbin\\qvt00000.qbn", {1, 2, 3}}, {"qvbin\\qvc.qbn", {}}};
  std::vector<uint8_t> records = WriteCompilerFiles(files);
  std::vector<CompilerFile> read;
  ASSERT_EQ(ParseCompilerFiles(records.data(), records.size(), 2, &read), 0);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].name, "qvbin\\qvt00000.qbn");
  EXPECT_EQ(read[0].data, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_TRUE(read[1].data.empty());

  // Offsets follow the first record: a four-byte name length, 18 name characters, the NUL at 4 +
  // 18, then the data size at 4 + 19.
  struct Case {
    const char* what;
    size_t offset;  // a byte of the records to change (SIZE_MAX: none)
    uint8_t value;
    size_t size;
    uint32_t count;
  } cases[] = {
      {"a count larger than the records", SIZE_MAX, 0, records.size(), 3},
      {"a name length past the end", 0, 0xF0, records.size(), 2},
      {"a size past the end", 4 + 19, 0x7F, records.size(), 2},
      {"a name without its NUL", 4 + 18, 'x', records.size(), 2},
      {"records cut short", SIZE_MAX, 0, records.size() - 1, 2},
  };
  for (const Case& c : cases) {
    ResetEngineState();
    std::vector<uint8_t> damaged = records;
    if (c.offset != SIZE_MAX) damaged[c.offset] = c.value;
    EXPECT_EQ(ParseCompilerFiles(damaged.data(), c.size, c.count, &read), -1) << c.what;
    EXPECT_EQ(gErrorReport.last_number, 104010u) << c.what;
    // The good parse above left two files in read, so empty means the refused parse cleared them.
    EXPECT_TRUE(read.empty()) << c.what;
  }
  ResetEngineState();
}

TEST(CompilerLink, TheFolderEndsWithABackslash) {
  uint8_t mapping[kCompilerMappingBytes] = {};
  std::strcpy(reinterpret_cast<char*>(mapping + kLinkFolder), "c:\\game");
  EXPECT_EQ(LinkFolder(mapping), "c:\\game\\");
  std::memset(mapping + kLinkFolder, 'x', kLinkFolderBytes);  // no NUL
  EXPECT_EQ(LinkFolder(mapping), "");
}

}  // namespace
}  // namespace qv
