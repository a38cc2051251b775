/*
 * Exercises the PE resource lookup and the tool that appends a game pack to an engine program,
 * mostly on small PE images that a fixture builds in memory. An appended program is the engine, a
 * 16-byte header starting with "QVER", an optional preview bitmap and the pack; the four bytes of
 * resource QV_RES 201 hold the engine's size, which is where that header starts. The parameterized
 * tests look up resources, build such programs, read them back, and then damage or shorten the
 * bytes to see them refused. The last test runs the same work through real files and compares the
 * result with the in-memory build.
 */
#include "tools/append_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/file_io.h"
#include "tests/unit/pe_fixture.h"
#include "tools/pe_resource.h"

namespace qv {
namespace {

using test::Bmp;
using test::Get32;
using test::PeFixture;
using test::Put16;
using test::Put32;

// Makes a pack from the signature 'Q', 'P', 'F', 0 and the characters of a C string, so
// Pack("entries") has 4 + 7 = 11 bytes. Pack("") is the bare signature, used where something other
// than the pack is to cause the refusal.
std::vector<uint8_t> Pack(const char* contents) {
  std::vector<uint8_t> pack = {'Q', 'P', 'F', 0};
  for (const char* c = contents; *c; ++c) pack.push_back(static_cast<uint8_t>(*c));
  return pack;
}

// The parameter goes to PeFixture: false builds a PE32 image, true a PE32+ one. The two differ in
// the size of their optional header, so offsets behind it must come from the fixture object, not
// from a constant.
class PeKinds : public ::testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(AppendData, PeKinds, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Pe32Plus" : "Pe32");
                         });

// The rows that expect a failure pin how exact a match must be: "QV_RE" is a mere prefix of the
// type name, 202 is a wrong name under the right type, and 201 is the number of a name, not of a
// type.
TEST_P(PeKinds, FindsResourcesByTypeNameOrNumber) {
  PeFixture pe(GetParam());
  struct Lookup {
    const char* type_name;  // null: by number
    uint32_t type_id;
    uint32_t name_id;
    int result;
    size_t data;  // offset in the tree
    uint32_t size;
  };
  const Lookup lookups[] = {
      {"QV_RES", 0, 201, 0, PeFixture::kQvResData, 4},  // first language, not the second
      {"qv_res", 0, 201, 0, PeFixture::kQvResData, 4},  // names match without regard to case
      {nullptr, 10, 201, 0, PeFixture::kType10Data, 8},
      {"QV_RE", 0, 201, kPeResourceNotFound, 0, 0},
      {"QV_RES", 0, 202, kPeResourceNotFound, 0, 0},
      {"QV_BIN", 0, 148, kPeResourceNotFound, 0, 0},
      {nullptr, 201, 201, kPeResourceNotFound, 0, 0},
  };
  for (const Lookup& lookup : lookups) {
    // Both arms become std::string here, so a lookup by number is traced as "#10".
    SCOPED_TRACE(lookup.type_name ? lookup.type_name : "#" + std::to_string(lookup.type_id));
    PeResource resource;
    std::string error;
    int result = lookup.type_name ? FindPeResourceByTypeName(pe.image, lookup.type_name,
                                                             lookup.name_id, &resource, &error)
                                  : FindPeResourceByTypeId(pe.image, lookup.type_id, lookup.name_id,
                                                           &resource, &error);
    ASSERT_EQ(result, lookup.result) << error;
    if (result == 0) {
      // The result is a position in the file, not an RVA: the start of the stored resource section
      // plus the offset in the tree.
      EXPECT_EQ(resource.file_offset, PeFixture::kRsrc + lookup.data);
      EXPECT_EQ(resource.size, lookup.size);
    } else {
      EXPECT_NE(error.find("no resource"), std::string::npos) << error;
    }
  }

  // A program without the resource entry in its optional header has no resources at all.
  Put32(pe.image, pe.resource_directory_entry, 0);
  PeResource resource;
  // The null error pointer is deliberate: a caller that wants only the code may leave the text
  // out.
  EXPECT_EQ(FindPeResourceByTypeId(pe.image, 10, 201, &resource, nullptr), kPeResourceNotFound);
}

// Builds the appended program twice from the same image, then checks it byte range by byte range
// and reads it back.
TEST_P(PeKinds, AppendsThePackWithAndWithoutAPreview) {
  PeFixture pe(GetParam());
  const std::vector<uint8_t> pack = Pack("entries");
  const std::vector<uint8_t> preview = Bmp(5, 3);  // 15 bytes of pixels padded to 16 per row
  AppendedDataInfo info;
  std::string error;
  // FindAppendedData has three outcomes: 0 for a plain program, 1 when data is appended, negative
  // when the program cannot be used. The plain image must give 0 before the builds below mean
  // anything.
  ASSERT_EQ(FindAppendedData(pe.image, &info, &error), 0) << error;

  // The null needs its cast because both elements of the braced list must have the same pointer
  // type.
  for (const std::vector<uint8_t>* bitmap :
       {static_cast<const std::vector<uint8_t>*>(nullptr), &preview}) {
    SCOPED_TRACE(bitmap ? "with a preview" : "without a preview");
    std::vector<uint8_t> out;
    ASSERT_EQ(BuildAppendedExe(pe.image, pack, bitmap, false, &out, &error), 0) << error;
    const uint32_t o = static_cast<uint32_t>(pe.image.size());
    const uint32_t s = bitmap ? static_cast<uint32_t>(bitmap->size()) : 0;
    // With "entries" and no preview the output is o + 16 + 0 + 11 bytes: no padding is allowed
    // between the parts.
    ASSERT_EQ(out.size(), o + 16 + s + pack.size());

    // The program is copied unchanged but for its size in the resource.
    std::vector<uint8_t> program(out.begin(), out.begin() + o);
    EXPECT_EQ(Get32(program, PeFixture::kRsrc + PeFixture::kQvResData), o);
    // Putting the "nothing appended" value back undoes the one permitted change, so the comparison
    // below covers the whole program.
    Put32(program, PeFixture::kRsrc + PeFixture::kQvResData, kNoAppendedData);
    EXPECT_EQ(program, pe.image);

    EXPECT_EQ(std::memcmp(&out[o], "QVER", 4), 0);
    // Offsets in the header count from the header itself, not from the start of the file: without
    // a preview the pack is at 16, with one at 16 + s.
    EXPECT_EQ(Get32(out, o + 4), 16 + s);
    EXPECT_EQ(Get32(out, o + 8), s);
    EXPECT_EQ(Get32(out, o + 12), 0u);
    if (bitmap) EXPECT_TRUE(std::equal(bitmap->begin(), bitmap->end(), out.begin() + o + 16));
    EXPECT_TRUE(std::equal(pack.begin(), pack.end(), out.begin() + o + 16 + s));

    ASSERT_EQ(FindAppendedData(out, &info, &error), 1) << error;
    EXPECT_EQ(info.exe_size, o);
    EXPECT_EQ(info.pack_offset, 16 + s);
    EXPECT_EQ(info.preview_size, s);
  }
}

TEST_P(PeKinds, ReplaceDropsTheOldAppendedDataOnly) {
  PeFixture pe(GetParam());
  std::vector<uint8_t> first;
  std::vector<uint8_t> second;
  std::vector<uint8_t> direct;
  std::string error;
  const std::vector<uint8_t> preview = Bmp(2, 2);
  ASSERT_EQ(BuildAppendedExe(pe.image, Pack("old game"), &preview, false, &first, &error), 0);

  // The program already carries a block, so without the replace flag the build must stop, and its
  // message must name the option that allows it.
  EXPECT_LT(BuildAppendedExe(first, Pack("new"), nullptr, false, &second, &error), 0);
  EXPECT_NE(error.find("--replace"), std::string::npos) << error;

  // Replacing gives the same bytes as appending the new pack to the plain program.
  ASSERT_EQ(BuildAppendedExe(first, Pack("new"), nullptr, true, &second, &error), 0) << error;
  ASSERT_EQ(BuildAppendedExe(pe.image, Pack("new"), nullptr, false, &direct, &error), 0);
  // The first build had a preview and this one has none, so equality also proves that the old
  // preview went with the old pack.
  EXPECT_EQ(second, direct);
  // Nothing appended yet: --replace changes nothing.
  ASSERT_EQ(BuildAppendedExe(pe.image, Pack("new"), nullptr, true, &second, &error), 0);
  EXPECT_EQ(second, direct);

  // A value that does not point at a block behind the program would cut the wrong bytes.
  const size_t value_at = PeFixture::kRsrc + PeFixture::kQvResData;
  // The only right value here is the size of the plain program. The first bad value is one byte
  // short of it, the second lies behind the whole file, and 0 and 5 fall inside the headers.
  for (uint32_t bad : {static_cast<uint32_t>(pe.image.size() - 1),
                       static_cast<uint32_t>(first.size() + 1), uint32_t{0}, uint32_t{5}}) {
    SCOPED_TRACE(bad);
    std::vector<uint8_t> damaged = first;
    Put32(damaged, value_at, bad);
    // Replace is on, so the refusal comes from the bad value and not from a missing permission.
    EXPECT_LT(BuildAppendedExe(damaged, Pack("new"), nullptr, true, &second, &error), 0);
  }
}

TEST_P(PeKinds, RefusesWhatTheEngineCouldNotUse) {
  struct Case {
    const char* name;
    size_t patch_at;  // 0: no patch
    uint32_t value;
    std::vector<uint8_t> pack;
    std::vector<uint8_t> preview;  // empty: none
    const char* message;
  };
  // A resource data entry starts with the RVA, and the size follows four bytes later.
  const size_t kDataEntrySize = PeFixture::kRsrc + PeFixture::kQvResDataEntry + 4;
  const size_t kTypeNameLength = PeFixture::kRsrc + PeFixture::kTypeName;
  const size_t kValue = PeFixture::kRsrc + PeFixture::kQvResData;
  // One byte less leaves the last of the three padded rows incomplete.
  std::vector<uint8_t> short_preview = Bmp(5, 3);
  short_preview.pop_back();
  // Each message fragment ties the refusal to its own cause. The "value 0" row shows that 0 does
  // not mean "nothing appended": it is taken for existing data, so the message asks for the
  // replace option.
  const Case cases[] = {
      {"resource missing", kTypeNameLength, 5, Pack(""), {}, "no QV_RES 201"},
      {"resource not 4 bytes", kDataEntrySize, 8, Pack(""), {}, "holds 8 bytes"},
      {"value 0", kValue, 0, Pack(""), {}, "--replace"},
      {"pack too short", 0, 0, {'Q', 'P', 'F'}, {}, "QPF"},
      {"not a pack", 0, 0, {'Q', 'P', 'X', 0, 1}, {}, "QPF"},
      {"32-bit preview", 0, 0, Pack(""), Bmp(4, 4, 32), "24-bit"},
      {"preview rows cut short", 0, 0, Pack(""), short_preview, "rows fit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PeFixture pe(GetParam());
    if (c.patch_at) Put32(pe.image, c.patch_at, c.value);
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_LT(BuildAppendedExe(pe.image, c.pack, c.preview.empty() ? nullptr : &c.preview, false,
                               &out, &error),
              0);
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

TEST_P(PeKinds, CutShortProgramsAreRefusedWherever) {
  const PeFixture pe(GetParam());
  struct Cut {
    const char* where;
    size_t size;
  };
  // Each size ends the file inside a different structure. The PE header offset fills bytes 0x3c to
  // 0x3f, so 0x3e keeps half of it. The last row still holds the complete resource, yet fails
  // because the section claims one stored byte more than the file has.
  const Cut cuts[] = {
      {"empty", 0},
      {"in the MZ signature", 1},
      {"in the PE header offset", 0x3e},
      {"before the PE signature", PeFixture::kPeHeader},
      {"in the file header", PeFixture::kCoff + 10},
      {"in the optional header", PeFixture::kOptional + 60},
      {"in the section table", pe.section_header + 20},
      {"in the resource tree", PeFixture::kRsrc + PeFixture::kQvResTypeDir + 4},
      {"before the resource's bytes", PeFixture::kRsrc + PeFixture::kQvResData + 2},
      {"in the section's padding", PeFixture::kFileSize - 1},
  };
  for (const Cut& cut : cuts) {
    SCOPED_TRACE(cut.where);
    std::vector<uint8_t> image(pe.image.begin(), pe.image.begin() + cut.size);
    PeResource resource;
    std::string error;
    EXPECT_EQ(FindPeResourceByTypeName(image, "QV_RES", 201, &resource, &error), kPeDamaged);
    EXPECT_FALSE(error.empty());
    std::vector<uint8_t> out;
    EXPECT_LT(BuildAppendedExe(image, Pack(""), nullptr, true, &out, &error), 0);
  }
  // Every other length too, for the sanitizers to watch.
  for (size_t size = 0; size < pe.image.size(); ++size) {
    PeResource resource;
    // Any negative code will do here; the table above pins kPeDamaged for chosen lengths.
    ASSERT_LT(FindPeResourceByTypeName(std::span(pe.image.data(), size), "QV_RES", 201, &resource,
                                       nullptr),
              0)
        << size;
  }
}

TEST_P(PeKinds, DamagedHeadersAndTreesAreRefused) {
  const bool pe32_plus = GetParam();
  const PeFixture plain(pe32_plus);
  // The high bit of a resource entry's field: in the first half it marks a name given as text, in
  // the second half a subdirectory rather than a data entry. The other bits are an offset from the
  // start of the tree.
  constexpr uint32_t kSub = 0x80000000u;
  const size_t tree = PeFixture::kRsrc;
  struct Damage {
    const char* name;
    size_t at;
    uint32_t value;
    int bytes;  // 2 or 4
    int result;
  };
  // A resource directory is a 16-byte header followed by 8-byte entries. So +14 is the count of
  // numbered entries, and +20 is the second half of the first entry, saying where it leads. The
  // walk has exactly three levels, type, name and language, so a loop cannot run on: the name
  // level that points to itself is refused when the language level turns out to lead to a
  // directory.
  const Damage damages[] = {
      {"PE header past the end", 0x3c, 0xfffffff0u, 4, kPeDamaged},
      {"unknown optional header", PeFixture::kOptional, 0x107, 2, kPeDamaged},
      {"more sections than the file holds", PeFixture::kCoff + 2, 0xffff, 2, kPeDamaged},
      {"section stored past the end", plain.section_header + 20, 0x300, 4, kPeDamaged},
      {"resource tree outside every section", plain.resource_directory_entry, 0x5000, 4,
       kPeDamaged},
      {"data RVA outside the file", tree + PeFixture::kQvResDataEntry, 0x7ffffff0u, 4, kPeDamaged},
      {"data longer than its section", tree + PeFixture::kQvResDataEntry + 4, 0xffffffffu, 4,
       kPeDamaged},
      // Inside the stored bytes, but past the section's virtual size: not loaded.
      {"data in the section's padding", tree + PeFixture::kQvResDataEntry, 0x1000 + 0x1f0, 4,
       kPeDamaged},
      {"entry count larger than the section", tree + 14, 0xffff, 2, kPeDamaged},
      {"type name outside the section", tree + PeFixture::kRootEntries, kSub | 0x7ffffff0u, 4,
       kPeDamaged},
      {"directory outside the section", tree + PeFixture::kRootEntries + 4, kSub | 0x7ffffff0u, 4,
       kPeDamaged},
      {"data entry outside the section", tree + PeFixture::kQvResLanguageDir + 20, 0x7ffffff0u, 4,
       kPeDamaged},
      {"name level loops to itself", tree + PeFixture::kQvResTypeDir + 20,
       kSub | PeFixture::kQvResTypeDir, 4, kPeDamaged},
      {"language level points to a directory", tree + PeFixture::kQvResLanguageDir + 20, kSub, 4,
       kPeDamaged},
      {"type level points to a data entry", tree + PeFixture::kRootEntries + 4,
       PeFixture::kQvResDataEntry, 4, kPeDamaged},
      // Going back to the root is one more level down, where 201 is no type: the walk ends.
      {"type level loops to the root", tree + PeFixture::kRootEntries + 4, kSub, 4,
       kPeResourceNotFound},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.name);
    PeFixture pe(pe32_plus);
    // Two-byte fields are patched alone, since a four-byte write would also change the field
    // behind them.
    if (damage.bytes == 2)
      Put16(pe.image, damage.at, static_cast<uint16_t>(damage.value));
    else
      Put32(pe.image, damage.at, damage.value);
    PeResource resource;
    std::string error;
    EXPECT_EQ(FindPeResourceByTypeName(pe.image, "QV_RES", 201, &resource, &error), damage.result);
    EXPECT_FALSE(error.empty());
    std::vector<uint8_t> out;
    EXPECT_LT(BuildAppendedExe(pe.image, Pack(""), nullptr, true, &out, &error), 0);
    AppendedDataInfo info;
    // This must be negative for the last row too: a program without the resource is an error, not
    // a program with nothing appended.
    EXPECT_LT(FindAppendedData(pe.image, &info, &error), 0);
  }
}

TEST(AppendData, FindAppendedDataRefusesABlockPastTheEnd) {
  PeFixture pe(true);
  std::vector<uint8_t> out;
  std::string error;
  const std::vector<uint8_t> preview = Bmp(3, 3);
  ASSERT_EQ(BuildAppendedExe(pe.image, Pack("x"), &preview, false, &out, &error), 0);
  const size_t o = pe.image.size();
  AppendedDataInfo info;
  struct Field {
    size_t at;
    uint32_t value;
  };
  // Both values overshoot by one byte. Behind the program lie 16 + s + 5 bytes, s being the
  // preview's size. The first makes the pack start at s + 22, the second makes the preview s + 6
  // bytes long, which ends at s + 22 as well.
  for (Field field : {Field{o + 4, static_cast<uint32_t>(out.size() - o + 1)},
                      Field{o + 8, static_cast<uint32_t>(out.size() - o - 15)}}) {
    std::vector<uint8_t> damaged = out;
    Put32(damaged, field.at, field.value);
    EXPECT_LT(FindAppendedData(damaged, &info, &error), 0) << field.at;
  }
}

// The file front end: the output appears whole or not at all, and the inputs are left alone.
class AppendFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // The test's name is part of the prefix, so tests of this fixture do not share files.
    base_ = ::testing::TempDir() + "qvappend_" + test->name() + "_";
  }
  void TearDown() override {
    for (const std::string& path : made_) std::remove(path.c_str());
  }
  // Notes the name before the file exists, so TearDown also removes files that the tool creates. A
  // name that never became a file does no harm there, as the result of remove is ignored.
  std::string Path(const char* name) {
    made_.push_back(base_ + name);
    return made_.back();
  }
  // Returns void because the ASSERT macros need it; a failed one leaves only this helper, and the
  // test goes on.
  static void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    ASSERT_EQ(std::fclose(file), 0);
  }
  // A missing file reads as empty, so compare the result with bytes that are not empty.
  static std::vector<uint8_t> Read(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
      int c;
      while ((c = std::fgetc(file)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
      std::fclose(file);
    }
    return bytes;
  }
  static bool Exists(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file) std::fclose(file);
    return file != nullptr;
  }

