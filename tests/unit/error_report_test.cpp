#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/engine_reset.h"
#include "foundation/engine_state.h"
#include "foundation/error_report.h"
#include "foundation/error_texts.h"
#include "foundation/sjis_text.h"
#include "tests/unit/headless_log_capture.h"

namespace qv {
namespace {

std::vector<uint8_t> ErrorTextFile(std::initializer_list<std::pair<uint32_t, std::string>> entries,
                                   uint32_t claimed_count) {
  std::vector<uint8_t> image(16, 0);
  std::memcpy(image.data() + 8, &claimed_count, 4);
  for (const auto& [number, text] : entries) {
    for (int i = 0; i < 4; ++i) image.push_back(static_cast<uint8_t>(number >> (8 * i)));
    image.insert(image.end(), text.begin(), text.end());
    image.push_back(0);
  }
  return image;
}

class ErrorReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineState();
    gErrorReport.position_source = nullptr;
  }
  void TearDown() override { SetUp(); }
};

TEST(FormatErrorText, FillsOnlyTheConversionsItHasArgumentsFor) {
  struct Case {
    const char* text;
    std::initializer_list<ErrorArg> args;
    const char* expected;
  };
  const Case cases[] = {
      {"[%s]ファイルが\n存在しません。",
       {"qvbin\\qve.qbn"},
       "[qvbin\\qve.qbn]ファイルが\n存在しません。"},
      {"合計 %d 個", {100000}, "合計 100000 個"},
      {"%5d|%-4d|%04x|%c|%%", {42, 7, 255, 'A'}, "   42|7   |00ff|A|%"},
      {"%u", {-1}, "4294967295"},
      {"%lld %ld", {int64_t{-5}, 6}, "-5 6"},
      {"%s %s", {"one"}, "one %s"},  // missing argument stays visible
      {"%d", {"text"}, "%d"},        // an argument of the other kind is not taken
      {"%n%s", {"x"}, "%nx"},        // conversions that write memory are never performed
      {"100%", {}, "100%"},
      {"表%s", {"ソ"}, "表ソ"},  // second bytes that look like '%' or '\' are left alone
  };
  for (const Case& c : cases) EXPECT_EQ(FormatErrorText(c.text, c.args), c.expected) << c.text;
}

TEST(FormatErrorText, CutsAtACharacterBoundary) {
  std::string long_text(1022, 'a');
  long_text += "あい";  // the double-byte character at 1022..1023 would be split at 1023
  EXPECT_EQ(FormatErrorText(long_text, {}).size(), 1022u);
  std::string huge(5000, 'b');
  EXPECT_EQ(FormatErrorText("%s", {huge.c_str()}).size(), kMaxErrorTextBytes);
}

