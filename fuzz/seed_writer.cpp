// Writes the seeds of the fuzz targets whose inputs our own tools make, into <folder>/<target>/:
// the demo game's scripts and the Wine tests' game compiled by the script writer, their files
// packed by the pack builder, handed over as the compiler hands them to the engine, and appended
// to a program by the appended-data tool, with the tests' minimal program and preview bitmap.
//   fuzz_seeds fuzz/corpus
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/shell.h"
#include "foundation/appended_data.h"
#include "foundation/byte_reader.h"
#include "foundation/compiler_link.h"
#include "foundation/file_locator.h"
#include "foundation/settings.h"
#include "foundation/startup.h"
#include "fuzz/fuzz_support.h"
#include "script/save_data.h"
#include "script/script_data.h"
#include "script/variables.h"
#include "tests/unit/pe_fixture.h"
#include "tools/append_data.h"
#include "tools/frame_sequence_writer.h"
#include "tools/pack_builder.h"
#include "tools/script_compiler/script_compiler.h"

namespace {

using Bytes = std::vector<uint8_t>;
using qv::test::Put32;

// Root of the corpus, taken from the command line. main sets it before the first Write, which
// builds every seed's path from it.
std::string gOut;
// Failures so far. Any value above zero turns the exit status into 1.
int gFailures = 0;

// Reports and returns, so one run can show several problems. Callers carry on with what they have,
// which may be empty or partial bytes, so only the exit status tells whether the written seeds are
// complete.
void Fail(const std::string& what) {
  std::fprintf(stderr, "fuzz_seeds: %s\n", what.c_str());
  ++gFailures;
}

// The seed lands in <gOut>/<target>/seed_<name>, replacing an older one: target "fuzz_load_cg"
// with name "pictures.qpf" gives fuzz_load_cg/seed_pictures.qpf. The target must match the folder
// its fuzz program is fed from.
void Write(const std::string& target, const std::string& name, const void* bytes, size_t size) {
  const std::filesystem::path folder = std::filesystem::path(gOut) / target;
  std::filesystem::create_directories(folder);
  std::FILE* file = std::fopen((folder / ("seed_" + name)).c_str(), "wb");
  // A failed open and a short write count alike. A seed of no bytes passes, since fwrite then
  // returns 0, which equals size.
  if (!file || std::fwrite(bytes, 1, size, file) != size) Fail("cannot write " + name);
  if (file) std::fclose(file);
}
void Write(const std::string& target, const std::string& name, const Bytes& bytes) {
  Write(target, name, bytes.data(), bytes.size());
}
// The length comes from the string object, so NULs inside the text are written too. Seeds such as
// command lines depend on that.
void Write(const std::string& target, const std::string& name, const std::string& bytes) {
  Write(target, name, bytes.data(), bytes.size());
}

// Returns the whole file, or no bytes after a failure. A missing file and an empty one are treated
// the same, as no seed here can be made from either.
Bytes ReadFile(const std::filesystem::path& path) {
  Bytes bytes;
  if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
    uint8_t chunk[4096];
    // Ends at the first read that brings nothing. A file of 10000 bytes arrives as 4096, 4096 and
    // 1808.
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
      bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(file);
  }
  if (bytes.empty()) Fail("cannot read " + path.string());
  return bytes;
}

// Copies byte for byte, NULs included, because JoinFiles takes strings while packs and settings
// are built as bytes.
std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Keeps the sources beside the compiled files: the script writer's seed is made from the text, the
// other seeds from the compiler's output.
struct Game {
  std::string name;
  qv::ScriptSources sources;
  std::vector<qv::CompiledFile> files;
};

Game CompileGame(const std::string& name, const std::string& folder) {
  Game game{name, {}, {}};
  std::string error;
  // Compiling is skipped when the folder could not be read, so the message keeps the first cause.
  if (qv::ReadScriptFolder(folder, &game.sources, &error) != 0 ||
      qv::CompileScripts(game.sources, &game.files, &error) != 0)
    Fail(folder + ": " + error);
  return game;
}

// The pointer leads into game.files, so it holds only while the game lives and its file list is
// unchanged. A missing file is counted as a failure and gives null.
const Bytes* FileOf(const Game& game, const std::string& name) {
  for (const qv::CompiledFile& file : game.files)
    if (file.name == name) return &file.bytes;
  Fail(game.name + " has no " + name);
  return nullptr;
}

Bytes PackOf(const std::vector<qv::PackInput>& inputs) {
  Bytes pack;
  std::string error;
  if (!qv::BuildPack(inputs, &pack, &error)) Fail("pack: " + error);
  return pack;
}

