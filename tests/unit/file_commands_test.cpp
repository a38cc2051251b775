// The file commands as scripts use them (pictures saved in each format, files cached, folders made
// and removed, copies, deletions, program starts, the query), the path check that keeps what a
// script writes inside the engine's folders, and the file cache's groups.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/confined_path.h"
#include "foundation/error_numbers.h"
#include "foundation/file_io.h"
#include "foundation/file_locator.h"
#include "foundation/settings.h"
#include "foundation/startup.h"
#include "graphics/codecs/image_encoders.h"
#include "graphics/image_payload.h"
#include "graphics/kernels/blend_kernels.h"
#include "graphics/kernels/row_ops.h"
#include "system/program_start.h"
#include "tests/unit/error_capture.h"
#include "tests/unit/headless_log_capture.h"
#include "tests/unit/image_files.h"
#include "tests/unit/script_engine_fixture.h"

namespace qv {
namespace {

// Plain tables check the path and program-text functions directly, and FileCommandsTest then
// drives the same rules through scripts. SetUp points the engine's paths at the fixture's folder
// and clears the record of started programs. A test writes its input files, lets RunMain or
// RunWithPicture run the script, and afterwards reads the disk, the reported error, the script's
// variables or gFileCache. Script variables are read by number in order of declaration, the first
// being 1000. Several refusals report no script error, so those tests have to look at the disk or
// the log as well.
TEST(ConfinedPath, ResolvesAsWindowsWouldAndRefusesWhatCouldEscape) {
  // The prefix has 8 characters, so this name has 251 and the full path 259, the longest that
  // passes. The table's next case adds one character, reaches 260 and is refused.
  const std::string long_name(259 - std::strlen("c:\\game\\"), 'n');
  struct Case {
    std::string path;
    std::string full;  // empty: refused
  } cases[] = {
      {"save\\a.sd", "c:\\game\\save\\a.sd"},
      {".\\a\\\\b\\", "c:\\game\\a\\b\\"},
      {"a\\..\\b.png", "c:\\game\\b.png"},
      {"\\x.png", "c:\\x.png"},
      {"D:\\x", "D:\\x"},
      {"\x83\x5C\\x", "c:\\game\\\x83\x5C\\x"},  // 'ソ': its second byte is no separator
      {long_name, "c:\\game\\" + long_name},
      {long_name + "x", ""},
      {"", ""},
      {"..\\..\\..\\x", ""},
      {"\\\\?\\c:\\x", ""},
      {"\\\\.\\pipe\\x", ""},
      {"\\\\server\\share\\x", ""},
      {"a.png:stream", ""},
      {"c:x.png", ""},
      {"con", ""},
      {"save\\NUL.txt", ""},
      {"com1.sd", ""},
      {"lpt9", ""},
      {"aux .png", ""},
      {"conout$", ""},
      {"a*.sd", ""},
      {"a?.sd", ""},
      {"a<b", ""},
      {"a|b", ""},
      {"a\"b", ""},
      {"a\x01z", ""},
      {"name.", ""},
      {"name \\x", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The marker shows that a refusal leaves the output string alone, since a refused case must
    // still hold "unchanged" afterwards.
    std::string full = "unchanged";
    EXPECT_EQ(ResolveFullPath(c.path, "c:\\game\\", &full), !c.full.empty());
    EXPECT_EQ(full, c.full.empty() ? "unchanged" : c.full);
  }
}

TEST(ConfinedPath, OnlyPathsInsideARootPass) {
  // The roots cover an absolute folder, one relative to the working folder, and one without a
  // closing separator. The last must match whole folder names: "appdata" itself is inside, while
  // "appdatax" only shares its first letters and is outside.
  const std::vector<std::string> roots = {"c:\\game\\", "save\\", "c:\\users\\p\\appdata"};
  struct Case {
    const char* path;
    bool inside;
  } cases[] = {
      {"save\\a.sd", true},
      {"C:\\GAME\\A.PNG", true},
      {"c:\\users\\p\\appdata\\x\\y", true},
      {"c:\\users\\p\\appdata", true},
      {"c:\\users\\p\\appdatax\\y", false},
      {"c:\\users\\p\\documents\\x", false},
      {"c:\\gamex\\a", false},
      {"..\\other\\a", false},
      {"save\\..\\..\\a", false},
  };
  std::string full;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Roots are compared after the path is resolved and without regard to case. "save\..\..\a"
    // becomes c:\a and fails although its text begins with a root, while C:\GAME\A.PNG passes.
    EXPECT_EQ(ConfinePath(c.path, "c:\\game\\", roots, &full), c.inside);
  }
  // A game run from a share keeps the share as its root.
  EXPECT_TRUE(ConfinePath("save\\a.sd", "\\\\srv\\games\\g\\", {"\\\\srv\\games\\g"}, &full));
  EXPECT_EQ(full, "\\\\srv\\games\\g\\save\\a.sd");
  // The root here is the parent of the working folder, so one step up would still be inside; the
  // second step leaves it.
  EXPECT_FALSE(ConfinePath("..\\..\\x", "\\\\srv\\games\\g\\", {"\\\\srv\\games\\"}, &full));
  // Native folders start with '\' and have no drive.
  EXPECT_TRUE(ConfinePath("a\\b", "\\tmp\\game\\", {"\\tmp\\game\\"}, &full));
  EXPECT_EQ(full, "\\tmp\\game\\a\\b");
  EXPECT_FALSE(ConfinePath("..\\b", "\\tmp\\game\\", {"\\tmp\\game\\"}, &full));
}

TEST(ProgramText, FirstNulIsABlankAndTheTextNeverRunsPastTheBuffer) {
  // The buffers are built with explicit lengths because a plain literal would end at its first
  // NUL. In the second case the first NUL turns into the blank before "x" and the second NUL ends
  // the text. In the first case nothing follows the blank, so it is dropped.
  struct Case {
    std::string buffer;
    std::string text;
  } cases[] = {
      {std::string("c:\\a.exe\0\0\0", 11), "c:\\a.exe"},
      {std::string("c:\\a b.exe\0x\0", 13), "c:\\a b.exe x"},
      {std::string("\0\0", 2), ""},
      {std::string(264, 'p'), std::string(264, 'p')},
      {std::string(263, 'p') + '\0', std::string(263, 'p')},
  };
  // The size goes along with the pointer because a full buffer, such as the 264 letters, has no
  // NUL to stop at.
  for (const Case& c : cases) EXPECT_EQ(ProgramTextOf(c.buffer.data(), c.buffer.size()), c.text);
}

// A data folder of the engine's own: the paths of a native run, the save folder inside.
class FileCommandsTest : public ScriptEngineFixture {
 protected:
  // Runs once before the first test of the class, so the row and blend routines are registered
  // before any script loads a picture.
  static void SetUpTestSuite() {
    SetupRowOpTable();
    RegisterBlendKernels();
  }
  // The base class goes first, so the paths and save folder set here are the ones in force when a
  // test begins. The program record is cleared because StartsWithoutWaitingWinsOverWaiting
  // compares the whole list of starts.
  void SetUp() override {
    ScriptEngineFixture::SetUp();
    SetNativeEnginePaths(folder_.path(), "game.exe", &gPaths);
    gSettings.save_folder = "save\\";
    folder_.Folder("save");
    gNullPrograms = NullPrograms();
  }
  // The tree is emptied while the fixture's folder is still known, before the base class tears
  // down. Clearing gNullPrograms again keeps a program_for_file set by one test from reaching the
  // next.
  void TearDown() override {
    RemoveTree(EnginePath(folder_.path()));
    gNullPrograms = NullPrograms();
    ScriptEngineFixture::TearDown();
  }
  // The folder's path may hold '/', while the listing and removal calls below build their names
  // with '\'.
  static std::string EnginePath(std::string path) {
    ReplaceCharSjis(&path, '/', '\\');
    return path;
  }
  // Everything the commands made (the fixture removes what it made itself).
  static void RemoveTree(const std::string& folder) {
    // Works depth first: a folder's contents go before the folder itself, because a folder that
    // still holds something cannot be removed. The folder passed in is left standing for its
    // owner.
    ListFolder(folder, [&](const std::string& name, bool is_folder) {
      if (is_folder) {
        RemoveTree(folder + "\\" + name);
        RemoveFolder(folder + "\\" + name);
      } else {
        RemoveFile(folder + "\\" + name);
      }
    });
  }
  // The result of the read is ignored and the vector starts empty, so a caller cannot tell a
  // failed read from an empty file. Tests that compare two files need one of them known to have
  // contents.
  static std::vector<uint8_t> Bytes(const std::string& name) {
    std::vector<uint8_t> bytes;
    ReadWholeFile(name, &bytes);
    return bytes;
  }
  // A 3 x 2 picture "pic.1" from a BMP file, then the lines.
  void RunWithPicture(const std::string& lines) {
    test::BmpLayout layout;
    layout.width = 3;
    layout.height = 2;
    // Gives each of the six pixels its own colour bytes, from 0, 7, 200 to 200, 7, 195, so that
    // swapped or repeated pixels would change a saved file.
    for (int i = 0; i < 6; ++i)
      layout.rows.insert(layout.rows.end(), {uint8_t(40 * i), 7, uint8_t(200 - i)});
    folder_.Write("a.bmp", test::EncodeBmp(layout));
    RunMain("label SYSTEM_START\ncg(name = \"pic\", number = 1, file = \"a.bmp\")\n" + lines);
  }
  // The object path joins the name and number that RunWithPicture gives to cg, so this finds the
  // picture only after that script has run.
  ImagePayload* Picture() {
    return PayloadOf(FindObjectByPath(&gObjects.layers.root, "W0/pic.1", FindMode::kObject));
  }
};

// When several formats are asked for, JPEG wins over PNG and PNG over BMP; with none, or with bmp
// = 0, PNG is written. Names come out in lower case, and "q.JPG" does not get a second extension.
// A level of 500 gives the same bytes as quality 100.
TEST_F(FileCommandsTest, PicturesAreSavedInTheChosenFormatWithTheirExtension) {
  folder_.Folder("out");
  RunWithPicture(
      "file(path = \"out/plain\", cg = \"pic\", number = 1)\n"
      "file(path = \"out/b\", cg = \"pic\", number = 1, bmp = 1)\n"
      "file(path = \"out/BP\", cg = \"pic\", number = 1, bmp = 1, png = 1)\n"
      "file(path = \"out/bj\", cg = \"pic\", number = 1, bmp = 1, jpeg = 1)\n"
      "file(path = \"out/jp\", cg = \"pic\", number = 1, png = 1, jpeg = 1)\n"
      "file(path = \"out/q.JPG\", cg = \"pic\", number = 1, jpeg = 1, level = 500)\n"
      "file(path = \"out/bmp\", cg = \"pic\", number = 1, bmp = 0)\n");
  ASSERT_EQ(TakeReportedError(), "");
  ImagePayload* picture = Picture();
  ASSERT_NE(picture, nullptr);
  // The engine's own writers at the defaults give the same bytes.
  ASSERT_EQ(WritePngFile(picture, "png5.png", 5), 0);
  ASSERT_EQ(WriteJpegFile(picture, "jpeg90.jpg", 90), 0);
  ASSERT_EQ(WriteJpegFile(picture, "jpeg100.jpg", 100), 0);
  ASSERT_EQ(WriteBmpFile(picture, "bmp.bmp"), 0);
  struct Case {
    const char* file;
    const char* same_as;
  } cases[] = {{"out/plain.png", "png5.png"}, {"out/b.bmp", "bmp.bmp"},
               {"out/bp.png", "png5.png"},    {"out/bj.jpg", "jpeg90.jpg"},
               {"out/jp.jpg", "jpeg90.jpg"},  {"out/q.jpg", "jpeg100.jpg"},
               {"out/bmp.png", "png5.png"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Two reads that both failed could compare equal, so the saved file must first be shown to
    // have contents.
    EXPECT_FALSE(Bytes(c.file).empty());
    EXPECT_EQ(Bytes(c.file), Bytes(c.same_as));
  }
}

TEST_F(FileCommandsTest, SavesOutsideTheFoldersOrOfNothingFail) {
  // The log has to be capturing before the scripts run, since the boxes are counted from its text.
  HeadlessLogCapture log;
  // One path for each kind of refusal: climbing out of the folder, a device name, an absolute path
  // elsewhere, and a wildcard.
  const char* refused[] = {"../escape", "con", "c:/windows/x", "out/a*"};
  for (const char* path : refused) {
    SCOPED_TRACE(path);
    RunWithPicture(std::string("file(path = \"") + path + "\", cg = \"pic\", number = 1)\n");
    EXPECT_EQ(TakeReportedError(), "");
  }
  // Each refused save shows the box of a file that cannot be made.
  const std::string text = log.Read();
  size_t boxes = 0;
  // Each round starts one character after the last match, so a box is counted once and the loop
  // ends when find returns npos.
  for (size_t at = 0; (at = text.find("text=File Create Error.", at)) != std::string::npos; ++at)
    ++boxes;
  EXPECT_EQ(boxes, std::size(refused));
  EXPECT_FALSE(FileExists("..\\escape.png"));
  RunWithPicture("file(path = \"x\", cg = \"missing\")\n");
  // Unlike a refused path, which only shows a box, an object that does not exist is a script error
  // with a number.
  EXPECT_EQ(gErrorReport.last_number, kErrObjectNotFound);
  EXPECT_NE(TakeReportedError(), "");
  EXPECT_FALSE(FileExists("x.png"));
  // An object without pixels is not saved in any format: the writer fails, the task's turn ends.
  for (const char* format : {"png = 1", "bmp = 1", "jpeg = 1"}) {
    SCOPED_TRACE(format);
    // The wait leaves a gap in which the test can create the object before the save runs. If the
    // save ends the task's turn, done stays 1; a save that let the script go on would set it to 2.
    RunMain(std::string("int done = 0\nlabel SYSTEM_START\nwait(frames = 1)\ndone = 1\n") +
            "file(path = \"b\", cg = \"bare\", number = 1, " + format + ")\ndone = 2\n");
    // The object may still be in the tree from the previous format, so it is made only when the
    // lookup finds none.
    if (!FindObjectByPath(&gObjects.layers.root, "W0/bare.1", FindMode::kObject)) {
      ObjectNode* bare = CreateObjectNode(&gObjects.layers.root, "W0/bare.1", false, 1);
      ASSERT_NE(bare, nullptr);
      ASSERT_EQ(CreateImagePayload(bare), 0u);
    }
    // Resumes the script after its one-frame wait, now that the object without pixels exists.
    RunPass();
    EXPECT_EQ(TakeReportedError(), "");
    EXPECT_EQ(VarGetIntElement(1000, 0), 1);
  }
  for (const char* file : {"b.png", "b.bmp", "b.jpg"}) EXPECT_FALSE(FileExists(file)) << file;
}

// "save/game" is given without an extension and removes game.sd, while a picture in the same
// folder survives. A folder is removed only when empty, so "full" and its file remain. The refused
// deletions report no error, which leaves the disk as the only evidence.
TEST_F(FileCommandsTest, DeletesOnlySaveFilesAndEmptyFolders) {
  folder_.Write("save/game.sd", "old");
  folder_.Write("save/other.png", "picture");
  folder_.Write("keep.sd", "outside");
  folder_.Folder("save/empty");
  folder_.Folder("save/full");
  folder_.Write("save/full/x.sd", "x");
  RunMain(
      "label SYSTEM_START\n"
      "file(path = \"save/game\", delete = 1)\n"
      "file(path = \"save/other.png\", delete = 1)\n"
      "file(folder = \"save/empty\", delete = 1)\n"
      "file(folder = \"save/full/\", delete = 1)\n"
      "file(path = \"../" +
      FileNamePart(folder_.path()) + "/keep\", delete = 1)\n");
  EXPECT_EQ(TakeReportedError(), "");
  EXPECT_FALSE(FileExists("save\\game.sd"));
  EXPECT_TRUE(FileExists("save\\other.png"));
  EXPECT_FALSE(FindDiskEntry("save\\empty").exists);
  EXPECT_TRUE(FileExists("save\\full\\x.sd"));
  // The same folder by a path through its parent is inside; a path above the roots is not.
  EXPECT_FALSE(FileExists("keep.sd"));
}

// Neither level of the path exists beforehand, so one command has to make both. In Shift-JIS the
// second byte of 'ソ' equals '\', so splitting the path byte by byte would cut that name in two.
TEST_F(FileCommandsTest, MakesEveryFolderOfAPathWithDoubleByteNames) {
  RunMain(
      "label SYSTEM_START\n"
      "file(folder = \"save/日本語/ソフト\", make_folders = 1)\n"
      "int yes = 0\nfile_query(folder = \"save/日本語/ソフト/\", exists = 1, out = yes)\n"
      "file(folder = \"../made\", make_folders = 1)\n");
  EXPECT_EQ(TakeReportedError(), "");
  EXPECT_TRUE(FindDiskEntry("save\\日本語\\ソフト").is_folder);
  EXPECT_EQ(VarGetIntElement(1000, 0), 1);
  EXPECT_FALSE(FindDiskEntry("..\\made").exists);
}

// Covers a new target, an existing one that is overwritten, a target outside the folders and a
// missing source. The last two report no error and must leave nothing behind, not even an empty
// file.
TEST_F(FileCommandsTest, CopiesReplaceTheTargetOnlyInsideTheFolders) {
  folder_.Write("new.txt", "new contents");
  folder_.Write("save/target.txt", "old contents");
  RunMain(
      "label SYSTEM_START\n"
      "file(path = \"new.txt\", to = \"save/copy.txt\", copy = 1)\n"
      "file(path = \"new.txt\", to = \"save/target.txt\", copy = 1)\n"
      "file(path = \"new.txt\", to = \"../copied.txt\", copy = 1)\n"
      "file(path = \"missing.txt\", to = \"save/none.txt\", copy = 1)\n");
  EXPECT_EQ(TakeReportedError(), "");
  EXPECT_EQ(Bytes("save\\copy.txt"), Bytes("new.txt"));
  EXPECT_EQ(Bytes("save\\target.txt"), Bytes("new.txt"));
  EXPECT_FALSE(FileExists("..\\copied.txt"));
  EXPECT_FALSE(FindDiskEntry("save\\none.txt").exists);
}

#ifndef _WIN32
// A file layer failing each write, the close or the rename keeps the old file as it was, through
// the copy and through the atomic writer every save goes through.
TEST_F(FileCommandsTest, AFailingFileLayerLeavesTheOldFileByteIdentical) {
  folder_.Write("new.txt", std::string(200000, 'n'));
  folder_.Write("save/target.txt", "old contents");
  const std::vector<uint8_t> old = Bytes("save\\target.txt");
  for (NullFileFaults faults :
       {NullFileFaults{true, false, false}, NullFileFaults{false, true, false},
        NullFileFaults{false, false, true}}) {
    // The fault covers just the script's copy and the direct write. It is cleared before the
    // checks so that reading the target back goes through a working layer.
    gNullFileFaults = faults;
    RunMain("label SYSTEM_START\nfile(path = \"new.txt\", to = \"save/target.txt\", copy = 1)\n");
    // The direct call returns its failure, whereas the script's copy reports none, so for the copy
    // only the unchanged bytes show what happened.
    EXPECT_NE(WriteFileAtomically("save\\target.txt", std::vector<uint8_t>(100000, 1)), 0);
    gNullFileFaults = NullFileFaults();
    EXPECT_EQ(TakeReportedError(), "");
    EXPECT_EQ(Bytes("save\\target.txt"), old);
    // The temporary file beside the target must also be gone after a failure, or it would stay in
    // the save folder.
    EXPECT_FALSE(FileExists("save\\target.txt.tmp"));
  }
}
#endif

TEST_F(FileCommandsTest, StartsWithoutWaitingWinsOverWaiting) {
  RunMain(
      "label SYSTEM_START\n"
      "file(path = \"Child.exe\", start = 1, start_wait = 1, params = \"A b\")\n"
      "file(path = \"child.exe\", start_wait = 1)\n"
      "file(path = \"\", start = 1, start_wait = 1)\n");
  // Three commands leave two entries, because the empty path starts nothing. The program's name is
  // lowered but its parameters keep their case. The blank after the name is there even when no
  // parameters follow, hence "wait:child.exe ".
  EXPECT_EQ(gNullPrograms.started,
            (std::vector<std::string>{"run:child.exe A b", "wait:child.exe "}));
}

// Each output starts as -1 or "x", values that no query here answers, so a query that wrote
// nothing would be noticed.
TEST_F(FileCommandsTest, QueryAnswersExistenceSizeAndProgram) {
  folder_.Write("pic.png", "png");
  folder_.Write("theme.wav", "wav");
  folder_.Write("data.bin", std::string(1234, 'x'));
  gNullPrograms.program_for_file = "c:\\tools\\viewer.exe";
  RunMain(
      "label SYSTEM_START\n"
      "int n[9] = -1\nfloat f = -1.0\nstring s[2] = \"x\"\n"
      "file_query(image = \"PIC\", exists = 1, out = n[0])\n"
      "file_query(image = \"none\", exists = 1, out = n[1])\n"
      "file_query(sound = \"theme\", exists = 1, out = n[2])\n"
      "file_query(file = \"data.bin\", exists = 1, out = n[3])\n"
      "file_query(folder = \"save\", exists = 1, out = n[4])\n"
      "file_query(folder = \"data.bin\", file = \"data.bin\", size = 1, out = n[5])\n"
      "file_query(file = \"save\", size = 1, out = n[6])\n"
      "file_query(file = \"d*.bin\", size = 1, out = n[7])\n"
      "file_query(file = \"data.bin\", program = 1, out = n[8])\n"
      "file_query(sound = \"theme.wav\", exists = 1, out = f)\n"
      "file_query(file = \"data.bin\", program = 1, out = s[0])\n"
      "file_query(folder = \"save\", program = 1, out = s[1])\n");
  EXPECT_EQ(TakeReportedError(), "");
  // In order of n: "PIC" finds pic.png without its extension or case, and "none" is absent. With
  // both a folder and a file given, the size is the file's 1234. A folder or a wildcard has size
  // 0, and a program asked for into an integer gives 0.
  const int64_t expected[] = {1, 0, 1, 1, 1, 1234, 0, 0, 0};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(VarGetIntElement(1000, i), expected[i]) << i;
  EXPECT_EQ(VarGetFloatElement(1001, 0), 1.0);
  EXPECT_STREQ(VarGetStringElement(1002, 0), "c:\\tools\\viewer.exe");
  EXPECT_STREQ(VarGetStringElement(1002, 1), "");

  // A string can take a program's path but not an existence answer, so this stops with a type
  // error.
  RunMain("label SYSTEM_START\nstring s = \"\"\nfile_query(file = \"a\", exists = 1, out = s)\n");
  EXPECT_EQ(gErrorReport.last_number, kErrWrongVariableType);
  EXPECT_NE(TakeReportedError(), "");
}

TEST_F(FileCommandsTest, CacheGroupsKeepTheNewest512AndMoveARepeatedNameToTheEnd) {
  // Writes 513 files, f0 to f512, one more than a group holds. Their lengths run from 1 to 7
  // bytes, so dropping an entry without subtracting its own size would upset the total checked
  // below.
  for (int i = 0; i <= kFileCacheEntries; ++i)
    folder_.Write("f" + std::to_string(i) + ".png", std::string(i % 7 + 1, 'a'));
  for (int i = 0; i <= kFileCacheEntries; ++i)
    ASSERT_EQ(FileCacheAdd(2, "f" + std::to_string(i) + ".png", kResourcePicture), 0);
  // Held by reference, so the checks after the later adds look at the live group and not at a
  // copy.
  const auto& group = gFileCache.groups[2];
  ASSERT_EQ(group.size(), size_t{kFileCacheEntries});
  EXPECT_EQ(group.front().name, "f1.png");
  EXPECT_EQ(group.back().name, "f512.png");
  // The file holds nothing but letters 'a', so the PNG type cannot have been read from its
  // contents.
  EXPECT_EQ(group.back().type_word, kTypePng);
  uint64_t total = 0;
  for (const FileCacheEntry& entry : group) total += entry.data.size();
  EXPECT_EQ(gFileCache.group_bytes[2], total);

  // Changed on disk, cached again: it moves to the end unread, and the total stays.
  folder_.Write("f1.png", "changed since");
  ASSERT_EQ(FileCacheAdd(2, "F1.PNG", kResourcePicture), 0);
  EXPECT_EQ(group.size(), size_t{kFileCacheEntries});
  EXPECT_EQ(group.front().name, "f2.png");
  EXPECT_EQ(group.back().name, "f1.png");
  // f1.png was written with 1 % 7 + 1 = 2 letters, so two letters here mean the cached bytes were
  // kept. It also shows that "F1.PNG" matched the entry without regard to case.
  EXPECT_EQ(group.back().data, std::vector<uint8_t>(2, 'a'));
  EXPECT_EQ(gFileCache.group_bytes[2], total);
  // A name no source has changes nothing.
  EXPECT_EQ(FileCacheAdd(2, "missing.png", kResourcePicture), 0);
  EXPECT_EQ(group.back().name, "f1.png");
}

// Scripts count groups from 1 while the array starts at 0, so group 4 is groups[3]. A value of 0
// is accepted without an error and 5 is refused with one. Names without an extension are stored
// under the file that was found, "pic" as "pic.png".
TEST_F(FileCommandsTest, ScriptsCacheIntoGroupsOneToFour) {
  folder_.Write("pic.png", "png");
  folder_.Write("theme.ogg", "ogg");
  RunMain(
      "label SYSTEM_START\n"
      "file(path = \"pic\", cache_image = 1)\n"
      "file(path = \"theme\", cache_sound = 4)\n"
      "file(path = \"pic.png\", cache_image = 0)\n");
  EXPECT_EQ(TakeReportedError(), "");
  ASSERT_EQ(gFileCache.groups[0].size(), 1u);
  EXPECT_EQ(gFileCache.groups[0][0].name, "pic.png");
  ASSERT_EQ(gFileCache.groups[3].size(), 1u);
  EXPECT_EQ(gFileCache.groups[3][0].name, "theme.ogg");
  RunMain("label SYSTEM_START\nfile(path = \"pic\", cache_image = 5)\n");
  EXPECT_NE(TakeReportedError(), "");
}

}  // namespace
}  // namespace qv
