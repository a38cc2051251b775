#include "foundation/file_read_ahead.h"

#include <gtest/gtest.h>

#include <string>

#include "app/engine_reset.h"
#include "foundation/file_locator.h"
#include "tests/unit/test_folder.h"

namespace qv {
namespace {

class FileReadAheadTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetEngineState(); }
  void TearDown() override {
    EndReadAhead();
    ResetEngineState();
  }
  // What a step's lookup and read of `name` give: the bytes, marked when the read-ahead answered.
  static std::string Read(const std::string& name, bool want_type = false) {
    FileLocator locator;
    if (LocateResource(&locator, name, want_type) <= 0) return "<none>";
    const bool ahead = locator.read_ahead;
    if (ReadLocatedFile(&locator, name) != 0) return "<error>";
    return (ahead ? "ahead:" : "") + std::string(locator.data.begin(), locator.data.end());
  }
  TestFolder folder_;
};

// The files are changed on disk after the read-ahead read them: what a read gives shows where it
// came from.
TEST_F(FileReadAheadTest, AFileAnswersOnceAndOnlyAfterItsStepWaitedForIt) {
  folder_.Write("a.bin", "old a");
  folder_.Write("b.bin", "old b");
  StartReadAhead([] {
    EXPECT_TRUE(ReadFileAhead("a.bin"));
    EXPECT_FALSE(ReadFileAhead("none.bin"));
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(ReadFileAhead("b.bin", &bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "old b");
  });
  WaitForReadAhead("a.bin");
  folder_.Write("a.bin", "new a");
  folder_.Write("b.bin", "new b");
  folder_.Write("none.bin", "new none");
  EXPECT_EQ(Read("a.bin", true), "new a");  // a lookup for the type finds the file itself
  EXPECT_EQ(Read("a.bin"), "ahead:old a");
  EXPECT_EQ(Read("a.bin"), "new a");  // once only
  WaitForReadAhead("none.bin");
  EXPECT_EQ(Read("none.bin"), "new none");  // what it could not read the step reads
  JoinReadAhead();
  EXPECT_EQ(Read("b.bin"), "ahead:old b");
  EXPECT_EQ(Read("b.bin"), "new b");
}

TEST_F(FileReadAheadTest, NothingAnswersBeforeItsWaitNorAfterTheEnd) {
  folder_.Write("a.bin", "old a");
  folder_.Write("b.bin", "old b");
  StartReadAhead([] {
    ReadFileAhead("a.bin");
    ReadFileAhead("b.bin");
  });
  WaitForReadAhead("a.bin");
  folder_.Write("a.bin", "new a");
  folder_.Write("b.bin", "new b");
  EXPECT_EQ(Read("b.bin"), "new b");  // read ahead perhaps, but not waited for
  EndReadAhead();
  EXPECT_EQ(Read("a.bin"), "new a");
}

}  // namespace
}  // namespace qv