// One compression value applies to each file of the game. PackSeeds asks for 1 with one game and 0
// with the other, so its seeds hold both forms.
Bytes PackOfGame(const Game& game, uint8_t compression) {
  std::vector<qv::PackInput> inputs;
  for (const qv::CompiledFile& file : game.files) {
    qv::PackInput input;
    input.name = file.name;
    input.data = file.bytes;
    input.compression = compression;
    inputs.push_back(input);
  }
  return PackOf(inputs);
}

// A program for the targets that read the resource value from the input's first four bytes:
// `exe_size` bytes of program, the appended block, the preview and the pack.
std::string ProgramWithAppendedData(uint32_t exe_size, const Bytes& preview, const Bytes& pack) {
  Bytes program(exe_size, 0x90);
  // ClassifyProgram reads this value as the offset of the appended header. It equals exe_size
  // because the header follows the program directly; exe_size must be at least 4 to hold it.
  Put32(program, 0, exe_size);
  Bytes header = {'Q', 'V', 'E', 'R'};
  header.resize(qv::kAppendedHeaderBytes);
  // Distance from the header's start to the pack, which is why the preview's size is added. With
  // exe_size 32 and no preview, the pack starts at 32 + kAppendedHeaderBytes.
  Put32(header, 4, static_cast<uint32_t>(qv::kAppendedHeaderBytes + preview.size()));
  Put32(header, 8, static_cast<uint32_t>(preview.size()));
  // The order header, preview, pack must agree with the two sizes stored above.
  program.insert(program.end(), header.begin(), header.end());
  program.insert(program.end(), preview.begin(), preview.end());
  program.insert(program.end(), pack.begin(), pack.end());
  return Text(program);
}

void ScriptWriterSeeds(const Game& game) {
  // The target tells pieces apart by position alone: project, error texts, then scripts from index
  // 2. An absent file therefore still takes its place as an empty piece, or the first script would
  // be read as the error texts.
  std::vector<std::string> pieces = {
      game.sources.has_project ? game.sources.project.text : "",
      game.sources.has_error_texts ? game.sources.error_texts.text : ""};
  for (const qv::SourceFile& script : game.sources.scripts) pieces.push_back(script.text);
  Write("fuzz_script_writer", game.name + ".txt", qv::fuzz::JoinFiles(pieces));
}

void VariableDefsSeeds(const Game& game) {
  const Bytes* defs = FileOf(game, qv::kVariableDefsFile);
  if (!defs) return;
  // Table of 1000 + 4 x 64 variables; script 0's own variables; every reset mask bit.
  Bytes input = {64, 0x80, 0xFF};
  // The target takes three bytes off the front before it reads the definitions. In 0x80 the low
  // seven bits give script 0 and the top bit selects string mask 0xF; 0xFF splits into 0xF for
  // integers and 0xF for floats.
  input.insert(input.end(), defs->begin(), defs->end());
  Write("fuzz_variable_defs", game.name + "_qvv.qbn", input);
  // Only the leading bytes change, the definitions behind them stay. Script 1 with the top bit
  // clear gives string mask 0x5, and 0x21 gives integer mask 1 and float mask 2.
  input[1] = 1;
  input[2] = 0x21;
  Write("fuzz_variable_defs", game.name + "_script1_qvv.qbn", input);
}

void CompilerFilesSeeds(const Game& game) {
  std::vector<qv::CompilerFile> handed;
  for (const qv::CompiledFile& file : game.files) handed.push_back({file.name, file.bytes});
  const Bytes records = qv::WriteCompilerFiles(handed);
  // The link block comes first with a fixed size and starts as zeros, so fields not set below read
  // as 0.
  Bytes input(qv::kCompilerMappingBytes, 0);
  Put32(input, qv::kLinkStatus, 1);
  Put32(input, qv::kLinkFilesReady, 1);
  Put32(input, qv::kLinkResult, 1);
  Put32(input, qv::kLinkFileCount, static_cast<uint32_t>(handed.size()));
  // Count and byte total describe the records appended at the end, so both must be taken from the
  // same list.
  Put32(input, qv::kLinkFilesBytes, static_cast<uint32_t>(records.size()));
  Put32(input, qv::kLinkVersion, qv::kDataVersion);
  const char folder[] = "C:\\games\\demo";
  // sizeof counts the closing NUL, so 14 bytes are copied for the 13 characters of the path.
  std::memcpy(input.data() + qv::kLinkFolder, folder, sizeof folder);
  input.insert(input.end(), records.begin(), records.end());
  Write("fuzz_compiler_files", game.name + ".bin", input);
}