TEST(FormatErrorText, WidthAndPrecisionAreBoundedByTheTextsLimit) {
  // A game's error-text file may ask for billions of padding bytes; each conversion makes at most
  // what the whole text may hold, and widths up to the limit are kept as written.
  const std::string pad_to_limit = std::string(kMaxErrorTextBytes - 1, ' ') + "7";
  struct Case {
    const char* text;
    std::initializer_list<ErrorArg> args;
    std::string expected;
  };
  const Case cases[] = {
      {"%1023d", {7}, pad_to_limit},
      {"%1024d", {7}, pad_to_limit},
      {"%2000000000d", {7}, pad_to_limit},
      // Too long to be a conversion: left as it stands.
      {"%999999999999999999999999d", {7}, "%999999999999999999999999d"},
      {"%.1022d", {7}, std::string(1021, '0') + "7"},
      {"%.2147483647d", {-7}, "-" + std::string(kMaxErrorTextBytes - 1, '0')},
      {"%-2000000000s|", {"x"}, "x" + std::string(kMaxErrorTextBytes - 1, ' ')},
      {"%.2000000000s", {"text"}, "text"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatErrorText(c.text, c.args), c.expected) << c.text;
  // Three such conversions in one text still end at the limit.
  EXPECT_EQ(FormatErrorText("%2000000000s%2000000000d%.2000000000x", {"a", 1, 2}).size(),
            kMaxErrorTextBytes);
}

TEST_F(ErrorReportTest, TextsComeFromBuiltInsThenTheFileThenTheInternalText) {
  ASSERT_EQ(ParseErrorTexts(
                ErrorTextFile({{104060, "file text"}, {200000, "first"}, {200000, "second"}}, 3),
                &gErrorTexts),
            0);
  EXPECT_STREQ(GetErrorText(104060), "[%s]ファイルが\n存在しません。");
  EXPECT_STREQ(GetErrorText(200000), "first");
  EXPECT_STREQ(GetErrorText(123456), kInternalErrorText);
  EXPECT_EQ(std::string(GetErrorText(100000)).rfind("■ライセンスについて", 0), 0u);
}

TEST(ParseErrorTexts, DamagedFilesAreReadOnlyAsFarAsTheyGo) {
  ErrorTextTable table;
  EXPECT_EQ(ParseErrorTexts(std::vector<uint8_t>(15, 0), &table), -1);
  // The count claims more entries than the file holds, and the last text has no NUL.
  std::vector<uint8_t> image = ErrorTextFile({{1, "a"}, {2, "b"}}, 1000);
  image.pop_back();
  ASSERT_EQ(ParseErrorTexts(image, &table), 0);
  ASSERT_EQ(table.entries.size(), 1u);
  EXPECT_EQ(table.entries[0].number, 1u);
}

// The dialogs the shell was asked to show: "caption|text".
std::vector<std::string> gDialogs;
void RecordDialog(const char* caption, const std::string& text) {
  gDialogs.push_back(std::string(caption) + "|" + text);
}

TEST_F(ErrorReportTest, OnlyTheFirstErrorOpensTheDialogAndStopStaysSet) {
  gDialogs.clear();
  SetErrorDialogShower(RecordDialog);
  ReportErrorF(104060, true, {"a.png"});
  EXPECT_TRUE(gErrorReport.dialog_shown);
  EXPECT_EQ(StopFlag.load(), 1);
  EXPECT_EQ(gErrorReport.last_text, "[a.png]ファイルが\n存在しません。");
  ReportError(100010, false);  // a later non-fatal report must not revive a stopping run
  SetErrorDialogShower(nullptr);
  EXPECT_EQ(StopFlag.load(), 1);
  EXPECT_EQ(gErrorReport.last_text, "メモリ不足です。");
  EXPECT_EQ(gDialogs, (std::vector<std::string>{std::string(kDefaultErrorCaption) +
                                                "|[a.png]ファイルが\n存在しません。"}));
}

bool PercentScriptPosition(ScriptPosition* position) {
  position->file = "100%s.txt";
  position->line = 12;
  return true;
}

TEST_F(ErrorReportTest, ScriptPrefixIsPlainTextAndSetsTheEditorTarget) {
  gErrorReport.position_source = PercentScriptPosition;
  ReportScriptErrorF(104060, true, {"bg.png"});
  EXPECT_EQ(gErrorReport.last_text,
            "[対象ファイル]\n100%s.txt\n\n[場所]\n12 "
            "行目\n\n[内容]\n\n[bg.png]ファイルが\n存在しません。");
  EXPECT_EQ(gErrorReport.editor_file, "100%s.txt");
  EXPECT_EQ(gErrorReport.editor_line, 12u);
  ReportError(100010, true);  // a report without prefix has no editor target
  EXPECT_EQ(gErrorReport.editor_file, "");
  EXPECT_EQ(gErrorReport.editor_line, 1u);
}

void SetReportCopy(const char* path) {
#ifdef _WIN32
  _putenv_s(kReportCopyVariable, path);
#else
  setenv(kReportCopyVariable, path, 1);
#endif
}

// The development copy gets every report, the first (with the dialog) and the later ones, as the
// dialog shows it; with the variable empty nothing is written.
TEST_F(ErrorReportTest, TheDevelopmentCopyGetsEveryReport) {
  HeadlessLogCapture log;  // stands in for the dialog
  const std::string copy = log.path() + ".copy";
  std::remove(copy.c_str());
  SetReportCopy(copy.c_str());
  gErrorReport.position_source = PercentScriptPosition;
  ReportScriptErrorF(104060, true, {"bg.png"});
  ReportError(100010, false);
  SetReportCopy("");
  ReportError(100010, false);
  std::ifstream in(copy, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  in.close();
  std::remove(copy.c_str());
  EXPECT_EQ(text.str(),
            "error\tnumber=104060\tfatal=1\tcaption=DEREZU Debug Info.\ttext=[対象ファイル]\\n"
            "100%s.txt\\n\\n[場所]\\n12 行目\\n\\n[内容]\\n\\n[bg.png]ファイルが\\n存在しません。\n"
            "error\tnumber=100010\tfatal=0\tcaption=DEREZU Debug Info.\ttext=メモリ不足です。\n");
}

TEST(ErrorDialogText, LineBreaksAndFileNames) {
  EXPECT_EQ(DialogTextWithCrLf("a\nb\n"), "a\r\nb\r\n");
  EXPECT_EQ(FileNamePart("c:\\game\\scr\\main.txt"), "main.txt");
  EXPECT_EQ(FileNamePart("c:/tools/ソ\\TeraPad.exe"), "TeraPad.exe");
  EXPECT_EQ(FileNamePart("noseparator"), "");
  EXPECT_EQ(FileNamePart("dir\\"), "");
  EXPECT_EQ(FileNamePart("表"), "");  // 0x95 0x5C: the second byte is not a separator
}

TEST(ErrorDialogText, EditorParametersByEditor) {
  const std::string f = "c:\\game\\main.txt";
  EXPECT_EQ(EditorParameters("TeraPad.exe", f, 12), " /jl=12 c:\\game\\main.txt");
  EXPECT_EQ(EditorParameters("terapad.EXE", f, 12), " /jl=12 c:\\game\\main.txt");
  EXPECT_EQ(EditorParameters("sakura.exe", f, 3), " \"c:\\game\\main.txt\" -Y=3");
  EXPECT_EQ(EditorParameters("MIW.exe", f, 3), " \"c:\\game\\main.txt+3\"");
  EXPECT_EQ(EditorParameters("QXW32.exe", f, 9), " -J9 \"c:\\game\\main.txt\"");
  EXPECT_EQ(EditorParameters("notepad.exe", f, 9), " c:\\game\\main.txt");
}

}  // namespace
}  // namespace qv
