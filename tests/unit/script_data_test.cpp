/*
 * Checks the readers of the compiled data files by building each file in memory with the matching
 * writer, parsing it back and comparing the fields. Refusals are provoked by patching bytes of a
 * good file, cutting its end or giving the writer a bad value. Errors land in the global error
 * report and StopFlag, so the fixture resets the engine state before and after each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/engine_reset.h"
#include "foundation/engine_state.h"
#include "foundation/error_report.h"
#include "script/script_data.h"
#include "tools/script_files.h"

namespace qv {
namespace {

constexpr std::array<uint8_t, 4> kKey = {0x12, 0xA5, 0x3C, 0xF0};

class ScriptDataTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetEngineState(); }
  void TearDown() override { ResetEngineState(); }
};

// The counts 1 and 2 call for three argument records. The last two numbers of a record are the
// length and offset of its expression in the 7-byte pool: bytes 0 to 3, bytes 4 and 5, and an
// empty one at 6. first_arg stays unset here; decoding yields the running sums of the counts, 0
// and 1.
DecodedScript TwoInstructions() {
  DecodedScript s;
  s.instruction_count = 2;
  s.command_codes = {43, 7};
  s.arg_counts = {1, 2};
  s.words = {0x1234, 0};
  s.line_numbers = {10, 11};
  s.args = {{0, 0, 3, 0, 4, 0}, {0, 0, 1, 0, 2, 4}, {1, 0, 2, 1, 0, 6}};
  s.expr_pool = {'M', 1, 0, '"', 'a', 'b', 'c'};
  return s;
}

TEST_F(ScriptDataTest, CompiledScriptsRoundTripThroughTheKey) {
  std::vector<uint8_t> file = EncodeScriptFile(TwoInstructions(), kKey);
  DecodedScript decoded;
  ASSERT_EQ(DecodeScriptFile(file, kKey, "qvbin\\qvt00000.qbn", &decoded), 0);
  EXPECT_EQ(decoded.instruction_count, 2u);
  EXPECT_EQ(decoded.command_codes, (std::vector<uint8_t>{43, 7}));
  EXPECT_EQ(decoded.words[0], 0x1234);  // the word's two bytes are read big-endian
  EXPECT_EQ(decoded.first_arg, (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(decoded.args[2].evaluator_type, 2);
  EXPECT_EQ(decoded.args[2].assign_op, 1);
  EXPECT_EQ(decoded.line_numbers[1], 11u);
  EXPECT_EQ(decoded.expr_pool, TwoInstructions().expr_pool);
  // Another key gives other bytes: the sections are really encoded.
  DecodedScript wrong;
  DecodeScriptFile(file, {0, 0, 0, 0}, "x", &wrong);
  EXPECT_NE(wrong.command_codes, decoded.command_codes);
  EXPECT_EQ(ScriptFileName(7), "qvbin\\qvt00007.qbn");
}

// Each value contradicts the rest of an otherwise good file: three instructions where only two
// were written, a pool of 3 bytes where the expressions reach 6, or 4 bytes of line numbers where
// two 32-bit numbers need 8.
TEST_F(ScriptDataTest, DamagedCompiledScriptsAreRefused) {
  struct Case {
    const char* what;
    size_t offset;  // a header field to overwrite
    uint32_t value;
  } cases[] = {
      {"more instructions than section 1 holds", 8, 3},
      {"section 1 larger than the file", 12, 1000},
      {"argument records past their section", 16, 12},
      {"expressions past the pool", 20, 3},
      {"fewer line numbers than instructions", 24, 4},
  };
  for (const Case& c : cases) {
    // Clears the previous case's text, so the message compared below must come from this case.
    ResetErrorReport();
    std::vector<uint8_t> file = EncodeScriptFile(TwoInstructions(), kKey);
    // Header fields are little-endian: 1000 is written as E8 03 00 00.
    for (int i = 0; i < 4; ++i) file[c.offset + i] = static_cast<uint8_t>(c.value >> (8 * i));
    DecodedScript decoded;
    EXPECT_EQ(DecodeScriptFile(file, kKey, "qvbin\\qvt00003.qbn", &decoded), -1) << c.what;
    EXPECT_EQ(gErrorReport.last_text, "[qvbin\\qvt00003.qbn]ファイルを\n読み込めませんでした。")
        << c.what;
  }
  // Tries lengths 0, 7, 14, 21, 28 and 35, which run from an empty file to just past the last
  // header field patched above, ending at byte 28.
  for (size_t cut = 0; cut < 40; cut += 7) {
    DecodedScript decoded;
    std::vector<uint8_t> file = EncodeScriptFile(TwoInstructions(), kKey);
    file.resize(cut);
    EXPECT_EQ(DecodeScriptFile(file, kKey, "x", &decoded), -1) << cut;
  }
}

TEST_F(ScriptDataTest, CommandDefinitions) {
  CommandDefs defs;
  defs.commands = {{"if", {{"cond", 0, 0}}}, {"wait", {{"frames", 0, 3}, {"ms", 0, 4}}}};
  defs.errno_texts[2] = "No such file";
  defs.key_table[0] = 0x1B;
  // Index 128 shows that the table survives beyond its first 128 entries.
  defs.key_table[128] = 0x0D;
  std::vector<uint8_t> file = WriteCommandDefs(defs);
  CommandDefs read;
  ASSERT_EQ(ParseCommandDefs(file, &read), 0);
  ASSERT_EQ(read.commands.size(), 2u);
  EXPECT_EQ(read.commands[1].name, "wait");
  EXPECT_EQ(read.commands[1].args[1].name, "ms");
  EXPECT_EQ(read.commands[1].args[1].check_kind, 4);
  EXPECT_EQ(read.errno_texts[2], "No such file");
  EXPECT_EQ(read.key_table[128], 0x0D);
  for (size_t cut : {size_t{10}, size_t{20}, file.size() - 1}) {
    std::vector<uint8_t> short_file(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_EQ(ParseCommandDefs(short_file, &read), -1) << cut;
  }
  std::vector<uint8_t> huge_count = file;
  // Turns the 32-bit count at offset 8 into 4294967295, far more than a file of this size can
  // hold.
  huge_count[8] = huge_count[9] = huge_count[10] = huge_count[11] = 0xFF;
  EXPECT_EQ(ParseCommandDefs(huge_count, &read), -1);
}

TEST_F(ScriptDataTest, VariableHeaderVersion) {
  VariableHeader header;
  ASSERT_EQ(ParseVariableHeader(WriteVariableHeader(2000, 5), &header), 0);
  EXPECT_EQ(header.highest_variable, 2000u);
  EXPECT_EQ(header.script_count, 5u);
  // The calls above rely on the writer's default version; 480 differs from it, and a refused
  // version also raises StopFlag.
  EXPECT_EQ(ParseVariableHeader(WriteVariableHeader(2000, 5, 480), &header), -1);
  EXPECT_EQ(StopFlag.load(), 1);
  EXPECT_NE(gErrorReport.last_text.find("エラー文字列の指定ミス"),
            std::string::npos);  // 105000 comes from the game's texts
}

TEST_F(ScriptDataTest, VariableHeaderBeyondSixteenBitNumbersIsDamage) {
  VariableHeader header;
  EXPECT_EQ(ParseVariableHeader(WriteVariableHeader(kHighestVariableNumber, 1), &header), 0);
  EXPECT_EQ(header.highest_variable, kHighestVariableNumber);
  // The first value is one past the accepted limit. The second is the largest 32-bit number, where
  // adding 1 to get a count would wrap to 0.
  for (uint32_t highest : {kHighestVariableNumber + 1, 0xFFFFFFFFu}) {
    ResetErrorReport();
    EXPECT_EQ(ParseVariableHeader(WriteVariableHeader(highest, 1), &header), -1) << highest;
    EXPECT_EQ(gErrorReport.last_number, 104010u) << highest;
  }
}

// A record carries its own script number, which places the name, while the value goes in by file
// position. Here start.txt occupies bytes 12 to 48 and b.txt bytes 49 to 81; after the swap the
// names keep their order but the values become 200, 100.
TEST_F(ScriptDataTest, ScriptListPutsNamesAtTheirNumbersAndValuesInRecordOrder) {
  std::vector<uint8_t> file = WriteScriptList({"start.txt", "b.txt"}, {100, 200});
  // Swap the two records (each is name length + 28 bytes).
  size_t first = 12, first_size = 9 + 28, second_size = 5 + 28;
  std::vector<uint8_t> swapped(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(first));
  swapped.insert(swapped.end(), file.begin() + static_cast<std::ptrdiff_t>(first + first_size),
                 file.begin() + static_cast<std::ptrdiff_t>(first + first_size + second_size));
  swapped.insert(swapped.end(), file.begin() + static_cast<std::ptrdiff_t>(first),
                 file.begin() + static_cast<std::ptrdiff_t>(first + first_size));
  ScriptList list;
  ASSERT_EQ(ParseScriptList(swapped, &list), 0);
  EXPECT_EQ(list.names, (std::vector<std::string>{"start.txt", "b.txt"}));
  EXPECT_EQ(list.values, (std::vector<uint32_t>{200, 100}));
  std::vector<uint8_t> bad = WriteScriptList({"a"}, {1});
  bad[12] = 5;  // script number 5 in a list of one
  EXPECT_EQ(ParseScriptList(bad, &list), -1);
  EXPECT_EQ(StopFlag.load(), 1);
}

TEST_F(ScriptDataTest, LabelsAreFoundThroughTheirBuckets) {
  std::vector<LabelRecord> labels;
  // The hash is left 0 in these records; the parsed table holds the real one, which the forged
  // label below borrows.
  for (int i = 0; i < 600; ++i)
    labels.push_back({"label" + std::to_string(i), 0, static_cast<uint32_t>(i), 1, 2, 3});
  labels.push_back({"SYSTEM_START", 0, 77, 0, 0, 0});
  std::vector<LabelRecord> written;
  std::vector<uint8_t> file = WriteLabelTable(labels, &written);
  file[12] = 0x55;  // a non-zero first bucket entry is ignored
  LabelTable table;
  ASSERT_EQ(ParseLabelTable(file, &table), 0);
  for (const LabelRecord& label : labels) {
    int index = FindLabel(table, label.name);
    // The index refers to the parsed table, whose order need not match the input, so the record is
    // recognised by its instruction number. A negative index must end the test before it is used.
    ASSERT_GE(index, 0) << label.name;
    EXPECT_EQ(table.labels[index].instruction, label.instruction) << label.name;
  }
  EXPECT_EQ(table.labels[FindLabel(table, "label5")].block_depth, 2);
  EXPECT_EQ(FindLabel(table, "missing"), -1);
  EXPECT_EQ(FindLabel(table, "LABEL5"), -1);  // names are case-sensitive
  // Equal hash, other text: not a match.
  LabelTable forged;
  forged.labels = {{"other", table.labels[FindLabel(table, "label5")].hash, 1, 0, 0, 0}};
  EXPECT_EQ(FindLabel(forged, "label5"), -1);
  std::vector<uint8_t> cut(file.begin(), file.end() - 3);
  EXPECT_EQ(ParseLabelTable(cut, &table), -1);
}

}  // namespace
}  // namespace qv
