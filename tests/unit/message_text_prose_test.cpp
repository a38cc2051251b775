// Real Japanese prose through the message text: the Japanese manual pages of the system (when they
// are installed), turned to Shift-JIS and laid out in blocks at several widths and sizes. Each
// block must be typed in step with its ops, every glyph must lie inside the layer, the characters
// drawn must be the block's own in order, and every line break is checked against the breaking
// rules as stated here, apart from the display's code. Natively only: it reads the pages with zlib
// and converts them with iconv.
#if !defined(_WIN32)
#include <dirent.h>
#include <iconv.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/engine_reset.h"
#include "foundation/sjis_text.h"
#include "graphics/image_payload.h"
#include "text/glyph_draw.h"
#include "text/message_text.h"

namespace qv {
namespace {

constexpr const char* kManFolder = "/usr/share/man/ja/man1";
constexpr size_t kProseBytes = 40000;

struct Glyph {
  std::string character;
  int32_t x, y, size;
};
std::vector<Glyph> gGlyphs;

int32_t RecordGlyph(const char* character, const GlyphStyle& style, uint32_t, int32_t x, int32_t y,
                    ObjectNode*) {
  gGlyphs.push_back({character, x, y, static_cast<int32_t>(style.size)});
  return static_cast<int32_t>(std::strlen(character) == 2 ? style.size : style.size / 2);
}

std::string Gunzip(const std::string& path) {
  std::string text;
  gzFile file = gzopen(path.c_str(), "rb");
  if (!file) return text;
  char buffer[8192];
  int n;
  while ((n = gzread(file, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  gzclose(file);
  return text;
}

// A line of running text: roff requests and lines with escapes left are passed over.
std::string ProseLine(std::string line) {
  if (line.empty() || line[0] == '.' || line[0] == '\'') return "";
  for (const char* font : {"\\fB", "\\fI", "\\fR", "\\fP"})
    for (size_t at; (at = line.find(font)) != std::string::npos;) line.erase(at, 3);
  for (size_t at; (at = line.find("\\-")) != std::string::npos;) line.replace(at, 2, "-");
  return line.find('\\') == std::string::npos ? line : "";
}

// Shift-JIS prose from the manual pages, line by line (lines with characters Shift-JIS lacks are
// left out).
std::string ShiftJisProse() {
  std::vector<std::string> names;
  if (DIR* dir = opendir(kManFolder)) {
    while (dirent* entry = readdir(dir))
      if (std::strstr(entry->d_name, ".gz")) names.push_back(entry->d_name);
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  iconv_t convert = iconv_open("CP932", "UTF-8");
  if (convert == reinterpret_cast<iconv_t>(-1)) return "";
  std::string prose;
  for (const std::string& name : names) {
    const std::string page = Gunzip(std::string(kManFolder) + "/" + name);
    size_t start = 0;
    while (start < page.size() && prose.size() < kProseBytes) {
      size_t end = page.find('\n', start);
      if (end == std::string::npos) end = page.size();
      std::string line = ProseLine(page.substr(start, end - start));
      start = end + 1;
      if (line.empty()) continue;
      std::string out(line.size() * 2 + 4, '\0');
      char* in_ptr = line.data();
      size_t in_left = line.size();
      char* out_ptr = out.data();
      size_t out_left = out.size();
      iconv(convert, nullptr, nullptr, nullptr, nullptr);
      if (iconv(convert, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<size_t>(-1))
        continue;
      out.resize(out.size() - out_left);
      prose += out;
    }
    if (prose.size() >= kProseBytes) break;
  }
  iconv_close(convert);
  return prose;
}

bool IsOneOf(const std::string& c, std::initializer_list<const char*> list) {
  for (const char* entry : list)
    if (c == entry) return true;
  return false;
}
bool Hangs(const std::string& c) {
  return IsOneOf(c, {"ぁ", "ぃ", "ぅ", "ぇ", "ぉ", "ゃ", "ゅ", "ょ", "っ", "ァ", "ィ", "ゥ",
                     "ェ", "ォ", "ャ", "ュ", "ョ", "ッ", "。", "、", "」", "』", "）"});
}
bool Opens(const std::string& c) { return IsOneOf(c, {"「", "『", "（"}); }

// The blocks of the prose: at most 8190 bytes each, never splitting a character.
std::vector<std::string> Blocks(const std::string& prose, size_t block_bytes) {
  std::vector<std::string> blocks;
  for (size_t at = 0; at < prose.size();) {
    size_t end = at;
    while (end < prose.size() && end - at + SjisCharLength(prose, end) <= block_bytes)
      end += SjisCharLength(prose, end);
    blocks.push_back(prose.substr(at, end - at));
    at = end;
  }
  return blocks;
}

TEST(MessageTextProse, ManualPagesLaidOutAtSeveralWidths) {
  const std::string prose = ShiftJisProse();
  if (prose.size() < 1000) GTEST_SKIP() << "no Japanese manual pages in " << kManFolder;
  ResetEngineState();
  ASSERT_EQ(CreateMessageTextRecord(), 0);
  gMessageTextState.draw_glyph = RecordGlyph;
  ObjectNode layer{};
  ImagePayload image{};
  layer.payload = &image;
  size_t blocks_seen = 0, glyphs_seen = 0, breaks_seen = 0;
  for (int32_t width : {97, 333, 640}) {
    for (int32_t size : {16, 24}) {
      image.width = width;
      image.height = 480;
      MessageTextRecord* r = gMessageText;
      r->text_layer = &layer;
      r->size = r->line_height = static_cast<uint32_t>(size);
      for (const std::string& block : Blocks(prose, kMessageTextLimit)) {
        SCOPED_TRACE(testing::Message() << "width " << width << ", size " << size);
        r->block_done = 1;
        ResetMessageTextRecord();
        r->pen_x = r->pen_y = 0;
        gGlyphs.clear();
        AppendMessageText(block.data(), block.size(), false);
        AppendBlockEndBareOp(kOpBlockEnd);
        uint8_t wait = 1;
        ProcessMessageWait(&wait);
        ++blocks_seen;
        EXPECT_EQ(wait, 0);
        // Ops and text went in step, to the end of both.
        EXPECT_EQ(r->op_count, 0);  // the block was done and cleared
        std::string drawn;
        for (const Glyph& g : gGlyphs) drawn += g.character;
        ASSERT_EQ(block.compare(0, drawn.size(), drawn), 0) << "the glyphs are the block's own";
        for (size_t i = 0; i < gGlyphs.size(); ++i) {
          const Glyph& g = gGlyphs[i];
          ASSERT_TRUE(g.x >= 0 && g.x + size <= width && g.y >= 0 && g.y + size <= 480)
              << "glyph " << i << " at " << g.x << "," << g.y;
          if (i == 0) continue;
          const Glyph& a = gGlyphs[i - 1];
          const int64_t end = a.x + (a.character.size() == 2 ? size : size / 2);
          const bool pair = a.character == "！" && g.character == "？";
          if (g.y == a.y) {
            ASSERT_EQ(g.x, end) << "glyph " << i << " follows on its line";
            ASSERT_LT(end + size + 2, width) << "glyph " << i;
            ASSERT_TRUE(end + 2 * size + 2 < width || Hangs(g.character) || pair)
                << "glyph " << i << " took the last cell";
            ASSERT_TRUE(!Opens(g.character) || end + 4 * size + 2 < width)
                << "glyph " << i << " opens near the end";
          } else {
            ++breaks_seen;
            ASSERT_EQ(g.y, a.y + size) << "glyph " << i;
            ASSERT_EQ(g.x, 0) << "glyph " << i;
            ASSERT_TRUE(end + 2 * size + 2 >= width ||
                        (Opens(g.character) && end + 4 * size + 2 >= width))
                << "glyph " << i << " broke a line that had room";
            ASSERT_TRUE(end + size + 2 >= width || !Hangs(g.character) || g.character.size() != 2)
                << "glyph " << i << " could have hung in the last cell";
          }
        }
        glyphs_seen += gGlyphs.size();
      }
    }
  }
  EXPECT_GT(breaks_seen, 100u);
  RecordProperty("blocks", static_cast<int>(blocks_seen));
  RecordProperty("glyphs", static_cast<int>(glyphs_seen));
  ResetEngineState();
}

}  // namespace
}  // namespace qv
#endif