  std::string base_;
  std::vector<std::string> made_;
};

TEST_F(AppendFiles, WritesTheOutputInPlaceOfAnOldOneAndRefusesWithoutTouchingIt) {
  const PeFixture pe(false);
  const std::vector<uint8_t> pack = Pack("a pack in pieces");
  const std::vector<uint8_t> preview = Bmp(7, 2);
  AppendRequest request;
  request.engine_path = Path("engine.exe");
  request.pack_path = Path("game.qpf");
  request.preview_path = Path("preview.bmp");
  request.output_path = Path("game.exe");
  const std::string temp = Path("game.exe") + kTemporarySuffix;
  Write(request.engine_path, pe.image);
  Write(request.pack_path, pack);
  Write(request.preview_path, preview);
  // An old output is in place beforehand, so success has to replace it and not merely create a
  // file.
  Write(request.output_path, {'o', 'l', 'd'});

  std::string error;
  ASSERT_EQ(AppendDataFiles(request, &error), 0) << error;
  std::vector<uint8_t> expected;
  ASSERT_EQ(BuildAppendedExe(pe.image, pack, &preview, false, &expected, &error), 0);
  const std::vector<uint8_t> written = Read(request.output_path);
  EXPECT_EQ(written, expected);
  EXPECT_EQ(Read(request.engine_path), pe.image);
  EXPECT_FALSE(Exists(temp));

  // The output now carries a game: using it as the engine is refused, and the old output stays.
  request.engine_path = request.output_path;
  EXPECT_LT(AppendDataFiles(request, &error), 0);
  EXPECT_NE(error.find(request.output_path), std::string::npos) << error;
  EXPECT_EQ(Read(request.output_path), written);
  EXPECT_FALSE(Exists(temp));

  // Writing over the input itself, when asked to, replaces it whole.
  request.replace = true;
  request.preview_path.clear();
  ASSERT_EQ(AppendDataFiles(request, &error), 0) << error;
  // Built from the plain image, though the input was the program with a game: replacing must drop
  // the old preview and pack.
  ASSERT_EQ(BuildAppendedExe(pe.image, pack, nullptr, false, &expected, &error), 0);
  EXPECT_EQ(Read(request.output_path), expected);

  // The engine and output paths still name the finished program, so a failure to read the pack
  // must leave that file as it was.
  request.pack_path = Path("missing.qpf");
  EXPECT_LT(AppendDataFiles(request, &error), 0);
  EXPECT_NE(error.find("missing.qpf"), std::string::npos) << error;
  EXPECT_EQ(Read(request.output_path), expected);
}

}  // namespace
}  // namespace qv