void ExpressionSeeds(const Game& game) {
  // Counts seeds over all scripts of the game, which also keeps their names distinct. The limit is
  // tested before each pair is written, so 24 seeds come from at most 12 expressions.
  int written = 0;
  for (const qv::CompiledFile& file : game.files) {
    if (file.name.rfind("qvbin\\qvt0", 0) != 0) continue;
    qv::DecodedScript script;
    // Needs the script key, which main builds before any seeds are made.
    if (qv::DecodeScriptFile(file.bytes, qv::gDataKeys.script_key, file.name, &script) != 0) {
      Fail("cannot decode " + file.name);
      continue;
    }
    for (const qv::ArgRecord& arg : script.args) {
      if (arg.expr_length == 0 || written >= 24) continue;
      // The evaluator the argument's type asks for, as number and as text.
      for (uint8_t mode : {uint8_t{7}, uint8_t{6}}) {
        // The low three bits hold the mode and the next three the evaluator type: mode 7 with type
        // 2 gives 7 | 2 << 3 = 23.
        Bytes input = {static_cast<uint8_t>(mode | (arg.evaluator_type & 7) << 3)};
        // The expressions of a script share one pool, so the argument's offset and length cut out
        // just its own bytes.
        input.insert(input.end(), script.expr_pool.begin() + arg.expr_offset,
                     script.expr_pool.begin() + arg.expr_offset + arg.expr_length);
        Write("fuzz_expr_eval", game.name + "_" + std::to_string(written++) + ".bin", input);
      }
    }
  }
}

void PackSeeds(const Game& demo, const Game& other, const Bytes& picture_pack) {
  const Bytes data = PackOfGame(demo, 1);
  const Bytes more = PackOfGame(other, 0);
  // An update pack replacing one file of the first pack, stored as is.
  qv::PackInput update;
  update.name = qv::kScriptListFile;
  update.data = *FileOf(demo, qv::kScriptListFile);
  update.compression = 0;
  update.repair_trailer = false;
  const Bytes update1 = PackOf({update});
  const std::string plain_program = "\x04\x00\x00\x00 a program without appended data";
  Write("fuzz_pack_sources", "folder.bin",
        qv::fuzz::JoinFiles({plain_program, Text(data), Text(more), Text(update1)}));
  // Here the picture pack sits inside the first piece, behind a program of 64 bytes, while the
  // demo's pack is a piece of its own.
  Write("fuzz_pack_sources", "appended.bin",
        qv::fuzz::JoinFiles({ProgramWithAppendedData(64, {}, picture_pack), Text(data)}));
  Write("fuzz_load_cg", "pictures.qpf", picture_pack);
}

Bytes PicturePack() {
  // Reads from the source tree's corpus, not from gOut. These decoder seeds are not made by this
  // program and must already be there.
  const std::filesystem::path corpus = std::filesystem::path(QV_SOURCE_DIR) / "fuzz" / "corpus";
  struct Picture {
    const char* name;
    const char* seed;
    uint8_t type;
  };
  // The type byte, not the name, chooses the decoder: QCG pictures go by the name of another kind.
  const Picture pictures[] = {
      {"bg\\sky.png", "fuzz_png_decoder/seed_rgba.png", qv::kTypePng},
      {"bg\\sea.bmp", "fuzz_bmp_decoder/seed_24bit.bmp", qv::kTypeBmp},
      {"cg\\photo.jpg", "fuzz_jpeg_decoder/seed_colour.jpg", qv::kTypeJpg},
      {"cg\\ball.png", "fuzz_qcg_decoder/seed_zlib.qcg", qv::kTypeQcg},
      {"cg\\anim.gif", "fuzz_gif_decoder/seed_sample_2_animation_green.gif", qv::kTypeGif},
  };
  std::vector<qv::PackInput> inputs;
  for (const Picture& picture : pictures) {
    qv::PackInput input;
    input.name = picture.name;
    input.data = ReadFile(corpus / picture.seed);
    input.type = picture.type;
    inputs.push_back(input);
  }
  return PackOf(inputs);
}

