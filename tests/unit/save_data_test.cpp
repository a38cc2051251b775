// Save data as scripts use it: the save, load and empty commands compiled by the script writer,
// the bytes of the file they write, round trips through files and memory slots, and every error.
#include <gtest/gtest.h>

#include <snappy-c.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/shell.h"
#include "foundation/byte_reader.h"
#include "foundation/error_numbers.h"
#include "foundation/file_io.h"
#include "foundation/settings.h"
#include "foundation/system_objects.h"
#include "graphics/image_payload.h"
#include "graphics/kernels/blend_kernels.h"
#include "graphics/kernels/row_ops.h"
#include "script/save_data.h"
#include "tests/unit/error_capture.h"
#include "tests/unit/image_files.h"
#include "tests/unit/script_engine_fixture.h"

namespace qv {
namespace {

class SaveDataTest : public ScriptEngineFixture {
 protected:
  static void SetUpTestSuite() {
    SetupRowOpTable();
    RegisterBlendKernels();
  }
  void SetUp() override {
    ScriptEngineFixture::SetUp();
    LoadQvSnp();
    folder_.Folder("save");
  }
  void TearDown() override {
    for (const char* name :
         {"a.bmp", "b.bmp", "save/game.sd", "save/other.sd", "save/game.sd.tmp/x"})
      std::remove(name);
    rmdir("save/game.sd.tmp");
    ScriptEngineFixture::TearDown();
  }
  std::vector<uint8_t> File(const char* name = "save\\game.sd") {
    std::vector<uint8_t> bytes;
    ReadWholeFile(name, &bytes);
    return bytes;
  }
  // Runs the declarations and lines, then more passes while the script goes on over yields.
  void Run(const std::string& lines, int passes = 1) {
    RunMain(lines);
    for (int i = 1; i < passes; ++i) RunPass();
  }
};

// The file of a fresh save: header, offset table, records one after the other, each blob's
// header, and the variable payloads exactly as laid down (read back through the compressor).
TEST_F(SaveDataTest, NewFileHoldsTheRecordsByteForByte) {
  Run("global int a = 7\n"
      "global string s[2] = \"xy\"\n"
      "label SYSTEM_START\n"
      "save(dno = 1, var = a)\n"
      "save(file = \"Game\", dno = 2, var = s[])\n");
  ASSERT_EQ(StopFlag.load(), 0) << gErrorReport.last_text;
  std::vector<uint8_t> file = File();
  ASSERT_GT(file.size(), kSaveRecordsOffset);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "QVSD");
  EXPECT_EQ(LoadU32(&file[4]), 481u);
  EXPECT_EQ(LoadU32(&file[8]), 2u);
  EXPECT_EQ(LoadU32(&file[12]), 1024u);
  uint32_t first = LoadU32(&file[16]);
  EXPECT_EQ(first, 4112u);
  EXPECT_EQ(LoadU32(&file[first]), 1u);
  const uint8_t* blob = &file[first + 4];
  EXPECT_EQ(blob[0], kShapeVariable);
  EXPECT_EQ(blob[1], 1);
  EXPECT_EQ(LoadU16(blob + 2), 1000);
  uint32_t packed = LoadU32(blob + 4);
  EXPECT_EQ(LoadU32(blob + 8), 20u);  // type, dimensions, byte count, one i64
  EXPECT_EQ(LoadU32(&file[20]), first + 4 + 12 + packed);
  const std::vector<uint8_t> int_payload = {1, 0, 0, 0, 0, 0, 0, 0, 8, 0,
                                            0, 0, 7, 0, 0, 0, 0, 0, 0, 0};
  std::vector<uint8_t> raw(20);
  size_t length = raw.size();
  ASSERT_EQ(snappy_uncompress(reinterpret_cast<const char*>(blob + 12), packed,
                              reinterpret_cast<char*>(raw.data()), &length),
            SNAPPY_OK);
  EXPECT_EQ(raw, int_payload);
  // The string array: type 3, one dimension of 2, byte count 2 x (4 + 2), then each text.
  const uint8_t* second = &file[LoadU32(&file[20]) + 4];
  const std::vector<uint8_t> text_payload = {3, 0, 0, 0, 1, 0, 0,   0,   2, 0, 0, 0, 12,  0,
                                             0, 0, 2, 0, 0, 0, 'x', 'y', 2, 0, 0, 0, 'x', 'y'};
  raw.assign(LoadU32(second + 8), 0);
  length = raw.size();
  ASSERT_EQ(snappy_uncompress(reinterpret_cast<const char*>(second + 12), LoadU32(second + 4),
                              reinterpret_cast<char*>(raw.data()), &length),
            SNAPPY_OK);
  EXPECT_EQ(raw, text_payload);
  EXPECT_EQ(file.size(), LoadU32(&file[20]) + 4 + 12 + LoadU32(second + 4));
  for (int n = 1; n <= kDnoCount; ++n) EXPECT_TRUE(gSaveData.dnos[n].empty()) << n;
}

TEST_F(SaveDataTest, VariablesComeBackFromFilesAndSlots) {
  Run("global int grid[2][3] = 4\n"
      "global float f = 2.5\n"
      "global string s[3] = \"あいう\"\n"
      "global int deep[1][2][1][2][1][2][1][2] = 9\n"
      "global int n = 0\n"
      "label SYSTEM_START\n"
      "grid[1][2] = -77\n"
      "s[1] = \"\"\n"
      "deep[0][1][0][1][0][1][0][1] = 5\n"
      "save(dno = 1, var = grid[])\n"
      "save(dno = 2, var = f)\n"
      "save(dno = 3, var = s[])\n"
      "save(dno = 4, var = s[2])\n"
      "save(dno = 5, var = deep[])\n"
      "save(file = \"game\")\n"
      "save(dno = 7, var = grid[1][2])\n"
      "save(slot = 3)\n"
      "grid[] = 0\n"
      "f = 0\n"
      "s[] = \"\"\n"
      "deep[] = 0\n"
      "load(file = \"GAME.SD\", dno = 1, var = grid[])\n"
      "load(file = \"game\", dno = 2, var = f)\n"
      "load(file = \"game\", dno = 3, var = s[])\n"
      "load(file = \"game\", dno = 4, var = s[0])\n"
      "load(file = \"game\", dno = 5, var = deep[])\n"
      "load(slot = 3, dno = 7, var = n)\n");
  ASSERT_EQ(StopFlag.load(), 0) << gErrorReport.last_text;
  EXPECT_EQ(VarGetIntElement(1000, 0), 4);
  EXPECT_EQ(VarGetIntElement(1000, 5), -77);
  EXPECT_EQ(VarGetFloatElement(1001, 0), 2.5);
  EXPECT_STREQ(VarGetStringElement(1002, 0), "あいう");  // from element 2
  EXPECT_STREQ(VarGetStringElement(1002, 1), "");
  EXPECT_STREQ(VarGetStringElement(1002, 2), "あいう");
  EXPECT_EQ(VarGetIntElement(1003, 0), 9);
  EXPECT_EQ(VarGetIntElement(1003, 15), 5);
  EXPECT_EQ(VarGetIntElement(1004, 0), -77);
}

// A group holds every variable of the highest row's type and highest column's attribute; its load
// restores them all and ends the turn, and the script goes on in the next frame.
TEST_F(SaveDataTest, GroupsRestoreEveryVariableAndYield) {
  ScriptSources sources;
  sources.scripts = {
      {"main.txt",
       "global int a = 1\n"
       "global int b[2] = 2\n"
       "global string t = \"x\"\n"
       "global int passes = 0\n"
       "global int other = 3\n"
       "label SYSTEM_START\n"
       "save(dno = 9, int_group1 = 1, int_group2 = 1, string_group1 = 1, file = \"game\")\n"
       "a = 10\n"
       "b[] = 20\n"
       "passes = 0\n"
       "load(file = \"game\", dno = 9)\n"
       "passes += 1\n"
       "label HALT\nwait(frames = 1)\njump HALT\n"}};
  ASSERT_EQ(CompileAndLoad(sources), 0) << gErrorReport.last_text;
  // The writer declares every variable with attribute 0; the game's own data gives them theirs.
  for (uint32_t n : {1000u, 1001u, 1002u, 1003u}) gVariables.records[n].attribute = 2;
  RunPass();
  EXPECT_EQ(VarGetIntElement(1003, 0), 0);  // the load ended the turn before the += 1
  RunPass();
  ASSERT_EQ(StopFlag.load(), 0) << gErrorReport.last_text;
  // The highest row is the string one, the highest column attribute 2: the group holds only t.
  std::vector<uint8_t> file = File();
  const uint8_t* blob = &file[LoadU32(&file[16 + 4 * 8]) + 4];
  EXPECT_EQ(blob[0], kShapeGroup);
  EXPECT_EQ(LoadU32(blob + 8), 12u + 4 + 4 + 4 + 4 + 1);  // measured size, header included
  EXPECT_EQ(LoadU16(blob + 12 + 2), 1002);
  EXPECT_EQ(VarGetIntElement(1000, 0), 10);
  EXPECT_EQ(VarGetIntElement(1003, 0), 1);
}

TEST_F(SaveDataTest, IntegerGroupTakesEveryIntegerOfItsAttribute) {
  ScriptSources sources;
  sources.scripts = {{"main.txt",
                      "global int a = 1\n"
                      "global int b[2] = 2\n"
                      "global int other = 3\n"
                      "label SYSTEM_START\n"
                      "save(dno = 9, int_group3 = 1, file = \"game\")\n"
                      "a = 10\n"
                      "b[] = 20\n"
                      "other = 30\n"
                      "load(file = \"game\", dno = 9)\n"
                      "label HALT\nwait(frames = 1)\njump HALT\n"}};
  ASSERT_EQ(CompileAndLoad(sources), 0) << gErrorReport.last_text;
  gVariables.records[1000].attribute = 3;
  gVariables.records[1001].attribute = 3;
  RunPass();
  ASSERT_EQ(StopFlag.load(), 0) << gErrorReport.last_text;
  std::vector<uint8_t> file = File();
  const uint8_t* blob = &file[LoadU32(&file[16 + 4 * 8]) + 4];
  EXPECT_EQ(LoadU32(blob + 8), 32u + 44u);
  EXPECT_EQ(VarGetIntElement(1000, 0), 1);
  EXPECT_EQ(VarGetIntElement(1001, 1), 2);
  EXPECT_EQ(VarGetIntElement(1002, 0), 30);
}

// Saving a DNO the file holds replaces that record in place and keeps the others byte for byte;
// a new DNO is appended with its own offset.
TEST_F(SaveDataTest, RewriteReplacesInPlaceAndAppendAddsRecords) {
  Run("global int a = 1\n"
      "global string s = \"long text that makes the record grow\"\n"
      "label SYSTEM_START\n"
      "save(dno = 1, var = a)\n"
      "save(dno = 5, var = a, file = \"game\")\n");
  std::vector<uint8_t> before = File();
  ASSERT_EQ(LoadU32(&before[8]), 2u);
  uint32_t one = LoadU32(&before[16]);
  uint32_t five = LoadU32(&before[16 + 16]);
  std::vector<uint8_t> record_one(before.begin() + one, before.begin() + five);

  ASSERT_EQ(DnoStoreVariable(5, 1001, true, 0), 0);
  ASSERT_EQ(SaveWriteFile("save\\game.sd", "save"), 0);
  std::vector<uint8_t> rewritten = File();
  EXPECT_EQ(LoadU32(&rewritten[8]), 2u);
  EXPECT_EQ(LoadU32(&rewritten[16]), one);
  EXPECT_EQ(std::vector<uint8_t>(rewritten.begin() + one, rewritten.begin() + five), record_one);
  EXPECT_EQ(LoadU32(&rewritten[five]), 5u);
  EXPECT_GT(rewritten.size(), before.size());

  ASSERT_EQ(DnoStoreVariable(3, 1000, true, 0), 0);
  ASSERT_EQ(DnoStoreVariable(4, 1001, true, 0), 0);
  size_t blob3 = gSaveData.dnos[3].size();
  ASSERT_EQ(SaveWriteFile("save\\game.sd", "save"), 0);
  std::vector<uint8_t> appended = File();
  EXPECT_EQ(LoadU32(&appended[8]), 4u);
  EXPECT_EQ(LoadU32(&appended[16 + 8]), rewritten.size());
  EXPECT_EQ(LoadU32(&appended[16 + 12]), rewritten.size() + 4 + blob3);
  EXPECT_EQ(std::vector<uint8_t>(appended.begin() + 16 + 16, appended.begin() + rewritten.size()),
            std::vector<uint8_t>(rewritten.begin() + 16 + 16, rewritten.end()));
}

// A damaged file holding DNO 5 twice: the save replaces the first record, keeps the second, and
// the table names the record just saved, so loading DNO 5 gives what was saved.
TEST_F(SaveDataTest, ASavedDnoStaysFoundWhenTheOldFileRepeatsIt) {
  Run("global int a = 1\n"
      "label SYSTEM_START\n"
      "save(dno = 5, var = a, file = \"game\")\n");
  std::vector<uint8_t> file = File();
  const uint32_t five = LoadU32(&file[16 + 16]);
  const std::vector<uint8_t> record(file.begin() + five, file.end());
  file.insert(file.end(), record.begin(), record.end());
  StoreU32(&file[8], 2);
  ASSERT_EQ(WriteFileAtomically("save\\game.sd", file), 0);

  VarSetIntElement(1000, 0, 7);
  ASSERT_EQ(DnoStoreVariable(5, 1000, true, 0), 0);
  ASSERT_EQ(SaveWriteFile("save\\game.sd", "save"), 0);
  std::vector<uint8_t> merged = File();
  EXPECT_EQ(LoadU32(&merged[8]), 2u);
  EXPECT_EQ(LoadU32(&merged[16 + 16]), five);
  EXPECT_EQ(std::vector<uint8_t>(merged.end() - record.size(), merged.end()), record);
  Run("global int a = 0\n"
      "label SYSTEM_START\n"
      "load(dno = 5, var = a, file = \"game\")\n");
  EXPECT_EQ(VarGetIntElement(1000, 0), 7);
}

// A slot write keeps DNOs 1..1022 only and empties every DNO; 99999 packs the slots into DNO
// 1024, which a file carries and a load of DNO 1024 unpacks.
TEST_F(SaveDataTest, SlotsTravelThroughDno1024AndAFile) {
  Run("global int a = 5\n"
      "global int b = 0\n"
      "label SYSTEM_START\n"
      "save(dno = 1, var = a)\n"
      "save(dno = 1023, var = a)\n"
      "save(slot = 7)\n"
      "save(slot = 99999)\n"
      "save(file = \"game\")\n");
  ASSERT_EQ(StopFlag.load(), 0) << gErrorReport.last_text;
  std::vector<uint8_t> slot = gSaveData.slots[7].bytes;
  slot.resize(gSaveData.slots[7].used);
  EXPECT_EQ(LoadU32(&slot[8]), 1u);  // DNO 1023 stayed out
  EXPECT_EQ(LoadU32(&slot[16 + 4 * 1022]), 0u);
  EXPECT_TRUE(gSaveData.dnos[1023].empty());
  ResetSaveData();
  RunMain(
      "global int a = 5\n"
      "global int b = 0\n"
      "label SYSTEM_START\n"
      "load(file = \"game\", dno = 1024)\n"
      "load(slot = 7, dno = 1, var = b)\n");
  ASSERT_EQ(StopFlag.load(), 0) << gErrorReport.last_text;
  EXPECT_EQ(std::vector<uint8_t>(gSaveData.slots[7].bytes.begin(),
                                 gSaveData.slots[7].bytes.begin() + gSaveData.slots[7].used),
            slot);
  EXPECT_EQ(VarGetIntElement(1001, 0), 5);
}

struct ErrorRow {
  const char* lines;  // after the declarations
  uint32_t error;
};

TEST_F(SaveDataTest, EveryFaultHasItsNumber) {
  const ErrorRow rows[] = {
      {"save(file = \"abcdefghijklmnopqrstuvwxyz0123456\", dno = 1, var = a)", kErrSaveNameTooLong},
      {"save(file = \"dir/x\", dno = 1, var = a)", kErrSaveNameHasFolder},
      {"save(dno = 1, var = a)\nsave(dno = 1, var = a)", kErrDnoFilled},
      {"load(file = \"other\", dno = 1, var = a)", kErrSaveOpenFailed},
      {"load(dno = 1, var = a)", kErrSaveOpenFailed},
      {"load(file = \"game\", dno = 2, var = a)", kErrSaveDnoMissing},
      {"load(slot = 4, dno = 1, var = a)", kErrSaveDnoMissing},
      {"load(slot = 500, dno = 1, var = a)", kErrArgOutOfRange},
      {"load(file = \"game\", dno = 1, var = t)", kErrSaveTypeMismatch},
      {"load(file = \"game\", dno = 3, var = g[0])", kErrSaveWholeMismatch},
      {"load(file = \"game\", dno = 1, var = g[])", kErrSaveWholeMismatch},
      {"load(file = \"game\", dno = 3, var = h[])", kErrSaveDimensionMismatch},
      {"load(file = \"game\", dno = 1, cg = \"missing\")", kErrObjectNotFound},
  };
  for (const ErrorRow& row : rows) {
    ResetSaveData();
    std::remove("save/game.sd");
    std::remove("save/other.sd");
    RunMain(std::string("global int a = 1\nglobal string t = \"\"\nglobal int g[2] = 0\n"
                        "global int h[3] = 0\nlabel SYSTEM_START\n"
                        "save(dno = 1, var = a)\nsave(dno = 3, var = g[], file = \"game\")\n") +
            row.lines);
    EXPECT_EQ(gErrorReport.last_number, row.error) << row.lines;
    EXPECT_EQ(StopFlag.load(), 1) << row.lines;
    TakeReportedError();
  }
}

// Damaged files and slots get a number (or the box of a damaged text), never a read past the data.
TEST_F(SaveDataTest, DamagedSaveBytesAreRefused) {
  RunMain(
      "global int a = 1\nglobal string t = \"abc\"\nlabel SYSTEM_START\n"
      "save(dno = 1, var = a)\nsave(dno = 2, var = t, file = \"game\")\n");
  const std::vector<uint8_t> good = File();
  struct Damage {
    size_t at;
    uint32_t value;
    int dno;
    uint32_t error;
  };
  const uint32_t one = LoadU32(&good[16]);
  const Damage damages[] = {
      {0, 0x44535651u + 1, 1, kErrSaveNotSaveFile},  // magic
      {4, 480, 1, kErrSaveVersion},
      {16, 0xFFFFFFF0u, 1, kErrSaveNotSaveFile},                       // offset past the end
      {one + 8, 0x7FFFFFFFu, 1, kErrSaveNotSaveFile},                  // packed size past the end
      {one + 12, kMaxSavedVariableBytes + 100, 1, kErrSavedTooLarge},  // raw size
      {one + 12, 100000, 1, kErrSavedTooLarge},  // more than its few packed bytes can yield
  };
  for (const Damage& damage : damages) {
    std::vector<uint8_t> bad = good;
    StoreU32(&bad[damage.at], damage.value);
    SavedRecord record;
    std::vector<uint8_t> payload;
    int found = FindSavedRecord(bad.data(), bad.size(), damage.dno, "load", "dno", &record);
    if (found == 1) SaveInflateItem(record, &payload);
    EXPECT_EQ(gErrorReport.last_number, damage.error) << damage.at;
    EXPECT_TRUE(payload.empty()) << damage.at;  // refused before memory is taken
    TakeReportedError();
  }
  // A raw size other than the one the packed stream itself starts with: the decompressor's box,
  // again before memory is taken.
  {
    std::vector<uint8_t> bad = good;
    StoreU32(&bad[one + 12], LoadU32(&good[one + 12]) + 1);
    SavedRecord record;
    std::vector<uint8_t> payload;
    ASSERT_EQ(FindSavedRecord(bad.data(), bad.size(), 1, "load", "dno", &record), 1);
    EXPECT_EQ(SaveInflateItem(record, &payload), -1);
    EXPECT_TRUE(payload.empty());
  }
  // A truncated file: every length cut short is refused.
  for (size_t size = 0; size < good.size(); size += 97) {
    SavedRecord record;
    std::vector<uint8_t> payload;
    if (FindSavedRecord(good.data(), size, 2, "load", "dno", &record) == 1) ADD_FAILURE() << size;
    TakeReportedError();
  }
  // A payload whose byte count disagrees with the elements, or whose text runs past it.
  const std::vector<uint8_t> short_ints = {1, 0, 0, 0, 0, 0, 0, 0, 16, 0,
                                           0, 0, 1, 2, 3, 4, 5, 6, 7,  8};
  EXPECT_EQ(SaveRestoreVariable(1000, true, 0, short_ints.data(), short_ints.size(), "load", "f"),
            -1);
  EXPECT_EQ(gErrorReport.last_number, kErrSaveDimensionMismatch);
  TakeReportedError();
  const std::vector<uint8_t> long_text = {3, 0, 0,   0, 0, 0, 0,   0,   8,   0,
                                          0, 0, 200, 0, 0, 0, 'a', 'b', 'c', 'd'};
  EXPECT_EQ(SaveRestoreVariable(1001, true, 0, long_text.data(), long_text.size(), "load", "f"),
            -1);
  EXPECT_STREQ(VarGetStringElement(1001, 0), "abc");
  const std::vector<uint8_t> bad_type = {7, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(SaveRestoreVariable(1000, true, 0, bad_type.data(), bad_type.size(), "load", "f"), -1);
  EXPECT_EQ(gErrorReport.last_number, kErrInternal);
}

// A save that cannot be written costs nothing: the old file stays byte for byte and the error
// names the file.
TEST_F(SaveDataTest, FailedSaveKeepsTheOldFile) {
  RunMain("global int a = 1\nlabel SYSTEM_START\nsave(dno = 1, var = a, file = \"game\")\n");
  const std::vector<uint8_t> old = File();
  ASSERT_FALSE(old.empty());
  // The temporary's name is taken by a folder: the new bytes have nowhere to go.
  ASSERT_EQ(CreateFolder("save\\game.sd.tmp"), 0);
  folder_.Write("save\\game.sd.tmp\\x", std::string("x"));
  ASSERT_EQ(DnoStoreVariable(1, 1000, true, 0), 0);
  ASSERT_EQ(DnoStoreVariable(2, 1000, true, 0), 0);
  EXPECT_EQ(SaveWriteFile("save\\game.sd", "save"), -1);
  EXPECT_EQ(gErrorReport.last_number, kErrSaveWriteFailed);
  EXPECT_NE(gErrorReport.last_text.find("game.sd"), std::string::npos);
  EXPECT_EQ(File(), old);
  TakeReportedError();
  // A record with a DNO number outside 1..1024 is found before anything is written.
  std::vector<uint8_t> bad = old;
  StoreU32(&bad[LoadU32(&bad[16])], 2000);
  folder_.Write("save\\game.sd", bad);
  std::remove("save/game.sd.tmp/x");
  rmdir("save/game.sd.tmp");
  EXPECT_EQ(SaveWriteFile("save\\game.sd", "save"), -1);
  EXPECT_EQ(File(), bad);
}

// An image item keeps the picture's size and pixels: zlib over the 1600-byte record (width at 120,
// height at 124) and the rows; loading it makes the object anew with that picture, so what was
// set on the object since (here its place) is gone.
TEST_F(SaveDataTest, PicturesComeBackWithTheirSizeAndPixels) {
  test::BmpLayout layout;
  layout.width = 3;
  layout.height = 2;
  for (int i = 0; i < 6; ++i)
    layout.rows.insert(layout.rows.end(), {uint8_t(i), 7, uint8_t(200 - i)});
  std::vector<uint8_t> expected;
  for (int i = 0; i < 6; ++i)
    expected.insert(expected.end(), {uint8_t(i), 7, uint8_t(200 - i), 255});
  folder_.Write("a.bmp", test::EncodeBmp(layout));
  layout.width = layout.height = 1;
  layout.rows.resize(3);
  folder_.Write("b.bmp", test::EncodeBmp(layout));
  RunMain(
      "global int a = 0\nlabel SYSTEM_START\n"
      "cg(name = \"pic\", number = 1, file = \"a.bmp\")\n"
      "save(dno = 1, cg = \"pic\", number = 1, file = \"game\")\n"
      "cg(name = \"pic\", number = 1, file = \"b.bmp\", x = 40)\n"
      "load(file = \"game\", dno = 1, cg = \"pic\", number = 1)\n");
  ASSERT_EQ(StopFlag.load(), 0) << gErrorReport.last_text;
  const ImagePayload* image =
      PayloadOf(FindObjectByPath(&gObjects.layers.root, "W0/pic.1", FindMode::kObject));
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->width, 3);
  ASSERT_EQ(image->height, 2);
  EXPECT_EQ(std::vector<uint8_t>(image->pixels, image->pixels + 24), expected);
  EXPECT_EQ(image->x, 0);

  std::vector<uint8_t> file = File();
  const uint8_t* blob = &file[4112 + 4];
  EXPECT_EQ(blob[0], kShapeImage);
  std::vector<uint8_t> payload(LoadU32(blob + 8));
  ASSERT_EQ(payload.size(), 8u + 1600 + 24);
  SavedRecord record{kShapeImage, 0, LoadU32(blob + 8), blob + 12, LoadU32(blob + 4)};
  ASSERT_EQ(SaveInflateItem(record, &payload), 0);
  EXPECT_EQ(LoadU32(&payload[0]), 1600u);
  EXPECT_EQ(LoadU32(&payload[4]), 24u);
  EXPECT_EQ(LoadU32(&payload[8 + 120]), 3u);
  EXPECT_EQ(LoadU32(&payload[8 + 124]), 2u);
  EXPECT_EQ(std::vector<uint8_t>(payload.begin() + 1608, payload.end()), expected);

  // An image DNO into a variable, a variable DNO into a picture.
  for (const auto& [lines, error] :
       {std::pair{"load(file = \"game\", dno = 1, var = a)", kErrSaveImageIntoVariable},
        std::pair{"save(dno = 2, var = a, file = \"game\")\n"
                  "load(file = \"game\", dno = 2, cg = \"pic\", number = 1)",
                  kErrSaveVariableIntoImage}}) {
    RunMain(std::string("global int a = 0\nlabel SYSTEM_START\n"
                        "cg(name = \"pic\", number = 1, file = \"a.bmp\")\n") +
            lines);
    EXPECT_EQ(gErrorReport.last_number, error) << lines;
    TakeReportedError();
  }
}

// A save file with picture items, byte for byte as the engine wrote it when the fixture was made:
// the picture record is written field by field, so a change to the picture's own record (its
// properties, what it holds besides pixels) must leave the file as it was. The pictures carry
// placement, composition, transform and a folder so that a property leaking into the record shows.
TEST_F(SaveDataTest, PictureSaveFileMatchesTheKeptFixture) {
#ifndef QV_GOLDEN_DIR
  GTEST_SKIP() << "the kept fixtures are read by the native build";
#else
  test::BmpLayout layout;
  layout.width = 3;
  layout.height = 2;
  for (int i = 0; i < 6; ++i)
    layout.rows.insert(layout.rows.end(), {uint8_t(10 * i), uint8_t(i), uint8_t(250 - i)});
  folder_.Write("a.bmp", test::EncodeBmp(layout));
  RunMain(
      "label SYSTEM_START\n"
      "cg(name = \"pic\", number = 1, file = \"a.bmp\", x = 5, y = -6, opacity = 200, "
      "mask_opacity = 100, zoom_x = 15000, visible = 0)\n"
      "cg(name = \"copy\", number = 1, share = \"pic.1\")\n"
      "cg(name = \"box/\", width = 4, height = 3, order = 2)\n"
      "save(dno = 1, cg = \"pic\", number = 1)\n"
      "save(dno = 2, cg = \"copy\", number = 1)\n"
      "save(dno = 3, cg = \"box/\", file = \"game\")\n");
  ASSERT_EQ(StopFlag.load(), 0) << gErrorReport.last_text;
  std::vector<uint8_t> golden;
  std::vector<uint8_t> file = File();
  ASSERT_EQ(ReadWholeFile(QV_GOLDEN_DIR "/picture_save.sd", &golden), 0);
  ASSERT_EQ(file.size(), golden.size());
  for (size_t i = 0; i < file.size(); ++i) ASSERT_EQ(file[i], golden[i]) << "at byte " << i;
#endif
}

TEST_F(SaveDataTest, SaveFolderIsMadeLevelByLevel) {
  gSettings.save_folder = "a\\b\\c\\";
  std::string path;
  ASSERT_EQ(SaveFilePath("Slot1", &path), 0);
  EXPECT_EQ(path, "a\\b\\c\\slot1.sd");
  ASSERT_EQ(DnoStoreVariable(1, kFirstScriptVariable, true, 0), 0);
  EXPECT_EQ(SaveWriteFile(path, "save"), 0);
  struct stat info;
  EXPECT_EQ(stat("a/b/c/slot1.sd", &info), 0);
  std::remove("a/b/c/slot1.sd");
  rmdir("a/b/c");
  rmdir("a/b");
  rmdir("a");
}

// Without the library's entries a variable is refused with a number, never through a null call.
TEST_F(SaveDataTest, AMissingCompressorIsRefused) {
  RunMain("global int a = 1\nlabel SYSTEM_START\nsave(dno = 1, var = a, file = \"game\")\n");
  const std::vector<uint8_t> saved = File();
  gVariableCodec = VariableCodec();
  EXPECT_EQ(DnoStoreVariable(2, 1000, true, 0), -1);
  EXPECT_EQ(gErrorReport.last_number, kErrInternal);
  EXPECT_TRUE(gSaveData.dnos[2].empty());
  TakeReportedError();
  SavedRecord record;
  ASSERT_EQ(FindSavedRecord(saved.data(), saved.size(), 1, "load", "dno", &record), 1);
  std::vector<uint8_t> payload;
  EXPECT_EQ(SaveInflateItem(record, &payload), -1);  // its box
}

TEST_F(SaveDataTest, EmptyingTheDnosLetsThemBeFilledAgain) {
  RunMain(
      "global int a = 1\nlabel SYSTEM_START\n"
      "save(dno = 1, var = a)\ndno_free_all()\nsave(dno = 1, var = a)\n");
  EXPECT_EQ(StopFlag.load(), 0) << gErrorReport.last_text;
  EXPECT_FALSE(gSaveData.dnos[1].empty());
}

}  // namespace
}  // namespace qv
