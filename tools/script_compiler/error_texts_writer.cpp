// The game's error texts, "qvbin\qve.qbn": a default text for every error the engine reports, each
// replaced by the line of the script folder's error-text file that gives the same number.
//
// The engine has texts of its own only for the errors it can meet before the game's files are
// loaded; every other number takes its text from this file, and a number the file lacks shows the
// internal-error text. So the file always carries the defaults: a game without an error-text file
// still tells its author what went wrong. The texts are formatted with the arguments of the report
// that raises them; a conversion without its argument is shown as it stands.
#include <map>
#include <set>

#include "foundation/byte_reader.h"
#include "foundation/error_texts.h"
#include "foundation/sjis_text.h"
#include "tools/script_compiler/script_writer_internal.h"

namespace qv::script_writer {

namespace {

struct DefaultErrorText {
  uint32_t number;
  const char* text;
};

// By number; the engine's own texts (memory, files, packs, notices) are left out, since they win
// over the file anyway.
constexpr DefaultErrorText kDefaultErrorTexts[] = {
    // Pictures and object names.
    {100030, "%s: [%s]ファイルは\n対応していない形式です。"},
    {100070, "[%s]ファイルは\nBMP形式ではありません。"},
    {100080, "[%s]ファイルは\nBMPの画素データの位置が正しくありません。"},
    {100090, "[%s]ファイルは\n圧縮されたBMPです。圧縮のないBMPにしてください。"},
    {100091, "[%s]ファイルの画像が大きすぎます。\n幅と高さは 8192 までです。"},
    {100092, "[%s]ファイルは\n上から下へ並んだBMPです。下から上へ並んだBMPにしてください。"},
    {100200, "PNGファイルを読み込む準備ができませんでした。"},
    {100210, "JPEGファイルを読み込めませんでした。"},
    {100215, "GIFファイルを読み込めませんでした。"},
    {100220, "[%s]ファイルは\nPSD形式です。PSD形式の画像は表示できません。"},
    {100230, "[%s]フォルダが\n存在しません。"},
    {100240, "%s: 新しいオブジェクトに\n並び順の番号が指定されていません。"},
    {100242, "[%s]\nオブジェクト名に空白は使えません。"},
    {100243, "%s: 画像のサイズを変えるには\n幅と高さの両方を指定してください。"},
    {100244, "%s: 画像のサイズを変えるには\nファイルも指定してください。"},
    {100260, "%s: 新しいメニュー項目に\n表示する文字列が指定されていません。"},
    {100310,
     "マスクの画像サイズがレイヤと異なります。\n\nレイヤ = %s (%d x %d)\nマスク = %s (%d x %d)"},
    // Command arguments and objects.
    {101000, "%s: 引数 %s の値 %d が\n範囲 %d から %d の外です。"},
    {101010, "%s: 引数 %s の値 %d が\n%d より小さくなっています。"},
    {101020,
     "%s: 引数 %s の値 %d は色として使えません。\n-1 か 0 から 0xFFFFFF までの値にしてください。"},
    {101030,
     "%s: 引数 %s の値 %d は色として使えません。\n0 から 0xFFFFFF までの値にしてください。"},
    {101100, "配列の要素が多すぎます。\n要素の数は %d までです。"},
    {101110, "配列の要素の数が 0 以下です。"},
    {101140,
     "変数の型が違います。\n文字列の変数に数値を、または数値の変数に文字列を書き込もうとしました"
     "。"},
    {101150, "このシステム変数には書き込めません。"},
    {101210, "%s: 引数 %s の値 %d が\n%d より大きくなっています。"},
    {101220, "%s: 引数 %s の値 %d が\n0 より小さくなっています。"},
    {101230, "%s: [%s]オブジェクトが\n存在しません。"},
    {101240, "%s: 引数 %s のフォント番号 %d が\nフォントの数 %d を超えています。"},
    {101250, "%s: [%s]が\n見つかりません。"},
    {101280, "%s: フォルダには\nファイルや共有する画像を指定できません。"},
    {101281, "%s: 引数 %s は\n範囲の指定と一緒に使えません。"},
    {101282, "%s: 引数 %s は\n範囲の指定と一緒に使えません。"},
    {101283, "%s: 引数 %s は\n範囲の指定と一緒に使えません。"},
    {101284, "%s: 引数 %s は\n範囲の指定と一緒に使えません。"},
    {101291, "%s: [%s]はフォルダです。\n画像のオブジェクトを指定してください。"},
    {101292, "%s: フォルダには\nサウンドファイルを指定できません。"},
    {101293, "%s: [%s]はフォルダです。\nタスクを指定してください。"},
    {101295, "%s: 引数 %s には\n座標の指定が必要です。"},
    {101296, "%s: 引数 %s には\n元になるオブジェクトの指定が必要です。"},
    {101297, "%s: 引数 %s には\n元になるオブジェクトの指定が必要です。"},
    {101298, "%s: 引数 %s には\n元になるオブジェクトの指定が必要です。"},
    {101300, "%s: この %s に対応する\n%s がありません。"},
    {101310, "%s: 引数 %s の値 %d は\nメインウィンドウには使えません。"},
    {101320, "%s: 新しいウィンドウには\nタイトルを指定してください。"},
    {101330, "%s: メインウィンドウは隠せません。\n(引数 %s = %d)"},
    {101400, "%s: [%s]タスクが\n存在しません。"},
    {101420, "%s: メインタスク SYSTEM は\n削除できません。"},
    {101450, "%s: 引数 %s の文字列が空です。"},
    {101510, "ムービーのファイルが指定されていません。"},
    {101520, "ムービーを再生できませんでした。"},
    {101600, "%s: %s の入れ子が深すぎます。\n%d 段目は開けません。"},
    // Text, fonts and save data.
    {102000, "テキストが長すぎます。"},
    {102030, "値の文字列が長すぎます。\n1024 バイトまでです。"},
    {102040, "フォントを作成できませんでした。"},
    {102100, "%s: 引数 %s のファイル[%s]を\n開けませんでした。"},
    {102110, "%s: 引数 %s のデータ番号のデータは\nファイルにありません。"},
    {102120, "%s: 保存されたデータの型が変数と違います。\n(変数は %s で宣言されています)"},
    {102130, "%s: [%s]スクリプトが\n見つかりません。"},
    {102140, "%s: [%s]ファイルに\n書き込めませんでした。\n\n(%d: %s)"},
    {102150, "セーブファイルの名前に\nフォルダの区切り文字は使えません。"},
    {102160, "セーブファイルの名前が長すぎます。\n32 バイトまでです。"},
    {102170, "%s: 引数 %s のデータ番号 %d には\nすでにデータがあります。"},
    // Data versions and display modes.
    {105000, "スクリプトデータのバージョンが違います。\nスクリプトをコンパイルし直してください。"},
    {105210, "フルスクリーン表示に切り替えられませんでした。"},
    // Expressions and variables.
    {107010, "配列の添字が範囲の外です。"},
    {107020, "参照の添字の数が正しくありません。"},
    {108010, "変数の番号が変数の表の外です。"},
    {108030, "セーブファイルの形式が違います。"},
    {108040, "セーブファイルのバージョンが違います。"},
    {108050, "画像のデータを変数に読み込もうとしました。"},
    {108070, "保存されたデータが大きすぎます。"},
    {108080, "配列全体か要素かの指定が\n保存されたデータと違います。"},
    {108090, "配列の大きさが\n保存されたデータと違います。"},
    {108100, "変数のデータを画像に読み込もうとしました。"},
    {108110, "保存された画像のデータが壊れています。"},
    {108120, "ループの終わりに来ましたが\n開いているループがありません。"},
    {108180, "[%s]ラベルが\n見つかりません。"},
    {108200, "数値と数値、文字列と文字列の間では\n変換できません。"},
    {108210, "数値ではない文字列を\n数値として使いました。"},
    {108220, "文字列の操作に数値の変数を指定しました。"},
    {108230, "参照先の変数の型が違います。"},
    // Sound.
    {110010, "サウンドデバイスを設定できませんでした。"},
    {110200, "サウンドの命令が多すぎて\n受け付けられませんでした。"},
    // Text operations.
    {120010, "切り出しの開始位置が文字列の外です。"},
    {120020, "切り出す文字数が文字列の残りより多くなっています。"},
    {120110, "削除の開始位置が文字列の外です。"},
    {120120, "削除する文字数が文字列の残りより多くなっています。"},
    {160010, "文字列と数値を一緒に計算しようとしました。"},
    // Internal errors and the configuration.
    {900000,
     "[内部エラー]"
     "\n\nスクリプトの続きを実行できません。\nスクリプトの終わりに達したか、データが壊れています"
     "。"},
    {900010, "[内部エラー]\n\nメッセージの表示コードが正しくありません。"},
    {900020, "[内部エラー]\n\nオブジェクトを作成できませんでした。"},
    {900030, "[内部エラー]\n\n式のデータが正しくありません。"},
    {900050, "[内部エラー]\n\nこのエンジンにない命令を実行しようとしました。"},
    {900070, "[内部エラー]\n\n変数定義の変数番号が正しくありません。"},
    {901000, "ゲームのタイトルが長すぎます。\n128 バイトまでです。"},
    {901020, "エンジン設定の内容が正しくありません。\n(ウィンドウのサイズまたはスイッチ)"},
    {901030, "スクリプト一覧の番号が正しくありません。"},
};

// Reads "NUMBER text" lines, with \n, \t and \\ in the text, over the texts so far.
int ReadErrorTextFile(const SourceFile& source, std::map<uint32_t, std::string>* texts,
                      std::string* error) {
  std::set<uint32_t> numbers;
  std::vector<std::string_view> lines = SplitLines(source.text);
  for (size_t n = 1; n <= lines.size(); ++n) {
    std::string_view line = lines[n - 1];
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos || line.substr(start, 2) == "//") continue;
    size_t digits = start;
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
    if (digits == start || digits - start > 9 || digits == line.size() ||
        (line[digits] != ' ' && line[digits] != '\t')) {
      *error = Where(source.name, n) + "a line is 'NUMBER text'";
      return -1;
    }
    uint32_t number =
        static_cast<uint32_t>(std::stoul(std::string(line.substr(start, digits - start))));
    if (!numbers.insert(number).second) {
      *error = Where(source.name, n) + "error " + std::to_string(number) + " is given twice";
      return -1;
    }
    std::string_view raw = line.substr(digits + 1);
    std::string text;
    for (size_t i = 0; i < raw.size();) {
      size_t length = SjisCharLength(raw, i);
      if (length == 1 && raw[i] == '\\' && i + 1 < raw.size()) {
        char e = raw[i + 1];
        text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
        i += 2;
        continue;
      }
      text.append(raw.substr(i, length));
      i += length;
    }
    (*texts)[number] = std::move(text);
  }
  return 0;
}

}  // namespace

int WriteErrorTexts(const SourceFile* source, std::vector<uint8_t>* out, std::string* error) {
  std::map<uint32_t, std::string> texts;
  for (const DefaultErrorText& entry : kDefaultErrorTexts) texts[entry.number] = entry.text;
  if (source && ReadErrorTextFile(*source, &texts, error) != 0) return -1;
  out->assign(kErrorTextFileMagic, kErrorTextFileMagic + sizeof kErrorTextFileMagic);
  PutU32(out, kDataVersion);
  PutU32(out, static_cast<uint32_t>(texts.size()));
  PutU32(out, 0);
  for (const auto& [number, text] : texts) {
    PutU32(out, number);
    out->insert(out->end(), text.begin(), text.end());
    out->push_back(0);
  }
  return 0;
}

}  // namespace qv::script_writer
