// Message text: a block of Shift-JIS text typed out character by character into a text layer, at
// a per-character speed, with Japanese line-breaking, while the script task that showed it waits.
//
// The text commands append characters and control codes to the one MessageTextRecord as a list of
// ops, each with a copy of the text style of that moment; the block end makes the task wait. Every
// frame, before the scheduler decides whether a waiting task runs, ProcessMessageWait reads the
// advance and skip keys, lets StepMessage carry out as many ops as their delays allow and releases
// the task when the block is done. Between blocks only the pen and the style remain.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

struct GlyphStyle;
struct ObjectNode;

// The text holds this many bytes; appends stop 2 bytes short of it.
inline constexpr int32_t kMessageTextBytes = 8192;
inline constexpr int32_t kMessageTextLimit = 8190;
// Ops the commands may append. The block end's four ops ('C', 'R', 'P', 'E') always find room
// behind them, and one more entry stays 0: the op array's terminator, which is also the next op's
// line height that the layout reads behind the last op.
inline constexpr int32_t kMessageOpLimit = 8192;
inline constexpr int32_t kBlockEndOps = 4;
inline constexpr int32_t kMessageOpCapacity = kMessageOpLimit + kBlockEndOps + 1;

// Op codes.
inline constexpr uint8_t kOpOneByte = '1';
inline constexpr uint8_t kOpTwoByte = '2';
inline constexpr uint8_t kOpWaitKey = 'C';
inline constexpr uint8_t kOpNewLine = 'R';
inline constexpr uint8_t kOpNewLineAlt = 'r';
inline constexpr uint8_t kOpNewPage = 'P';
inline constexpr uint8_t kOpNewPageAlt = 'p';
inline constexpr uint8_t kOpBlockEnd = 'E';

struct MessageTextRecord {
  ObjectNode* text_layer;  // nothing is shown while null
  uint32_t speed;          // milliseconds per two-byte character
  uint32_t new_line_at_end;
  uint32_t new_page_at_end;
  uint32_t wait_at_end;
  int32_t pen_x, pen_y;
  uint8_t display_on;  // 1 shows text; any other value discards the block
  // The current style.
  uint32_t size, line_height;
  uint32_t colour, second_colour;  // 0xRRGGBB; a second colour of -1: no gradient
  uint8_t gradient_mode, rotation, bold;
  uint8_t blend;  // 0 glyph boxes overwrite the layer, 1 glyphs are blended over it
  uint8_t antialias;
  uint8_t waiting_for_key;  // a 'C' op is pending
  uint8_t block_done;       // the block is to be cleared
  uint8_t restart_timer;    // the character timer restarts at the next step
  char text[kMessageTextBytes];
  // Per op: its code, its style and its delay in milliseconds.
  uint8_t ops[kMessageOpCapacity];
  int16_t op_size[kMessageOpCapacity];
  int16_t op_line_height[kMessageOpCapacity];
  int16_t op_delay[kMessageOpCapacity];
  uint32_t op_colour[kMessageOpCapacity];
  uint32_t op_second_colour[kMessageOpCapacity];
  uint8_t op_gradient_mode[kMessageOpCapacity];
  uint8_t op_rotation[kMessageOpCapacity];
  uint8_t op_bold[kMessageOpCapacity];
  int32_t text_length, op_count, text_position, op_position;
};

// The record (null before CreateMessageTextRecord and after a reset of the engine).
extern MessageTextRecord* gMessageText;

// Eight key codes into the key counters: 0..3 advance when pressed, 4..7 skip while held.
inline constexpr int kMessageKeyCount = 8;
inline constexpr int kAdvanceKeys = 4;
// The code of a key that is not used; a key code of 0 given to the text window command stores it.
inline constexpr uint32_t kUnusedKeyCode = 1023;

// Draws one character and gives its advance width, as DrawGlyph does (tests put a recorder here).
using GlyphDrawer = int32_t (*)(const char* character, const GlyphStyle& style, uint32_t edge,
                                int32_t x, int32_t y, ObjectNode* layer);

struct MessageTextState {
  uint32_t key_codes[kMessageKeyCount] = {
      1, 13, kUnusedKeyCode, kUnusedKeyCode, 17, kUnusedKeyCode, kUnusedKeyCode, kUnusedKeyCode};
  uint32_t skip = 0;        // the rest of the block is shown at once
  uint32_t timer_base = 0;  // ms of the system clock the next character's delay counts from
  GlyphDrawer draw_glyph = nullptr;  // null: DrawGlyph
};

extern MessageTextState gMessageTextState;

// Allocates the zeroed record with its defaults and clears it for the first block. 0, or 1 when
// the allocation failed (start-up then fails).
int CreateMessageTextRecord();
// Frees the record and restores the keys and the timer (tests, and a reset of the engine).
void FreeMessageTextRecord();
// The text layer's picture has gone with a released node: nothing is shown until a layer is set
// again. Installed as the layer tree's text-layer release.
void ForgetTextLayer();
// When the block is done: clears it (text, ops and positions) and restarts the timer; the pen and
// the style stay. Returns 0.
int ResetMessageTextRecord();

// Run for a task before the scheduler decides whether it may run. Nothing unless *message_wait is
// set; clears it when the block has been shown or discarded. Returns 0.
int ProcessMessageWait(uint8_t* message_wait);
// Assignments to the block's text and op codes (system variables 122 and 123) overwrite them.
// The text is cut to its buffer on a character boundary; written ops take the current style and
// stop at the commands' op limit; the positions are kept within what is left. Returns 0 (without
// a record there is nothing to overwrite).
int SetMessageBlockText(const char* text, size_t length);
int SetMessageBlockOps(const char* codes, size_t length);
// Carries out as many ops as their delays allow this frame.
void StepMessage();
// True while the character at the op position must wait for its delay.
bool CheckMessageSpeed();
// Places the character at the op position, breaking the line before it or keeping it on this line
// by the line-breaking rules. 0: draw it at the pen; -1: it needs no further drawing (drawn here
// already, or dropped since the page is full).
int LayoutMessageChar(ObjectNode* layer);

// Appending ops. Each returns false, appending nothing, when the op does not fit: the commands'
// ops stop at kMessageOpLimit, the block end's at the capacity (less the terminator).
// A character op ('1' or '2') with the whole current style and its delay.
bool AppendCharacterOp(uint8_t code);
// A control op carrying only the size and the line height.
bool AppendControlOp(uint8_t code, bool block_end);
// An op carrying nothing (the block end's 'C', 'P' and 'E').
bool AppendBlockEndBareOp(uint8_t code);
// Room for this many more ops appended by a command.
inline bool HasOpRoom(const MessageTextRecord& record, int64_t ops) {
  return record.op_count + ops <= kMessageOpLimit;
}

// The character ops the bytes make: a lead byte that ends the bytes is a character of its own.
int64_t CountMessageChars(const char* bytes, size_t n);
// Appends the bytes to the text with a character op each, then the text's NUL and the ops' 0.
// printable_only: control characters, DEL and single-byte katakana become spaces (a value's
// text). The caller has checked the room (kMessageTextLimit, HasOpRoom).
void AppendMessageText(const char* bytes, size_t n, bool printable_only);

// The block's text, cut to capacity - 1 bytes at a character boundary (the text variable's getter).
void CopyMessageBlockText(char* buffer, size_t capacity);
// The block's op codes as a text, cut the same way.
void CopyMessageBlockOps(char* buffer, size_t capacity);

}  // namespace qv
