// The message text under scripts that nobody checked: a script of text commands made from the
// input (texts of kana, punctuation and bytes of every kind, styles, window switches, block ends,
// queries, waits) is written, loaded and run frame by frame, while the clock jumps, the advance and
// skip keys go down and up, and the block's text and ops are overwritten between frames as scripts
// can do through system variables 122 and 123. Whatever comes, the run ends with a numbered error
// or none: no overrun, no zero divisor, no endless loop.
//
// Input: the first two bytes give the text layer's width and height, then pairs of bytes make the
// script's lines; after the script's bytes, every frame takes four bytes: the clock's step, the
// keys, and one overwrite of the block.
#include <cstdint>
#include <string>
#include <vector>

#include "app/engine_reset.h"
#include "app/install_hooks.h"
#include "app/world.h"
#include "foundation/compiler_files.h"
#include "foundation/engine_state.h"
#include "foundation/key_counters.h"
#include "foundation/main_loop.h"
#include "foundation/object_tree.h"
#include "foundation/pack_index.h"
#include "foundation/platform.h"
#include "foundation/startup.h"
#include "foundation/system_objects.h"
#include "fuzz/fuzz_support.h"
#include "graphics/image_payload.h"
#include "script/engine_tables.h"
#include "script/scheduler.h"
#include "script/script_loader.h"
#include "text/fonts.h"
#include "text/message_text.h"
#include "tools/script_compiler/script_compiler.h"