// Frame sequences made from the JPEG seeds: colour, grey and CMYK frames, with and without their
// greyscale alpha pictures.
void FrameSequenceSeeds() {
  const std::filesystem::path jpegs =
      std::filesystem::path(QV_SOURCE_DIR) / "fuzz" / "corpus" / "fuzz_jpeg_decoder";
  const Bytes colour = ReadFile(jpegs / "seed_colour.jpg");
  const Bytes grey = ReadFile(jpegs / "seed_grey.jpg");
  const Bytes cmyk = ReadFile(jpegs / "seed_cmyk.jpg");
  // Progressive frames whose scans cost far more than their bytes (fuzz/progressive_seeds.py).
  const Bytes refinements = ReadFile(jpegs / "progressive_refinement_only.jpg");
  const Bytes repeated = ReadFile(jpegs / "progressive_small_repeated.jpg");
  struct Sequence {
    const char* name;
    // Each frame pairs a picture with its alpha picture; empty bytes mean the frame has none.
    std::vector<qv::FrameInput> frames;
    uint32_t alpha_flag;
  };
  const Sequence sequences[] = {
      {"plain.qfs", {{colour, {}}, {grey, {}}, {cmyk, {}}}, 0},
      {"alpha.qfs", {{colour, grey}, {cmyk, grey}, {grey, colour}}, 1},
      {"progressive.qfs", {{colour, repeated}, {refinements, {}}, {repeated, {}}, {grey, {}}}, 1},
  };
  for (const Sequence& sequence : sequences) {
    Bytes file;
    std::string error;
    if (!qv::BuildFrameSequence(sequence.frames, sequence.alpha_flag, {24, 640, 480}, &file,
                                &error))
      Fail("frame sequence: " + error);
    Write("fuzz_frame_sequence", sequence.name, file);
  }
}

void AppendedSeeds(const Bytes& picture_pack) {
  const Bytes preview = qv::test::Bmp(6, 4);
  const Bytes pack_start(picture_pack.begin(), picture_pack.begin() + 64);
  // Both programs are 32 bytes long, so the header lies at offset 32. The second has no preview,
  // which leaves its preview size at 0.
  Write("fuzz_appended_data", "screen_saver.bin", ProgramWithAppendedData(32, preview, pack_start));
  Write("fuzz_appended_data", "game.bin", ProgramWithAppendedData(32, {}, pack_start));
  // The tool's own output over the tests' minimal program, for the resource walk.
  for (bool pe32_plus : {false, true}) {
    const Bytes program = qv::test::PeFixture(pe32_plus).image;
    const std::string kind = pe32_plus ? "pe32plus" : "pe32";
    // The bare program is a seed as well, so each kind gives one input from before the tool ran
    // and one from after.
    Write("fuzz_pe_resource", kind + ".exe", program);
    Bytes game;
    std::string error;
    if (qv::BuildAppendedExe(program, pack_start, &preview, false, &game, &error) != 0)
      Fail("append: " + error);
    Write("fuzz_pe_resource", kind + "_screen_saver.scr", game);
  }
}

// Save files as the save command writes them, holding a variable and a picture: the merge target
// takes each whole, the save-data target with the DNO to find and the variable byte first.
void SaveSeeds() {
  qv::LoadQvSnp();
  // The argument is the highest variable number, so the table must reach 1000 before that variable
  // can be looked up below.
  qv::AllocVariableTable(1000);
  const uint32_t sizes[1] = {3};
  qv::VarAllocate(qv::FindVariable(1000), qv::kVarTypeInt, 1, sizes);
  // Four bytes for each pixel of a picture 4 wide and 3 high, 48 in all. The fill gives 7, 60, 113
  // and so on modulo 256, with no value repeated, so misplaced bytes would show.
  Bytes pixels(4 * 3 * 4);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 53 + 7);
  Bytes file;
  // The variable goes in under DNO 1 and the picture under DNO 2. Both must be stored before the
  // file is built from them, and the first failure stops the chain.
  if (qv::DnoStoreVariable(1, 1000, true, 0) != 0 || qv::DnoStoreImage(2, 4, 3, pixels.data()) != 0 ||
      qv::BuildSaveFile(nullptr, &file) != 0)
    Fail("save file");
  qv::ResetSaveData();
  Write("fuzz_save_merge", "variable_and_picture.sd", file);
  // The leading 2 is the DNO the picture was stored under, so the search in this seed has a
  // picture to find.
  Bytes with_picture = {2, 1};
  with_picture.insert(with_picture.end(), file.begin(), file.end());
  Write("fuzz_save_data", "picture", with_picture);
}

