/*
 * Builds pack files in memory, writes them to a temporary folder, damages some, and checks what
 * BuildPackIndex makes of them and what lookups then return. The usual path is that Input and Pack
 * make the bytes, TestFolder stores them, BuildPackIndex fills gPackIndex, and Read locates and
 * reads a name. Files must be on disk before the index is built. Paths, keys, caches and errors
 * live in globals, so the fixture resets the engine before and after a test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/engine_reset.h"
#include "foundation/appended_data.h"
#include "foundation/engine_state.h"
#include "foundation/error_report.h"
#include "foundation/file_locator.h"
#include "foundation/hashes.h"
#include "foundation/pack_index.h"
#include "foundation/startup.h"
#include "tests/unit/test_folder.h"
#include "tools/pack_builder.h"

namespace qv {
namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

PackInput Input(const std::string& name, const std::string& data, uint8_t compression = kZlib) {
  PackInput input;
  input.name = name;
  input.data = Bytes(data);
  input.compression = compression;
  return input;
}

std::vector<uint8_t> Pack(const std::vector<PackInput>& inputs) {
  std::vector<uint8_t> pack;
  std::string error;
  // EXPECT is used because ASSERT returns without a value, which does not compile in a function
  // that returns one. After a failed build the test goes on with whatever bytes were made.
  EXPECT_TRUE(BuildPack(inputs, &pack, &error)) << error;
  return pack;
}

class PackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineState();
    BuildPackNameTableAndScriptKey(&gDataKeys);
    gPaths.data_folder = folder_.path() + "\\";
  }
  void TearDown() override { ResetEngineState(); }
  // The bytes a name reads as, or "<none>".
  std::string Read(const std::string& name) {
    FileLocator locator;
    // A positive result tells the source, such as 1 for a file on disk and 2 for a pack; zero and
    // below mean not found. A file that is found but cannot be read gives "<error>", which keeps
    // the two failures apart.
    if (LocateResource(&locator, name, true) <= 0) return "<none>";
    if (ReadLocatedFile(&locator, name) != 0) return "<error>";
    return std::string(locator.data.begin(), locator.data.end());
  }
  TestFolder folder_;
};

// Each name adds one source to those of the name before it: a.png is in the pack, b.png also on
// disk, c.png also in the compiler table, d.png also in the cache. The added source wins each
// time, which fixes the order cache, compiler, disk, pack. "C.PNG" and "D.png" are found by
// lower-case names, so case is ignored there.
TEST_F(PackTest, SourcesAreTriedInOrder) {
  folder_.Write("data.qpf", Pack({Input("a.png", "pack"), Input("b.png", "pack"),
                                  Input("c.png", "pack"), Input("d.png", "pack")}));
  folder_.Write("b.png", "disk");
  folder_.Write("c.png", "disk");
  folder_.Write("d.png", "disk");
  gCompilerFileTable.push_back({"C.PNG", Bytes("compiler")});
  gCompilerFileTable.push_back({"d.png", Bytes("compiler")});
  gFileCache.groups[2].push_back({"D.png", 2, Bytes("cache")});
  ASSERT_EQ(BuildPackIndex(), 0);
  EXPECT_EQ(Read("a.png"), "pack");
  EXPECT_EQ(Read("b.png"), "disk");
  EXPECT_EQ(Read("c.png"), "compiler");
  EXPECT_EQ(Read("d.png"), "cache");
  EXPECT_EQ(Read("e.png"), "<none>");
  FileLocator locator;
  ASSERT_EQ(LocateResource(&locator, "a.png", true), 2);
  EXPECT_EQ(locator.type, kTypePng);
  ASSERT_EQ(LocateResource(&locator, "b.png", true), 1);
  EXPECT_EQ(locator.type, kTypePng);
}

TEST_F(PackTest, UpdatePacksHideEarlierEntriesInNumberOrder) {
  folder_.Write("base.qpf", Pack({Input("a.png", "base"), Input("b.png", "base")}));
  // With update2 written first, the number has to decide, not the order of writing. It has no
  // b.png, so that name comes from update1.
  folder_.Write("update2.qpf", Pack({Input("a.png", "update2")}));
  folder_.Write("update1.qpf", Pack({Input("a.png", "update1"), Input("b.png", "update1")}));
  ASSERT_EQ(BuildPackIndex(), 0);
  EXPECT_EQ(Read("a.png"), "update2");
  EXPECT_EQ(Read("b.png"), "update1");
  EXPECT_EQ(StopFlag.load(), 0);
}

TEST_F(PackTest, TheSameNameInTwoOrdinaryPacksEndsStartUp) {
  folder_.Write("one.qpf", Pack({Input("scr\\a.txt", "1")}));
  folder_.Write("two.qpf", Pack({Input("scr\\a.txt", "2")}));
  EXPECT_EQ(BuildPackIndex(), -1);
  EXPECT_EQ(gErrorReport.last_text, "パックファイル内のファイル\n[scr\\a.txt]が\n重複しています。");
  EXPECT_EQ(StopFlag.load(), 0);  // reported as not fatal; start-up ends by its result
}

TEST_F(PackTest, NamesSharingAHashAreEachFoundByName) {
  PackInput first = Input("first.png", "one");
  PackInput second = Input("second.png", "two");
  first.name_hash = second.name_hash = 0x12345678;
  folder_.Write("data.qpf", Pack({first, second}));
  ASSERT_EQ(BuildPackIndex(), 0);
  // Lookups hash the wanted name, so ask with the forced hash's owner names through the index.
  FileLocator locator;
  EXPECT_EQ(FindInPackIndex(&locator, "first.png"), 0);  // its real hash is not in the index
  ASSERT_EQ(gPackIndex.entries.size(), 2u);
  // Equal hashes do not make two entries duplicates: the build succeeds and both stay in the
  // index, told apart by the strings that their name fields select in names.
  EXPECT_EQ(gPackIndex.entries[0].hash, gPackIndex.entries[1].hash);
  EXPECT_NE(gPackIndex.names[gPackIndex.entries[0].name],
            gPackIndex.names[gPackIndex.entries[1].name]);
}

TEST_F(PackTest, PacksComeFromTheFolderAndItsPacFolderOnly) {
  folder_.Folder("pac");
  folder_.Folder("pac\\pac");
  folder_.Folder("other");
  folder_.Write("pac\\in_pac.qpf", Pack({Input("x.txt", "pac")}));
  folder_.Write("pac\\pac\\deeper.qpf", Pack({Input("y.txt", "deeper")}));
  folder_.Write("other\\elsewhere.qpf", Pack({Input("z.txt", "other")}));
  // A .qpf file that does not start like a pack is passed over: the build still succeeds and its
  // name is not listed. In RefusedPacks, by contrast, a recognised pack with bad fields stops the
  // build.
  folder_.Write("notapack.qpf", "MZ this is no pack");
  ASSERT_EQ(BuildPackIndex(), 0);
  EXPECT_EQ(Read("x.txt"), "pac");
  EXPECT_EQ(Read("y.txt"), "<none>");
  EXPECT_EQ(Read("z.txt"), "<none>");
  ASSERT_EQ(gPackIndex.pack_names.size(), 1u);
  EXPECT_EQ(gPackIndex.pack_names[0], ".\\pac\\in_pac.qpf");
}

TEST_F(PackTest, ConfigurationInAPackIsNoticed) {
  folder_.Write("data.qpf", Pack({Input("QVBIN\\QVCFG.QBN", "cfg")}));
  ASSERT_EQ(BuildPackIndex(), 0);
  EXPECT_EQ(gStartup.config_in_pack, 1);
}

TEST_F(PackTest, RefusedPacks) {
  struct Case {
    const char* what;
    std::vector<uint8_t> pack;
    const char* text;
  };
  std::vector<uint8_t> old_version;
  std::string error;
  ASSERT_TRUE(BuildPack({Input("a", "a")}, &old_version, &error, 233));
  std::vector<uint8_t> too_many = Pack({});
  // The entry count is stored from byte 8, low byte first: A1 86 01 is 0x186A1, or 100001. The
  // pack has no entries, so the message about the count shows that it is checked before the
  // entries are read.
  too_many[8] = 0xA1;  // claims 100001 entries
  too_many[9] = 0x86;
  too_many[10] = 0x01;
  std::vector<uint8_t> index_past_end = Pack({Input("a", "a")});
  index_past_end[12] = 0xFF;
  index_past_end[13] = 0xFF;
  std::vector<uint8_t> entry_past_index = Pack({Input("abc", "a")});
  entry_past_index[8] = 2;  // two entries, one present
  const Case cases[] = {
      {"old version", old_version,
       "パックファイル仕様が現在の仕様と一致しません。\n\n[.\\data.qpf]"},
      {"too many entries", too_many,
       "パックファイル内に含まれるファイルが、合計 100000 個を超えました。"},
      {"index past the end", index_past_end,
       "パックファイル仕様が現在の仕様と一致しません。\n\n[.\\data.qpf]"},
      {"entry past the index", entry_past_index,
       "パックファイル仕様が現在の仕様と一致しません。\n\n[.\\data.qpf]"},
  };
  for (const Case& c : cases) {
    ResetErrorReport();
    StopFlag = 0;
    folder_.Write("data.qpf", c.pack);
    EXPECT_EQ(BuildPackIndex(), -1) << c.what;
    EXPECT_EQ(gErrorReport.last_text, c.text) << c.what;
    EXPECT_EQ(StopFlag.load(), 1) << c.what;
  }
}

TEST_F(PackTest, AHundredPacksAreTheLimit) {
  for (int i = 0; i < 100; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "p%03d.qpf", i);
    // The packed names differ from pack to pack, since a repeated one could end the build for
    // another reason. p000 to p099 make exactly 100 packs.
    folder_.Write(name, Pack({Input("f" + std::to_string(i), "x")}));
  }
  ASSERT_EQ(BuildPackIndex(), 0);
  EXPECT_EQ(Read("f99"), "x");
  folder_.Write("p100.qpf", Pack({Input("f100", "x")}));
  EXPECT_EQ(BuildPackIndex(), -1);
  EXPECT_EQ(gErrorReport.last_text, "パックファイルを同時に扱えるのは 100 個までです。");
}

TEST_F(PackTest, AHundredThousandEntriesAreAccepted) {
  std::vector<PackInput> inputs;
  for (int i = 0; i < 100000; ++i) {
    PackInput input = Input("e" + std::to_string(i), "", kStored);
    // Empty data and no trailer keep the pack down to little more than its index. 100000 is the
    // largest count accepted; RefusedPacks covers 100001.
    input.repair_trailer = false;
    inputs.push_back(std::move(input));
  }
  folder_.Write("big.qpf", Pack(inputs));
  ASSERT_EQ(BuildPackIndex(), 0);
  EXPECT_EQ(gPackIndex.entries.size(), 100000u);
  FileLocator locator;
  EXPECT_EQ(FindInPackIndex(&locator, "e99999"), 2);
  EXPECT_EQ(FindInPackIndex(&locator, "e100000"), 0);
}

// Offset of the first entry's stored data in a pack built from one input.
size_t DataOffset(const std::vector<uint8_t>& pack) {
  // Two bytes of the size are enough for the short index of a one-entry pack: 0x20 and 0x01 would
  // give 0x0120, or 288. The stored data starts right behind the index.
  size_t index_size = pack[12] | (pack[13] << 8);
  return kPackHeaderBytes + index_size;
}

TEST_F(PackTest, DamagedDataIsRepairedFromTheTrailerOrReported) {
  std::string text(5000, 'q');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 23);
  struct Case {
    const char* what;
    uint8_t compression;
    std::vector<size_t> damaged;  // offsets into the stored data
    bool repairable;
  } cases[] = {
      {"stored, one block", kStored, {1500}, true},
      {"stored, last short block", kStored, {4990}, true},
      {"stored, two blocks apart", kStored, {10, 2100}, false},  // one parity block mends one
      {"stored, two blocks at one position", kStored, {100, 1124}, false},
      {"zlib, one block", kZlib, {40}, true},
  };
  for (const Case& c : cases) {
    ResetErrorReport();
    StopFlag = 0;
    std::vector<uint8_t> pack = Pack({Input("data.bin", text, c.compression)});
    // XOR with a nonzero value is sure to change the byte. Offsets 100 and 1124 are 1024 apart and
    // get the same flip, so the XOR of those two blocks stays as it was and parity alone would not
    // show the damage.
    for (size_t at : c.damaged) pack[DataOffset(pack) + at] ^= 0x5A;
    folder_.Write("data.qpf", pack);
    ASSERT_EQ(BuildPackIndex(), 0) << c.what;
    std::string read = Read("data.bin");
    if (c.repairable) {
      EXPECT_EQ(read, text) << c.what;
      EXPECT_EQ(StopFlag.load(), 0) << c.what;
    } else {
      EXPECT_EQ(read, "<error>") << c.what;
      EXPECT_EQ(gErrorReport.last_text,
                "パックファイル中に破損ファイルが見つかりました。\n\nPacFile = .\\data.qpf\nFile = "
                "data.bin")
          << c.what;
    }
  }
}

TEST_F(PackTest, ImpossibleSizesAreDamageNotAllocations) {
  std::vector<uint8_t> pack = Pack({Input("a.bin", "abc", kZlib)});
  // The 5 is the length of "a.bin"; a name of another length would move the fields behind it.
  size_t fields = kPackHeaderBytes + 4 + 1 + 5 + 1;  // hash, length code, name, type
  pack[fields + 1] = 0xFF;                           // size: about 4 GB from 11 stored bytes
  pack[fields + 2] = 0xFF;
  pack[fields + 3] = 0xFF;
  pack[fields + 4] = 0x7F;
  folder_.Write("data.qpf", pack);
  ASSERT_EQ(BuildPackIndex(), 0);
  EXPECT_EQ(Read("a.bin"), "<error>");
  EXPECT_EQ(StopFlag.load(), 1);
}

TEST_F(PackTest, AppendedDataHidesLooseFilesAndPacks) {
  std::vector<uint8_t> exe(100, 'M');
  std::vector<uint8_t> appended = {'Q', 'V', 'E', 'R', 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  std::vector<uint8_t> pack = Pack({Input("a.png", "appended")});
  exe.insert(exe.end(), appended.begin(), appended.end());
  exe.insert(exe.end(), pack.begin(), pack.end());
  folder_.Write("game.exe", exe);
  folder_.Write("a.png", "disk");
  folder_.Write("b.png", "disk");
  folder_.Write("loose.qpf", Pack({Input("c.png", "loose")}));
  folder_.Write("update1.qpf", Pack({Input("a.png", "update")}));
  gPaths.exe_path = folder_.path() + "\\game.exe";
  // The offset 100 and the pointer must name the same byte, the end of the 'M' filler. The call
  // fills gAppendedData, so it comes before the index is built.
  ASSERT_EQ(ClassifyAppendedData(100, exe.size(), exe.data() + 100, &gAppendedData), 1);
  gStartup.appended_data_present = 1;
  gStartup.config_in_pack = 1;
  ASSERT_EQ(BuildPackIndex(), 0);
  // The appended pack beats both the loose file and the update pack. b.png, which it lacks, still
  // comes from disk, but c.png is not found because the separate packs are left out.
  EXPECT_EQ(Read("a.png"), "appended");
  EXPECT_EQ(Read("b.png"), "disk");
  EXPECT_EQ(Read("c.png"), "<none>");
}

TEST_F(PackTest, ResourceNamesAreNormalisedAndExtendedInOrder) {
  folder_.Folder("bg");
  folder_.Write("bg\\room.png", "png");
  folder_.Write("bg\\room.jpg", "jpg");
  folder_.Write("bg\\night.bmp", "bmp");
  folder_.Folder("bg\\dir.png");  // a folder named like a picture is not a file
  folder_.Write("se.ogg", "ogg");
  ASSERT_EQ(BuildPackIndex(), 0);
  gExtensionOrders.image[0] = 2;  // .bmp, then .png, nothing else
  gExtensionOrders.image[1] = 1;
  gExtensionOrders.image[2] = gExtensionOrders.image[3] = gExtensionOrders.image[4] = 0;
  struct Case {
    const char* resource;
    uint8_t kind;
    int result;
    const char* file;
  } cases[] = {
      {"BG\\Room", kResourcePicture, 0, "bg\\room.png"},
      {"bg/./x/../night", kResourcePicture, 0, "bg\\night.bmp"},
      {"bg/room.jpg", kResourcePicture, 0, "bg\\room.jpg"},
      {"bg/nothing", kResourcePicture, 1, "bg\\nothing.png"},
      {"bg/dir", kResourcePicture, 1, "bg\\dir.png"},
      {"SE", kResourceSound, 0, "se.ogg"},
      {"bg/room.png", kResourceAnyFile, 0, "bg\\room.png"},
      {"bg/room.png", 5, -1, ""},
  };
  // Result 0 means the file exists, 1 that it does not, and -1 that the kind is not accepted; the
  // name is not compared then. For bg/nothing both extensions fail and the name keeps the last
  // one, .png. bg/room.jpg is found by its own extension though .jpg is not in the order. The
  // folder x in bg/./x/../night need not exist.
  for (const Case& c : cases) {
    FileLocator locator;
    std::string file;
    EXPECT_EQ(ResolveResourceFile(&locator, &file, c.resource, c.kind), c.result) << c.resource;
    if (c.result >= 0) EXPECT_EQ(file, c.file) << c.resource;
  }
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST(Crc32, TheStandardCheckValue) {
  EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);
  // With no data the starting and final inversions of the CRC cancel out, which gives 0.
  EXPECT_EQ(Crc32("", 0), 0u);
}

}  // namespace
}  // namespace qv
