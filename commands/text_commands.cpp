// The text commands: the text style of the font slots, the text window, appending characters and
// control ops to the message block and ending it, and the queries of the style, the text window
// and the game windows.
#include "commands/text_commands.h"

#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

#include "foundation/display_state.h"
#include "foundation/engine_state.h"
#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/object_tree.h"
#include "foundation/sjis_text.h"
#include "foundation/system_objects.h"
#include "foundation/window.h"
#include "graphics/image_payload.h"
#include "script/bind_args.h"
#include "script/command_codes.h"
#include "script/command_table.h"
#include "script/expr_eval.h"
#include "script/scheduler.h"
#include "script/script_loader.h"
#include "script/system_vars.h"
#include "script/value_ops.h"
#include "script/variables.h"
#include "text/fonts.h"
#include "text/message_text.h"

namespace qv {

namespace {

// Longest value text the value append takes.
constexpr int64_t kValueTextMaxBytes = 1024;

// Given with the value 1: the switches of the text commands.
bool IsOn(uint32_t id) {
  const BoundArg* arg = ArgById(id);
  return arg && arg->value == 1;
}

// A value outside first..last is refused before it indexes anything. True when it lies inside.
bool InRange(uint8_t code, uint32_t id, int64_t value, int64_t first, int64_t last) {
  if (value >= first && value <= last) return true;
  ReportScriptErrorF(kErrArgOutOfRange, true,
                     {CommandName(code), ArgName(code, id), value, first, last});
  return false;
}

// Stores an integer into the output variable's element the binder recorded.
void StoreInt(const BoundArg* out, int64_t value) {
  if (out) VarSetIntElement(out->variable, out->element, value);
}

// --- The text style.

// The operator rule of the style values: the base is always the message text's own value (slot
// 0's style), read as a signed number; add holds at the bound, subtract at 0, multiply and divide
// at both; set stores the value as given.
int64_t StyleResult(uint32_t id, int64_t base, int64_t bound) {
  const BoundArg* arg = ArgById(id);
  return ApplyValueOpClamped(arg->assign_op, base, arg->value, 0, bound);
}

template <typename RecordField, typename SlotField>
void ApplyStyle(uint32_t id, int64_t bound, RecordField MessageTextRecord::*record_field,
                SlotField FontSlot::*slot_field, int slot) {
  if (!ArgById(id)) return;
  MessageTextRecord* r = gMessageText;
  using Signed = std::make_signed_t<RecordField>;
  const int64_t base = static_cast<Signed>(r->*record_field);
  const int64_t result = StyleResult(id, base, bound);
  FontSlotAt(slot).*slot_field = static_cast<SlotField>(result);
  if (slot == 0) r->*record_field = static_cast<RecordField>(result);
}

int8_t CmdTextAttr() {
  if (BindCommandArgs(kCmdCodeTextAttr) != 0 || !gMessageText) return -1;
  if (const BoundArg* slot = ArgById(kTextAttrSlot)) {
    if (!InRange(kCmdCodeTextAttr, kTextAttrSlot, slot->value, 0, kFontSlotCount - 1)) return -1;
    SetCurrentFontSlot(static_cast<int>(slot->value));
  }
  if (const BoundArg* number = ArgById(kTextAttrFontNumber)) {
    const int64_t n = number->value;
    const char* name = ArgName(kCmdCodeTextAttr, kTextAttrFontNumber);
    if (n < 1) {
      ReportScriptErrorF(kErrArgBelowMinimum, true, {CommandName(kCmdCodeTextAttr), name, n, 1});
      return -1;
    }
    if (n > GetFontCount()) {
      ReportScriptErrorF(kErrFontNumberTooHigh, true,
                         {CommandName(kCmdCodeTextAttr), name, n, GetFontCount()});
      return -1;
    }
    SelectFontByIndex(n - 1);
  }
  // A face that is not installed leaves the slot's face as it was.
  if (const BoundArg* face = ArgById(kTextAttrFaceName)) SelectFontByName(face->text.c_str());
  const int slot = CurrentFontSlotIndex();
  MessageTextRecord* r = gMessageText;
  if (const BoundArg* antialias = ArgById(kTextAttrAntialias)) {
    FontSlotAt(slot).antialias = static_cast<uint8_t>(antialias->value);
    if (slot == 0) r->antialias = static_cast<uint8_t>(antialias->value);
  }
  ApplyStyle(kTextAttrColour, 0xFFFFFF, &MessageTextRecord::colour, &FontSlot::colour, slot);
  ApplyStyle(kTextAttrSecondColour, 0xFFFFFF, &MessageTextRecord::second_colour,
             &FontSlot::second_colour, slot);
  ApplyStyle(kTextAttrGradientMode, 8, &MessageTextRecord::gradient_mode, &FontSlot::gradient_mode,
             slot);
  ApplyStyle(kTextAttrRotation, 8, &MessageTextRecord::rotation, &FontSlot::rotation, slot);
  ApplyStyle(kTextAttrBlend, 1, &MessageTextRecord::blend, &FontSlot::blend, slot);
  ApplyStyle(kTextAttrSize, 256, &MessageTextRecord::size, &FontSlot::size, slot);
  ApplyStyle(kTextAttrLineHeight, 256, &MessageTextRecord::line_height, &FontSlot::line_height,
             slot);
  ApplyStyle(kTextAttrBold, 1, &MessageTextRecord::bold, &FontSlot::bold, slot);
  SetCurrentFontSlot(0);
  return 0;
}

// The font number of the text info's font queries: id 0's, else the current slot's own. 0 after
// reporting a number outside 1..count.
int64_t TextInfoFontNumber() {
  const BoundArg* given = ArgById(kTextInfoFontNumber);
  const int64_t n = given ? given->value : GetCurrentFontIndex() + 1;
  const char* name = ArgName(kCmdCodeTextInfo, kTextInfoFontNumber);
  if (n < 1) {
    ReportScriptErrorF(kErrArgBelowMinimum, true, {CommandName(kCmdCodeTextInfo), name, n, 1});
    return 0;
  }
  if (n > GetFontCount()) {
    ReportScriptErrorF(kErrFontNumberTooHigh, true,
                       {CommandName(kCmdCodeTextInfo), name, n, GetFontCount()});
    return 0;
  }
  return n;
}

int8_t CmdTextInfo() {
  if (BindCommandArgs(kCmdCodeTextInfo) != 0 || !gMessageText) return -1;
  const MessageTextRecord& r = *gMessageText;
  const BoundArg* out = ArgById(kTextInfoOutput);
  // The style values, as signed numbers (a second colour of -1 reads -1).
  const int64_t style[] = {static_cast<int8_t>(r.antialias),
                           static_cast<int32_t>(r.colour),
                           static_cast<int32_t>(r.second_colour),
                           static_cast<int8_t>(r.gradient_mode),
                           static_cast<int8_t>(r.rotation),
                           static_cast<int8_t>(r.blend),
                           static_cast<int32_t>(r.size),
                           static_cast<int32_t>(r.line_height),
                           static_cast<int8_t>(r.bold)};
  for (uint32_t id = kTextInfoAntialias; id <= kTextInfoBold; ++id) {
    if (!ArgById(id)) continue;
    StoreInt(out, style[id - kTextInfoAntialias]);
    return 0;
  }
  if (IsOn(kTextInfoFontCount)) {
    StoreInt(out, GetFontCount());
    return 0;
  }
  if (ArgById(kTextInfoZero)) {
    StoreInt(out, 0);
    return 0;
  }
  const bool width = ArgById(kTextInfoCharWidth) != nullptr;
  if (width || ArgById(kTextInfoCharHeight)) {
    // Without a text there is nothing to measure: the size reads 0.
    int32_t w = 0, h = 0;
    if (const BoundArg* text = ArgById(kTextInfoText))
      MeasureText(text->text.c_str(), r.size, r.line_height, r.bold, r.antialias, &w, &h);
    StoreInt(out, width ? w : h);
    return 0;
  }
  const bool face = IsOn(kTextInfoFaceName);
  if (face || IsOn(kTextInfoScriptFlag)) {
    const int64_t n = TextInfoFontNumber();
    if (n == 0) return -1;
    if (!face) {
      StoreInt(out, GetFontScriptFlag(n - 1));
    } else if (const char* name = GetFontNameByIndex(n - 1)) {
      if (out) VarSetString(out->variable, out->element, name);
    } else {
      StoreInt(out, 0);
    }
    return 0;
  }
  StoreInt(out, 0);
  return 0;
}

// --- The text window and the block.

// Chooses the text layer. A path naming nothing leaves the text without a layer, so no pointer to
// the old one is kept. 0 or -1.
int SetTextLayer(const BoundArg& arg) {
  MessageTextRecord* r = gMessageText;
  std::string path;
  if (ResolveObjectPath(&path, arg.text, gObjects.layers.current_folder, false) < 0) return -1;
  if (ImagePayload* old = PayloadOf(r->text_layer)) old->message_text = 0;
  r->text_layer = nullptr;
  ObjectNode* node = FindObjectByPath(&gObjects.layers.root, path, FindMode::kObject);
  if (!node || !PayloadOf(node)) {
    if (!StopRequested())
      ReportScriptErrorF(kErrObjectNotFound, true,
                         {CommandName(kCmdCodeTextWindowSet), path.c_str()});
    return -1;
  }
  r->text_layer = node;
  PayloadOf(node)->message_text = 1;
  return 0;
}

// A control op of the text window command; a block with no room left for it is refused.
bool AppendWindowOp(uint8_t code) {
  if (AppendControlOp(code, false)) return true;
  ReportScriptError(kErrMessageTextFull, true);
  return false;
}

int8_t CmdTextWindowSet() {
  if (BindCommandArgs(kCmdCodeTextWindowSet) != 0 || !gMessageText) return -1;
  MessageTextRecord* r = gMessageText;
  if (const BoundArg* layer = ArgById(kTextWindowLayer))
    if (SetTextLayer(*layer) != 0) return -1;
  if (const BoundArg* display = ArgById(kTextWindowDisplayOn))
    r->display_on = static_cast<uint8_t>(display->value);
  for (int k = 0; k < kMessageKeyCount; ++k)
    if (const BoundArg* key = ArgById(kTextWindowFirstKey + k))
      gMessageTextState.key_codes[k] =
          key->value == 0 ? kUnusedKeyCode : static_cast<uint32_t>(key->value);
  if (const BoundArg* speed = ArgById(kTextWindowSpeed))
    r->speed = static_cast<uint32_t>(speed->value);
  if (IsOn(kTextWindowWaitKey)) {
    if (!AppendWindowOp(kOpWaitKey)) return -1;
    if (r->display_on) return -1;
  }
  constexpr std::pair<uint32_t, uint8_t> kControlOps[] = {{kTextWindowNewLine, kOpNewLine},
                                                          {kTextWindowNewPage, kOpNewPage},
                                                          {kTextWindowNewLineAlt, kOpNewLineAlt},
                                                          {kTextWindowNewPageAlt, kOpNewPageAlt}};
  for (const auto& [id, op] : kControlOps)
    if (IsOn(id) && !AppendWindowOp(op)) return -1;
  if (IsOn(kTextWindowEndBlock)) {
    r->block_done = 1;
    ResetMessageTextRecord();
  }
  if (const BoundArg* v = ArgById(kTextWindowNewLineAtEnd))
    r->new_line_at_end = static_cast<uint32_t>(v->value);
  if (const BoundArg* v = ArgById(kTextWindowNewPageAtEnd))
    r->new_page_at_end = static_cast<uint32_t>(v->value);
  if (const BoundArg* v = ArgById(kTextWindowWaitAtEnd))
    r->wait_at_end = static_cast<uint32_t>(v->value);
  return 0;
}

int8_t CmdTextWindowQuery() {
  if (BindCommandArgs(kCmdCodeTextWindowQuery) != 0 || !gMessageText) return -1;
  const MessageTextRecord& r = *gMessageText;
  const int64_t values[] = {static_cast<int8_t>(r.display_on),
                            r.pen_x,
                            r.pen_y,
                            static_cast<int8_t>(r.waiting_for_key),
                            static_cast<int32_t>(r.new_line_at_end),
                            static_cast<int32_t>(r.new_page_at_end),
                            static_cast<int32_t>(r.wait_at_end)};
  for (uint32_t id = kTextQueryDisplayOn; id <= kTextQueryWaitAtEnd; ++id) {
    if (!ArgById(id)) continue;
    StoreInt(ArgById(kTextQueryOutput), values[id - kTextQueryDisplayOn]);
    break;
  }
  return 0;
}

// Ends the block: the task waits until the message text has shown it (or at once drops it, with
// the display off). Its arguments are never bound.
int8_t CmdTextBlockEnd() {
  ScriptTask* task = CurrentTask.task;
  MessageTextRecord* r = gMessageText;
  if (!task || !r) return -1;
  // The task keeps the first two words of the instruction's first argument record, which the task
  // query reports.
  const DecodedScript& code = task->script->code;
  const uint32_t i = CurrentTask.instruction;
  if (i < code.instruction_count && code.arg_counts[i] > 0) {
    const ArgRecord& first = code.args[code.first_arg[i]];
    task->text_block_word1 = static_cast<uint32_t>(first.id) | uint32_t{first.unused} << 8 |
                             uint32_t{first.evaluator_type} << 16 | uint32_t{first.assign_op} << 24;
    task->text_block_word2 = first.expr_length;
  }
  if (r->display_on) {
    if (r->wait_at_end) AppendBlockEndBareOp(kOpWaitKey);
    if (r->new_line_at_end) AppendControlOp(kOpNewLine, true);
    if (r->new_page_at_end) AppendBlockEndBareOp(kOpNewPage);
  } else {
    r->block_done = 1;
  }
  AppendBlockEndBareOp(kOpBlockEnd);
  task->message_wait = 1;
  return -1;
}

// --- Appending text.

int8_t CmdAppendText() {
  if (BindCommandArgs(kCmdCodeAppendText) != 0 || !gMessageText) return -1;
  if (BoundArgs.count < 1) return 0;
  const BoundArg& arg = BoundArgs.at[1];
  // The literal is taken as it stands in the expression pool, never evaluated.
  const char* bytes = reinterpret_cast<const char*>(arg.raw);
  const size_t n = bytes ? arg.length : 0;
  const MessageTextRecord& r = *gMessageText;
  if (int64_t{r.text_length} + static_cast<int64_t>(n) > kMessageTextLimit ||
      !HasOpRoom(r, CountMessageChars(bytes, n))) {
    ReportScriptError(kErrMessageTextFull, true);
    return -1;
  }
  AppendMessageText(bytes, n, false);
  return 0;
}

// The text of the value: an integer in decimal, a double with six decimals (NaN always as "nan"),
// a string as it is.
size_t FormatValue(const BoundArg& arg, char* out, size_t capacity) {
  const size_t length = arg.length;
  switch (arg.evaluator_type) {
    case 1:
      return ExprFormatInt(ExprEvalInt(arg.raw, length), out);
    case 2: {
      const double value = ExprEvalDouble(arg.raw, length);
      if (std::isnan(value)) {
        std::memcpy(out, "nan", 4);
        return 3;
      }
      return ExprFormatFixed(value, out);
    }
    case 3:
      return static_cast<size_t>(ExprEvalString(out, capacity, arg.raw, length));
    default:
      out[0] = '\0';
      return 0;
  }
}

int8_t CmdAppendValueText() {
  if (BindCommandArgs(kCmdCodeAppendValueText) != 0 || !gMessageText) return -1;
  if (BoundArgs.count < 1) return 0;
  static char
      value[kExprStringBytes > kExprNumberTextBytes ? kExprStringBytes : kExprNumberTextBytes];
  const size_t n = FormatValue(BoundArgs.at[1], value, sizeof value);
  if (StopRequested()) return -1;
  const MessageTextRecord& r = *gMessageText;
  if (static_cast<int64_t>(n) + r.text_length >= kMessageTextLimit ||
      !HasOpRoom(r, CountMessageChars(value, n))) {
    ReportScriptError(kErrMessageTextFull, true);
    return -1;
  }
  if (static_cast<int64_t>(n) > kValueTextMaxBytes) {
    ReportScriptError(kErrValueTextTooLong, true);
    return -1;
  }
  AppendMessageText(value, n, true);
  return 0;
}

// --- The game windows.

int8_t CmdWindowInfo() {
  if (BindCommandArgs(kCmdCodeWindowInfo) != 0) return -1;
  const BoundArg* window = ArgById(kWindowInfoWindow);
  const int64_t w = window ? window->value : 0;
  if (!InRange(kCmdCodeWindowInfo, kWindowInfoWindow, w, 0, kWindowCount - 1)) return -1;
  const BoundArg* out = ArgById(kWindowInfoOutput);
  WindowRecord* record = gWindowRecords[static_cast<size_t>(w)];
  if (WindowExists[static_cast<size_t>(w)] == -1 || !record) {
    if (out) VarSetNothing(out->variable, out->element);
    return 0;
  }
  constexpr uint32_t kOrder[] = {
      kWindowInfoExists,      kWindowInfoOpacity,       kWindowInfoShown,
      kWindowInfoActive,      kWindowInfoTitle,         kWindowInfoX,
      kWindowInfoY,           kWindowInfoWidth,         kWindowInfoHeight,
      kWindowInfoClientWidth, kWindowInfoClientHeight,  kWindowInfoFullScreen,
      kWindowInfoMaximized,   kWindowInfoDisplayDevice, kWindowInfoMinimized};
  for (uint32_t id : kOrder) {
    if (!ArgById(id)) continue;
    WindowGeometry geometry;
    const bool asked = QueryWindowGeometry(*record, &geometry);
    switch (id) {
      case kWindowInfoExists:
        StoreInt(out, 1);
        break;
      case kWindowInfoOpacity:
        StoreInt(out, record->opacity);
        break;
      case kWindowInfoShown:
        StoreInt(out, record->shown);
        break;
      case kWindowInfoActive:
        StoreInt(out, record->active);
        break;
      case kWindowInfoTitle: {
        const Variable* variable = out ? FindVariable(out->variable) : nullptr;
        if (variable && variable->type == kVarTypeString)
          VarSetString(out->variable, out->element, record->title);
        break;
      }
      case kWindowInfoX:
        if (asked) record->x = geometry.left;
        StoreInt(out, record->x);
        break;
      case kWindowInfoY:
        if (asked) record->y = geometry.top;
        StoreInt(out, record->y);
        break;
      case kWindowInfoWidth:
        StoreInt(out, record->width);
        break;
      case kWindowInfoHeight:
        StoreInt(out, record->height);
        break;
      case kWindowInfoClientWidth:
        StoreInt(out, asked ? geometry.client_width : 0);
        break;
      case kWindowInfoClientHeight:
        StoreInt(out, asked ? geometry.client_height : 0);
        break;
      case kWindowInfoDisplayDevice:
        StoreInt(out, gDisplay.display_device_index);
        break;
      case kWindowInfoFullScreen:
        StoreInt(out, gDisplay.full_screen_active);
        break;
      case kWindowInfoMaximized:
        StoreInt(out, gDisplay.window_maximized);
        break;
      case kWindowInfoMinimized:
        StoreInt(out, asked && geometry.minimised ? 1 : 0);
        break;
    }
    break;
  }
  return 0;
}

// --- What the script machine reads of the message text.

void MessageBlockText(uint32_t, int64_t, char* buffer, size_t capacity) {
  CopyMessageBlockText(buffer, capacity);
}
void MessageBlockOps(uint32_t, int64_t, char* buffer, size_t capacity) {
  CopyMessageBlockOps(buffer, capacity);
}

}  // namespace

void RegisterTextCommands() {
  CommandHandlerTable[kCmdCodeTextAttr] = CmdTextAttr;
  CommandHandlerTable[kCmdCodeTextInfo] = CmdTextInfo;
  CommandHandlerTable[kCmdCodeTextBlockEnd] = CmdTextBlockEnd;
  CommandHandlerTable[kCmdCodeTextWindowSet] = CmdTextWindowSet;
  CommandHandlerTable[kCmdCodeTextWindowQuery] = CmdTextWindowQuery;
  CommandHandlerTable[kCmdCodeWindowInfo] = CmdWindowInfo;
  CommandHandlerTable[kCmdCodeAppendText] = CmdAppendText;
  CommandHandlerTable[kCmdCodeAppendValueText] = CmdAppendValueText;
  RegisterSysVarGetter(kSysVarMessageBlockText, MessageBlockText);
  RegisterSysVarGetter(kSysVarMessageBlockOps, MessageBlockOps);
  RegisterSysVarSetter(kSysVarMessageBlockText, SetMessageBlockText);
  RegisterSysVarSetter(kSysVarMessageBlockOps, SetMessageBlockOps);
}

}  // namespace qv