void SettingsSeeds() {
  Bytes engine(qv::kSettingsWords * 4, 0);
  const uint32_t words[] = {1, 0, 1, 1, 0, 0, 1, 2, 1, 1, 1, 0, 0, 1, 1};
  // Sets the first 15 words, word i at byte 4 * i; the rest stay zero.
  for (size_t i = 0; i < std::size(words); ++i) Put32(engine, 4 * i, words[i]);
  Bytes save(qv::kSettingsWords * 4, 0);
  for (uint32_t location = 0; location < 4; ++location) {
    // Word 21 lies at byte 84. It is the only one that changes between rounds, so the four seeds
    // differ in nothing else.
    Put32(save, 4 * 21, location);
    Write("fuzz_settings_files", "location" + std::to_string(location) + ".dat",
          qv::fuzz::JoinFiles({Text(engine), Text(save)}));
  }
}

// The words of a command line, each ended by NUL as the target reads them.
std::string Words(std::initializer_list<const char*> words) {
  std::string line;
  for (const char* word : words) line += std::string(word) + '\0';
  // Drops the last NUL, so the final word ends with the input: "a" and "b" become the three bytes
  // a, NUL, b. The list must hold at least one word.
  line.pop_back();
  return line;
}

void CommandLineSeeds() {
  // 4294967295 is the largest value 32 bits can hold and 4294967296 is one past it, so these lines
  // stand on both sides of that limit. The last line ends where a value is expected.
  const std::string lines[] = {
      Words({"C:\\Games\\Demo\\demo.scr", "/p", "1234"}),
      Words({"C:\\Games\\Demo\\demo.scr", "/S"}),
      Words({"C:\\Games\\Demo\\demo.scr", "-c:5678"}),
      Words({"C:\\Games\\Demo\\demo.scr", "/a", "99"}),
      Words({"C:\\ゲーム\\デモ\\demo.exe", "/qvcfg"}),
      Words({"demo.exe", "/info", "a", "b", "c", "d", "e", "f", "g", "h"}),
      // The headless engine's options, accepted and refused.
      Words({"qvheadless", "--frames", "30", "--png", "5=frame.png", "--log", "run.log",
             "--start-ms", "1000", "--seed", "4294967295", "game", "--frames", "x"}),
      Words({"qvheadless", "--png", "0=a.png", "game"}),
      Words({"qvheadless", "--start-ms", "4294967296", "game"}),
      Words({"qvheadless", "--seed"}),
  };
  // The index is the file name, so a line put in the middle renames the seeds after it; add new
  // ones at the end.
  for (size_t i = 0; i < std::size(lines); ++i)
    Write("fuzz_command_line", std::to_string(i) + ".bin", lines[i]);
}

// Two literals are split after their first byte because the next letter, c or a, is a hex digit
// and would be drawn into the escape. The bytes 83 5C are one double-byte character whose second
// byte equals a backslash, which a path scan must not take for a character of its own.
void ObjectPathSeeds() {
  // The first byte says where the current path ends and the relative one begins.
  const std::string paths[] = {
      std::string("\x0dSYSTEM/tasks/..", 16) + "ball.1",
      std::string("\x05root/../sky/sea"),
      std::string("\x01/SYSTEM/SYSTEM_START"),
      std::string("\x08"
                  "cg/\x82\xa0/../\x83\x5c/x"),
      std::string("\x03"
                  "a/b/c/d/e/../../f"),
  };
  for (size_t i = 0; i < std::size(paths); ++i)
    Write("fuzz_object_path", std::to_string(i) + ".bin", paths[i]);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds <corpus folder>\n");
    return 2;
  }
  gOut = argv[1];
  // Must come before the expression seeds, whose decoding uses this key.
  qv::BuildPackNameTableAndScriptKey(&qv::gDataKeys);
  const std::string source = QV_SOURCE_DIR;
  const Game demo = CompileGame("demo", source + "/demo/script");
  const Game control_flow = CompileGame("control_flow", source + "/tests/wine/games/control_flow");
  for (const Game* game : {&demo, &control_flow}) {
    ScriptWriterSeeds(*game);
    VariableDefsSeeds(*game);
    CompilerFilesSeeds(*game);
    ExpressionSeeds(*game);
  }
  // Built once and shared: the pack seeds use it whole, the appended-data seeds only its first 64
  // bytes.
  const Bytes pictures = PicturePack();
  PackSeeds(demo, control_flow, pictures);
  AppendedSeeds(pictures);
  FrameSequenceSeeds();
  SaveSeeds();
  SettingsSeeds();
  CommandLineSeeds();
  ObjectPathSeeds();
  // Seeds already written stay on disk after a failure. Status 2 is kept for a wrong command line.
  return gFailures == 0 ? 0 : 1;
}