namespace qv {
namespace {

constexpr int kMaxFrames = 40;
constexpr size_t kMaxLines = 400;

// Characters the texts are made of: the line-breaking rules' own, plain kana, ASCII, a lone lead
// byte (which the writer keeps as it is) and a control character.
constexpr const char* kPieces[] = {"あ", "。", "、", "」", "「",   "！", "？", "っ", "ゃ", "（",
                                   "）", "a",  "Z",  " ",  "\x81", "\t", "ｱ",  "漢", "0",  "ー"};
constexpr const char* kStyles[] = {"size",     "line_height", "colour", "colour2",  "gradient",
                                   "rotation", "blend",       "bold",   "antialias"};
constexpr const char* kOps[] = {"=", "+=", "-=", "*=", "/="};
constexpr const char* kWindowSwitches[] = {
    "display",     "speed",        "new_line",  "new_page",    "new_line2",
    "new_page2",   "wait_key",     "end_block", "line_at_end", "page_at_end",
    "wait_at_end", "advance_key1", "skip_key1"};
constexpr const char* kQueries[] = {"text_query(pen_x = 1, out = n)",
                                    "text_query(display = 1, out = n)",
                                    "text_info(width = 1, text = \"あ\", out = n)",
                                    "text_info(face = 1, out = t)",
                                    "text_info(colour2 = 1, out = f)",
                                    "window_info(window = 1, title = 1, out = t)",
                                    "window_info(window = 0, client_width = 1, out = n)",
                                    "t = sys[122]",
                                    "t = sys[123]"};

// A value of the byte's choosing, small and near the bounds the commands hold.
int64_t Value(uint8_t b) {
  static constexpr int64_t kValues[] = {0,   1,   2,   3,  7,   8,        9,        20,    40,
                                        255, 256, 300, -1, -20, 0xFFFFFF, 0x800000, 40000, 1024};
  return kValues[b % (sizeof kValues / sizeof kValues[0])] + (b >= 0xF0 ? b : 0);
}

std::string Line(uint8_t kind, uint8_t b, const uint8_t*& data, const uint8_t* end) {
  switch (kind % 9) {
    case 0:
    case 1: {  // a text of up to b % 64 pieces, each chosen by a byte of the input
      std::string text;
      for (int n = b % 64; n > 0 && data < end; --n) text += kPieces[*data++ % 20];
      return "say \"" + text + "\"";
    }
    case 2:
      return "value_text(value = " + std::to_string(Value(b)) + (b & 1 ? ".5)" : ")");
    case 3:
      return "value_text(value = t)";
    case 4:
      return std::string("text_attr(") + (b & 0x80 ? "slot = 3, " : "") + kStyles[b % 9] + " " +
             kOps[(b >> 4) % 5] + " " + std::to_string(Value(b)) + ")";
    case 5:
      return std::string("text_window(") + kWindowSwitches[b % 13] + " = " +
             std::to_string(b & 0x40 ? 1 : Value(b)) + ")";
    case 6:
      return "text_end";
    case 7:
      return kQueries[b % 9];
    default:
      return "wait(frames = 1)";
  }
}

// The script: the text layer chosen, then one line per pair of bytes, then a wait for good.
std::string Script(const uint8_t*& data, const uint8_t* end) {
  std::string script =
      "int n = 0\nfloat f = 0\nstring t = \"\"\nlabel SYSTEM_START\n"
      "text_window(layer = \"msg\")\n";
  for (size_t lines = 0; lines < kMaxLines && end - data >= 2 && data[0] != 0xFF; ++lines) {
    const uint8_t kind = *data++;
    const uint8_t b = *data++;
    script += Line(kind, b, data, end) + "\n";
  }
  if (data < end) ++data;  // the 0xFF that ends the script
  return script + "label HALT\nwait(frames = 1)\njump HALT\n";
}

void MakeLayer(uint8_t width_byte, uint8_t height_byte) {
  std::string path;
  ResolveObjectPath(&path, "msg", gObjects.layers.current_folder, false);
  ObjectNode* node = CreateObjectNode(&gObjects.layers.root, path, false, 1);
  if (!node || CreateImagePayload(node) != 0) return;
  ImagePayload* image = PayloadOf(node);
  image->width = 1 + width_byte * 3;
  image->height = 1 + height_byte;
  image->pixels = AllocCgBuffer(nullptr, image->width, image->height, nullptr);
}

// What scripts may do to the block between frames: one byte of its text or ops replaced.
void Overwrite(uint8_t where, uint8_t what) {
  MessageTextRecord* r = gMessageText;
  if (!r || where == 0) return;
  if (where & 1) {
    if (r->op_count > 0) r->ops[where % r->op_count] = what;
  } else if (r->text_length > 0) {
    r->text[where % r->text_length] = static_cast<char>(what);
  }
}

}  // namespace
}  // namespace qv

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qv;
  fuzz::QuietReports();
  if (size < 2) return 0;
  const uint8_t* end = data + size;
  const uint8_t width = *data++;
  const uint8_t height = *data++;
  ScriptSources sources;
  sources.scripts = {{"main.txt", Script(data, end)}};
  std::vector<CompiledFile> files;
  std::string error;
  if (CompileScripts(sources, &files, &error) != 0) return 0;

  static const bool hooks = (InstallHooks(), true);
  (void)hooks;
  ResetEngineState();
  BuildPackNameTableAndScriptKey(&gDataKeys);
  InitEngineTables();
  InitFontCatalogue();
  gHeadlessPlatform.time_fixed = true;
  gHeadlessPlatform.time_ms = 1000;
  for (CompiledFile& file : files) gCompilerFileTable.push_back({file.name, std::move(file.bytes)});
  if (CreateSystemObjects(64, 32) == 0 && CreateMessageTextRecord() == 0) {
    MakeLayer(width, height);
    if (LoadScriptData() == 0) {
      for (int frame = 0; frame < kMaxFrames && !StopRequested(); ++frame) {
        uint8_t step = 0, keys = 0, where = 0, what = 0;
        if (end - data >= 4) {
          step = data[0], keys = data[1], where = data[2], what = data[3];
          data += 4;
        }
        gHeadlessPlatform.time_ms += step * 3u;
        gKeyCounters.counter[1] = keys & 3;          // advance: up, pressed, held
        gKeyCounters.counter[17] = (keys >> 2) & 1;  // skip
        Overwrite(where, what);
        ++gLoop.scheduler_pass_count;
        RunTaskTree(&gObjects.tasks.root);
      }
    }
  }
  ResetEngineState();
  return 0;
}
