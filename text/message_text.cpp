#include "text/message_text.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/frame_pacing.h"
#include "foundation/key_counters.h"
#include "foundation/memory.h"
#include "foundation/sjis_text.h"
#include "graphics/compositor.h"
#include "graphics/image_payload.h"
#include "text/glyph_draw.h"

namespace qv {

MessageTextRecord* gMessageText = nullptr;
MessageTextState gMessageTextState;

namespace {

// Characters that may hang into the last cell of a line rather than start the next one: small
// kana, the full stop and comma, closing brackets.
constexpr const char* kHangingChars[] = {"ぁ", "ぃ", "ぅ", "ぇ", "ぉ", "ゃ", "ゅ", "ょ",
                                         "っ", "ァ", "ィ", "ゥ", "ェ", "ォ", "ャ", "ュ",
                                         "ョ", "ッ", "。", "、", "」", "』", "）"};
// Opening brackets never end a line: near its end they move to the next one.
constexpr const char* kOpeningBrackets[] = {"「", "『", "（"};
// "！" followed by "？" stays together near the end of a line.
constexpr const char* kExclamation = "！";
constexpr const char* kQuestion = "？";

bool SameChar(const char* at, const char* sjis) { return at[0] == sjis[0] && at[1] == sjis[1]; }

template <size_t N>
bool InList(const char* at, const char* const (&list)[N]) {
  for (const char* entry : list)
    if (SameChar(at, entry)) return true;
  return false;
}

uint32_t NowMs() { return SystemFrameClock().now_ms(); }

// Pen arithmetic is done in 64 bits and stored back wrapped, so pens that grow over many blocks
// without a new page never overflow.
int32_t Wrapped(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

// The bytes of the character an op at the text position draws: 2 for a '2' op with both bytes
// in the text, 1 for a '1' op or a lead byte that ends the text, 0 at the end of the text.
int32_t CharBytesAt(const MessageTextRecord& r, uint8_t op) {
  const int32_t left = r.text_length - r.text_position;
  if (left <= 0 || r.text_position < 0) return 0;
  return op == kOpTwoByte && left >= 2 ? 2 : 1;
}

// Draws the character of `bytes` bytes at the text position with op p's style at the pen; the
// pen moves by its width and the text position past it.
void DrawCharAtPen(MessageTextRecord* r, int32_t p, int32_t bytes, ObjectNode* layer) {
  if (bytes <= 0) return;
  char character[3] = {r->text[r->text_position], bytes == 2 ? r->text[r->text_position + 1] : '\0',
                       '\0'};
  const GlyphDrawer draw = gMessageTextState.draw_glyph ? gMessageTextState.draw_glyph : DrawGlyph;
  const GlyphStyle style{.colour = r->op_colour[p],
                         .second_colour = r->op_second_colour[p],
                         .gradient_mode = r->op_gradient_mode[p],
                         .rotation = r->op_rotation[p],
                         .size = static_cast<uint32_t>(r->op_size[p]),
                         .line_height = static_cast<uint32_t>(r->op_line_height[p]),
                         .bold = r->op_bold[p],
                         .antialias = r->antialias,
                         .blend = r->blend};
  const int32_t width = draw(character, style, 0, r->pen_x, r->pen_y, layer);
  r->pen_x = Wrapped(int64_t{r->pen_x} + width);
  r->text_position += bytes;
}

bool AnyKey(int first, int last, bool held) {
  for (int k = first; k <= last; ++k) {
    const int32_t counter = KeyCounter(gMessageTextState.key_codes[k]);
    if (held ? counter > 0 : counter == 1) return true;
  }
  return false;
}
bool AdvancePressed() { return AnyKey(0, kAdvanceKeys - 1, false); }
bool SkipHeld() { return AnyKey(kAdvanceKeys, kMessageKeyCount - 1, true); }

// A pending 'C' is passed: the display goes on behind it with a fresh timer.
void PassWaitOp(MessageTextRecord* r) {
  r->waiting_for_key = 0;
  r->restart_timer = 1;
  ++r->op_position;
}

void ClearLayerPixels(ObjectNode* layer) {
  ImagePayload* image = PayloadOf(layer);
  if (!image || !image->pixels || image->width <= 0 || image->height <= 0) return;
  std::memset(image->pixels, 0,
              static_cast<size_t>(image->width) * static_cast<size_t>(image->height) * 4);
}

bool AppendOp(uint8_t code, int32_t limit) {
  MessageTextRecord* r = gMessageText;
  if (!r || r->op_count < 0 || r->op_count >= limit) return false;
  const int32_t k = r->op_count++;
  r->ops[k] = code;
  return true;
}

}  // namespace

int CreateMessageTextRecord() {
  FreeMessageTextRecord();
  auto* r = AllocRecord<MessageTextRecord>();
  if (!r) return 1;
  r->new_line_at_end = 1;
  r->new_page_at_end = 1;
  r->wait_at_end = 1;
  r->display_on = 1;
  r->size = 20;
  r->line_height = 20;
  r->colour = 0xFFFFFF;
  r->second_colour = 0xFFFFFFFFu;
  r->gradient_mode = 1;
  r->antialias = 1;
  r->block_done = 1;
  gMessageText = r;
  ResetMessageTextRecord();
  return 0;
}

void FreeMessageTextRecord() {
  FreeMemory(gMessageText);
  gMessageText = nullptr;
  gMessageTextState = MessageTextState();
}

void ForgetTextLayer() {
  if (gMessageText) gMessageText->text_layer = nullptr;
}

int ResetMessageTextRecord() {
  MessageTextRecord* r = gMessageText;
  if (!r || !r->block_done) return 0;
  r->block_done = 0;
  r->text_length = 0;
  r->op_count = 0;
  r->text_position = 0;
  r->op_position = 0;
  r->restart_timer = 1;
  std::memset(r->text, 0, sizeof r->text);
  std::memset(r->ops, 0, sizeof r->ops);
  std::memset(r->op_size, 0, sizeof r->op_size);
  std::memset(r->op_line_height, 0, sizeof r->op_line_height);
  std::memset(r->op_delay, 0, sizeof r->op_delay);
  std::memset(r->op_colour, 0, sizeof r->op_colour);
  std::memset(r->op_second_colour, 0, sizeof r->op_second_colour);
  std::memset(r->op_gradient_mode, 0, sizeof r->op_gradient_mode);
  std::memset(r->op_rotation, 0, sizeof r->op_rotation);
  std::memset(r->op_bold, 0, sizeof r->op_bold);
  return 0;
}

int ProcessMessageWait(uint8_t* message_wait) {
  MessageTextRecord* r = gMessageText;
  if (!*message_wait || !r) return 0;
  if (r->display_on == 1) {
    const bool skip_held = SkipHeld();
    if (skip_held) {
      if (r->waiting_for_key)
        PassWaitOp(r);
      else
        gMessageTextState.skip = 1;
    }
    StepMessage();
    if (r->op_count > 0 && (AdvancePressed() || skip_held)) {
      if (r->waiting_for_key)
        PassWaitOp(r);
      else if (r->op_position < r->op_count)
        gMessageTextState.skip = 1;
    }
    if (r->op_position < r->op_count) return 0;
    if (r->op_position >= 1) r->block_done = 1;
  } else {
    // Display off (or any value but 1): the block is not shown; it is dropped whole, so that text
    // does not pile up block after block.
    r->block_done = 1;
  }
  ResetMessageTextRecord();
  *message_wait = 0;
  return 0;
}

bool CheckMessageSpeed() {
  const MessageTextRecord& r = *gMessageText;
  if (gMessageTextState.skip || r.text_position == 0) return false;
  const int16_t delay = r.op_delay[r.op_position];
  const uint32_t elapsed = NowMs() - gMessageTextState.timer_base;
  if (int64_t{elapsed} < delay) return true;
  // From the base, not from now: when frames are slow, several characters come in one frame.
  gMessageTextState.timer_base += static_cast<uint32_t>(static_cast<int32_t>(delay));
  return false;
}

int LayoutMessageChar(ObjectNode* layer) {
  MessageTextRecord* r = gMessageText;
  const ImagePayload* image = PayloadOf(layer);
  const int64_t width = image->width, height = image->height;
  const int32_t p = r->op_position;
  const int64_t s = r->op_size[p];
  const int64_t line = r->op_line_height[p];
  const int64_t next_line = r->op_line_height[p + 1];

  // A page is full when the next line would not fit; the rest of the block is dropped.
  auto page_full = [&] {
    if (int64_t{r->pen_y} + next_line + 2 < height) return false;
    r->text_position = r->text_length;
    return true;
  };
  auto break_line = [&] {
    r->pen_x = 0;
    r->pen_y = Wrapped(int64_t{r->pen_y} + line);
    return page_full() ? -1 : 0;
  };

  if (page_full()) return -1;
  const int64_t x = r->pen_x;
  if (x + s + 2 >= width) return break_line();
  const bool two_bytes = CharBytesAt(*r, r->ops[p]) == 2;
  const char* at = r->text + r->text_position;
  if (x + 2 * s + 2 >= width) {
    if (!two_bytes || !InList(at, kHangingChars)) return break_line();
    DrawCharAtPen(r, p, 2, layer);
    return -1;
  }
  if (x + 4 * s + 2 >= width && two_bytes) {
    if (SameChar(at, kExclamation) && r->ops[p + 1] == kOpTwoByte &&
        r->text_length - r->text_position >= 4 && SameChar(at + 2, kQuestion)) {
      DrawCharAtPen(r, p, 2, layer);
      DrawCharAtPen(r, p, 2, layer);
      ++r->op_position;  // the "？" op is consumed with it
      return -1;
    }
    if (InList(at, kOpeningBrackets)) return break_line();
  }
  return 0;
}

void StepMessage() {
  MessageTextRecord* r = gMessageText;
  if (!r) return;
  ObjectNode* layer = r->text_layer;
  if (!layer || !PayloadOf(layer)) return;
  bool changed = false;
  for (;;) {
    if (r->op_position >= std::min(r->op_count, kMessageOpCapacity - 1) || r->op_position < 0) {
      gMessageTextState.skip = 0;
      break;
    }
    if (r->restart_timer) {
      r->restart_timer = 0;
      gMessageTextState.timer_base = NowMs();
    }
    const int32_t p = r->op_position;
    const uint8_t op = r->ops[p];
    if (op == kOpOneByte || op == kOpTwoByte) {
      if (CheckMessageSpeed()) break;
      const int32_t before = r->text_position;
      if (LayoutMessageChar(layer) == 0) DrawCharAtPen(r, p, CharBytesAt(*r, op), layer);
      changed = changed || r->text_position != before;
    } else if (op == kOpWaitKey) {
      r->waiting_for_key = 1;
      gMessageTextState.skip = 0;
      break;
    } else if (op == kOpNewPage || op == kOpNewPageAlt) {
      ClearLayerPixels(layer);
      r->pen_x = 0;
      r->pen_y = 0;
      changed = true;
    } else if (op == kOpNewLine || op == kOpNewLineAlt) {
      r->pen_x = 0;
      r->pen_y = Wrapped(int64_t{r->pen_y} + r->op_line_height[p]);
    } else if (op != kOpBlockEnd) {
      ReportErrorF(kErrBadMessageOp, true, {});
      break;
    }
    ++r->op_position;
  }
  if (changed) MarkLayerDirty(layer);
}

bool AppendCharacterOp(uint8_t code) {
  if (!AppendOp(code, kMessageOpLimit)) return false;
  MessageTextRecord* r = gMessageText;
  const int32_t k = r->op_count - 1;
  r->op_colour[k] = r->colour;
  r->op_second_colour[k] = r->second_colour;
  r->op_gradient_mode[k] = r->gradient_mode;
  r->op_rotation[k] = r->rotation;
  r->op_size[k] = static_cast<int16_t>(r->size);
  r->op_line_height[k] = static_cast<int16_t>(r->line_height);
  r->op_bold[k] = r->bold;
  // A one-byte character takes half the time of a two-byte one.
  const int32_t speed = static_cast<int32_t>(r->speed);
  r->op_delay[k] = static_cast<int16_t>(code == kOpTwoByte ? speed : speed / 2);
  return true;
}

bool AppendControlOp(uint8_t code, bool block_end) {
  if (!AppendOp(code, block_end ? kMessageOpCapacity - 1 : kMessageOpLimit)) return false;
  MessageTextRecord* r = gMessageText;
  const int32_t k = r->op_count - 1;
  r->op_size[k] = static_cast<int16_t>(r->size);
  r->op_line_height[k] = static_cast<int16_t>(r->line_height);
  return true;
}

bool AppendBlockEndBareOp(uint8_t code) { return AppendOp(code, kMessageOpCapacity - 1); }

void AppendMessageText(const char* bytes, size_t n, bool printable_only) {
  MessageTextRecord* r = gMessageText;
  for (size_t i = 0; i < n;) {
    const bool two = IsSjisLeadByte(static_cast<uint8_t>(bytes[i])) && i + 1 < n;
    if (two) {
      r->text[r->text_length++] = bytes[i];
      r->text[r->text_length++] = bytes[i + 1];
      i += 2;
    } else {
      char c = bytes[i++];
      // A value's control characters, DEL and single-byte katakana become spaces.
      if (printable_only && (static_cast<uint8_t>(c) < 0x20 || static_cast<uint8_t>(c) > 0x7E))
        c = ' ';
      r->text[r->text_length++] = c;
    }
    AppendCharacterOp(two ? kOpTwoByte : kOpOneByte);
  }
  r->text[r->text_length] = '\0';
  r->ops[r->op_count] = 0;
}

int64_t CountMessageChars(const char* bytes, size_t n) {
  int64_t count = 0;
  for (size_t i = 0; i < n; ++count)
    i += IsSjisLeadByte(static_cast<uint8_t>(bytes[i])) && i + 1 < n ? 2 : 1;
  return count;
}

int SetMessageBlockText(const char* text, size_t length) {
  MessageTextRecord* r = gMessageText;
  if (!r) return 0;
  std::string_view kept(text, std::min(length, static_cast<size_t>(kMessageTextBytes - 1)));
  CopySjisField(r->text, kMessageTextBytes, kept);
  r->text_length = static_cast<int32_t>(std::strlen(r->text));
  r->text_position = std::clamp(r->text_position, 0, r->text_length);
  return 0;
}

int SetMessageBlockOps(const char* codes, size_t length) {
  MessageTextRecord* r = gMessageText;
  if (!r) return 0;
  r->op_count = 0;
  for (size_t i = 0; i < length; ++i) {
    const uint8_t code = static_cast<uint8_t>(codes[i]);
    const bool added = code == kOpOneByte || code == kOpTwoByte ? AppendCharacterOp(code)
                                                                : AppendControlOp(code, false);
    if (!added) break;
  }
  r->ops[r->op_count] = 0;
  r->op_position = std::clamp(r->op_position, 0, r->op_count);
  return 0;
}

void CopyMessageBlockText(char* buffer, size_t capacity) {
  const MessageTextRecord* r = gMessageText;
  const size_t length =
      r ? static_cast<size_t>(std::clamp(r->text_length, 0, kMessageTextBytes)) : 0;
  CopySjisField(buffer, capacity, std::string_view(r ? r->text : "", length));
}

void CopyMessageBlockOps(char* buffer, size_t capacity) {
  const MessageTextRecord* r = gMessageText;
  const size_t count = r ? static_cast<size_t>(std::clamp(r->op_count, 0, kMessageOpCapacity)) : 0;
  // The codes end at the first 0, as a text does.
  const char* ops = r ? reinterpret_cast<const char*>(r->ops) : "";
  CopySjisField(buffer, capacity, std::string_view(ops, strnlen(ops, count)));
}

}  // namespace qv
