// The variable operation and query commands. Operands are the variables and elements the binder
// found for arguments 0 and 1; the first operation group given runs. Texts are Shift-JIS: cuts
// count a double-byte character as one, and every text written is cut at 4095 bytes on a character
// boundary, as the evaluator cuts its texts. Where argument 1 is absent, the text operations write
// back into A rather than into variable 0.
#include <algorithm>
#include <string>

#include "foundation/cp932_convert.h"
#include "foundation/engine_state.h"
#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/message_box.h"
#include "foundation/sjis_text.h"
#include "script/bind_args.h"
#include "script/command_codes.h"
#include "script/command_table.h"
#include "script/expr_eval.h"
#include "script/expr_format.h"
#include "script/script_loader.h"
#include "script/var_commands.h"
#include "script/variables.h"

namespace qv {

namespace {

// What the binder resolved for one argument, with the variable's type looked up once. Type 0 means
// that the argument is absent or that its number names no variable.
struct Slot {
  uint32_t number = 0;
  int64_t element = 0;
  uint8_t type = 0;
};

Slot SlotOf(const BoundArg* arg) {
  Slot slot;
  if (!arg) return slot;
  slot.number = arg->variable;
  slot.element = arg->element;
  const Variable* variable = FindVariable(slot.number);
  slot.type = variable ? variable->type : 0;
  return slot;
}

int8_t Fail(uint32_t error) {
  ReportScriptErrorF(error, true, {});
  return -1;
}

// The result of a finished operation: a stop requested meanwhile still ends the command with -1.
int8_t Done() { return StopRequested() ? -1 : 0; }

// Returns a copy, so writing the result back into the same element does not disturb the text being
// worked on. A null from the getter reads as an empty text.
std::string TextAt(const Slot& slot) {
  const char* text = VarGetStringElement(slot.number, slot.element);
  return text ? text : "";
}

// Convert, CutOrRemove and TextOperations all store through here, so the length cut holds for each
// of them. The text comes by value because it is shortened in place.
int8_t PutText(const Slot& slot, std::string text) {
  TruncateSjis(&text, kExprStringMaxBytes);
  VarSetStringBytes(slot.number, slot.element, text.data(), text.size());
  return Done();
}

// Exactly one side must be a text, and A's kind decides the direction. A text is checked before
// anything is stored, so a malformed one leaves B as it was.
int8_t Convert(const Slot& a, const Slot& b) {
  if ((a.type == kVarTypeString) == (b.type == kVarTypeString)) return Fail(kErrConvertSameKind);
  char digits[kExprNumberTextBytes];
  if (a.type == kVarTypeInt)
    return PutText(
        b, std::string(digits, ExprFormatInt(VarGetIntElement(a.number, a.element), digits)));
  if (a.type == kVarTypeFloat)
    return PutText(
        b, std::string(digits, ExprFormatFixed(VarGetFloatElement(a.number, a.element), digits)));
  const std::string text = TextAt(a);
  // The prefix is matched exactly: 0x1F is read as hexadecimal, while 0X1F goes on to the number
  // check below.
  if (text.size() >= 2 && text[0] == '0' && text[1] == 'x') {
    int64_t value = 0;
    if (ExprParseHexText(text.c_str(), &value) < 0) return -1;
    VarSetIntElement(b.number, b.element, value);
    return Done();
  }
  bool fractional = false;
  if (ExprCheckNumberText(text.c_str(), &fractional) < 0) return -1;
  // The form of the text, not the type of B, picks both the reader and the setter.
  if (fractional)
    VarSetFloatElement(b.number, b.element, ExprReadFloatText(text.c_str()));
  else
    VarSetIntElement(b.number, b.element, ExprReadIntText(text.c_str()));
  return Done();
}

// The byte range of count characters from character number start (1 the first): 0, or the error
// of a start beyond the text or a piece running past it.
uint32_t PieceOf(const std::string& text, int64_t start, int64_t count, uint32_t start_error,
                 uint32_t count_error, size_t* from, size_t* to) {
  // Walks character by character because widths differ. With bytes 83 41 62 63, start 2 and count
  // 1 skip the two-byte character and give the range 2 to 3. A start below 1 acts as 1, and a
  // count of 0 or less gives an empty piece.
  size_t pos = 0;
  for (int64_t skip = start - 1; skip > 0; --skip) {
    // Tested before each step, so a start just behind the last character is accepted: in a text of
    // three characters start 4 passes and start 5 fails.
    if (pos >= text.size()) return start_error;
    pos += SjisCharLength(text, pos);
  }
  *from = pos;
  for (int64_t take = count; take > 0; --take) {
    if (pos >= text.size()) return count_error;
    pos += SjisCharLength(text, pos);
  }
  *to = pos;
  return 0;
}

// Both operations find the same piece; a cut stores the piece, a removal stores what surrounds it.
// An absent count is 0, so the piece is empty: a cut then stores an empty text and a removal the
// whole text.
int8_t CutOrRemove(const Slot& a, const Slot& b, bool cut) {
  // B's type is tested only when B was given, since an absent argument leaves type 0 in its slot.
  if (a.type != kVarTypeString || (ArgById(kVarOpB) && b.type != kVarTypeString))
    return Fail(kErrTextOpOnNumber);
  const BoundArg* start = ArgById(kVarOpStart);
  const BoundArg* count = ArgById(kVarOpCount);
  const std::string text = TextAt(a);
  size_t from = 0, to = 0;
  uint32_t error = PieceOf(text, start ? start->value : 0, count ? count->value : 0,
                           cut ? kErrCutStart : kErrRemoveStart,
                           cut ? kErrCutCount : kErrRemoveCount, &from, &to);
  if (error) return Fail(error);
  const Slot& target = ArgById(kVarOpB) ? b : a;
  if (cut) return PutText(target, text.substr(from, to - from));
  return PutText(target, text.substr(0, from) + text.substr(to));
}

// A code above 0xFF takes two bytes, the high one first as Shift-JIS orders them: 0x8140 becomes
// 81 40.
void AppendChar(std::string* out, uint16_t c) {
  if (c > 0xFF) out->push_back(static_cast<char>(c >> 8));
  out->push_back(static_cast<char>(c));
}

// Double-byte characters are copied unchanged and only single bytes are converted. The result can
// be up to twice as long as the text, so PutText may have to cut it.
std::string Widened(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const size_t n = SjisCharLength(text, i);
    const uint8_t c = static_cast<uint8_t>(text[i]);
    if (n == 2)
      out.append(text, i, 2);
    else
      AppendChar(&out, MbbToMbc(c));
    i += n;
  }
  return out;
}

// The reverse of Widened: single bytes stay, and the two bytes of a wide character are joined into
// one code first, 81 and 40 into 0x8140. The converted code may have either width, which
// AppendChar tells by its value.
std::string Narrowed(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const size_t n = SjisCharLength(text, i);
    uint16_t c = static_cast<uint8_t>(text[i]);
    if (n == 2) c = static_cast<uint16_t>(c << 8 | static_cast<uint8_t>(text[i + 1]));
    AppendChar(&out, n == 2 ? MbcToMbb(c) : c);
    i += n;
  }
  return out;
}

std::string LowerAsciiSjis(std::string text) {
  // Steps by whole characters because a second byte can look like a letter: 83 41 is one
  // character, and lowering its 41 to 61 would make it another one.
  for (size_t i = 0; i < text.size(); i += SjisCharLength(text, i))
    if (text[i] >= 'A' && text[i] <= 'Z') text[i] = static_cast<char>(text[i] - 'A' + 'a');
  return text;
}

std::string UpperAsciiSjis(std::string text) {
  StrUpperSjis(text.data());
  return text;
}

std::string WideCase(std::string text, bool upper) {
  if (upper)
    MbsUpper(&text);
  else
    MbsLower(&text);
  return text;
}

// The one-dimensional array of an operation, or null after the box that refuses it.
Variable* OneDimensional(const Slot& a, const char* refusal) {
  // A missing variable and one of another shape are refused alike; the callers end the command on
  // null.
  Variable* variable = FindVariable(a.number);
  if (variable && variable->dimension_count == 1) return variable;
  ShowMessageBox("", refusal, kMbOk);
  return nullptr;
}

int64_t ArrayLength(const Variable* v) {
  // The smaller of the declared size and the elements held, so a shift touches only elements that
  // both numbers cover.
  return std::min<int64_t>(v->dimensions[0], v->element_count);
}

// Moves the elements first..last-1 one place (right: up, else down) and empties the element left
// behind: the texts move as pointers, so no text is copied and none is lost.
void ShiftElements(Variable* v, int64_t first, int64_t last, bool right) {
  // An empty range has to leave here, since last - 1 would lie before first in the rotation.
  if (first >= last) return;
  // Rotating by one place brings the element that drops out to the place to be emptied. For 10 20
  // 30, right gives 30 10 20 and then 0 10 20; down gives 20 30 10 and then 20 30 0.
  auto rotate = [&](auto* elements) {
    if (right)
      std::rotate(elements + first, elements + last - 1, elements + last);
    else
      std::rotate(elements + first, elements + first + 1, elements + last);
  };
  const int64_t emptied = right ? first : last - 1;
  if (v->type == kVarTypeInt) {
    rotate(v->ints);
    v->ints[emptied] = 0;
  } else if (v->type == kVarTypeFloat) {
    rotate(v->doubles);
    v->doubles[emptied] = 0.0;
  } else if (v->type == kVarTypeString) {
    rotate(v->strings);
    // Each capacity has to travel with its buffer, or it would describe the buffer of another
    // element.
    rotate(v->string_capacities);
    // The buffer of the dropped text stays in use here as an empty text; an element without a
    // buffer stays null.
    if (v->strings[emptied]) v->strings[emptied][0] = '\0';
  }
}

int64_t ResizedLength(int64_t size, uint32_t op, int64_t value) {
  switch (op) {
    case 0:
      return value;
    case 1:
      return size + value;
    case 2:
      return size - value;
    case 3:
      // Compares by division, so the test itself cannot overflow: for size 3 and value INT32_MAX
      // the quotient is 1, 3 exceeds it, and INT64_MAX is returned instead of a product.
      return value != 0 && size > INT32_MAX / (value < 0 ? -value : value) ? INT64_MAX
                                                                           : size * value;
    case 4:
      return value == 0 ? size : size / value;
  }
  return size;
}

// The steps given run one after another, in the order resize, insert, delete, reset, so an insert
// works on the resized array. A refusal ends the command but keeps what earlier steps changed.
int8_t ArrayOperations(const Slot& a) {
  if (const BoundArg* resize = ArgById(kVarOpResize)) {
    Variable* v = OneDimensional(
        a, "配列サイズを変更しようとしましたが、この変数は１次元配列ではありません。");
    if (!v) return -1;
    const int64_t size = v->dimensions[0];
    // Within these bounds the sums in ResizedLength stay far from the 64-bit limits, and a
    // negative value can be negated.
    const int64_t value = std::clamp<int64_t>(resize->value, -INT32_MAX, INT32_MAX);
    const int64_t new_size = ResizedLength(size, resize->assign_op, value);
    // At least one element must remain: size 5 less 5 gives 0 and is refused before the storage is
    // touched.
    if (new_size < 1) {
      ShowMessageBox("", "変更後の配列サイズが不正です。", kMbOk);
      return -1;
    }
    if (new_size != size && VarArrayRealloc(v, new_size) != 0) return -1;
  }
  if (const BoundArg* insert = ArgById(kVarOpInsert)) {
    Variable* v =
        OneDimensional(a, "配列挿入処理をしようとしましたが、この変数は１次元配列ではありません。");
    if (!v) return -1;
    // An insert does not lengthen the array; its last element drops out. A position past the end
    // acts as the last one: with n 5, position 9 becomes 4 and only that element is emptied.
    const int64_t n = ArrayLength(v);
    // A negative position names no element: nothing moves.
    if (insert->value >= 0 && n > 0) ShiftElements(v, std::min(insert->value, n - 1), n, true);
  }
  if (const BoundArg* erase = ArgById(kVarOpDelete)) {
    Variable* v =
        OneDimensional(a, "配列削除処理をしようとしましたが、この変数は１次元配列ではありません。");
    if (!v) return -1;
    const int64_t n = ArrayLength(v);
    // Here a position past the end changes nothing, unlike for an insert. The length stays and the
    // last element becomes empty.
    if (erase->value >= 0 && erase->value < n) ShiftElements(v, erase->value, n, false);
  }
  if (ArgById(kVarOpReset)) {
    // One mask each for integers, floats and texts, a bit for each reset argument given: the first
    // and third integer ones make masks[0] 5. This step does not look at A.
    uint32_t masks[3] = {};
    for (uint32_t bit = 0; bit < 4; ++bit) {
      if (ArgById(kVarOpFirstResetInt + bit)) masks[0] |= 1u << bit;
      if (ArgById(kVarOpFirstResetDouble + bit)) masks[1] |= 1u << bit;
      if (ArgById(kVarOpFirstResetText + bit)) masks[2] |= 1u << bit;
    }
    if (VarReinit(-1, masks[0], masks[1], masks[2]) != 0) return -1;
  }
  return Done();
}

// Runs every operation given, in table order. Without B each result goes back into A and feeds the
// next operation; with a separate B each one starts again from A's text, so the last result is the
// one that remains.
int8_t TextOperations(const Slot& a, const Slot& b_given) {
  struct TextOp {
    uint8_t id;
    std::string (*apply)(const std::string&);
  };
  // Lambdas without captures convert to plain function pointers, which bring functions of
  // different signatures into one constant table. An entry's position is also its place in the run
  // order.
  static constexpr TextOp kOps[] = {
      {kVarOpWiden, [](const std::string& t) { return Widened(t); }},
      {kVarOpNarrow, [](const std::string& t) { return Narrowed(t); }},
      {kVarOpUpper, [](const std::string& t) { return UpperAsciiSjis(t); }},
      {kVarOpUpperWide, [](const std::string& t) { return WideCase(t, true); }},
      {kVarOpLower, [](const std::string& t) { return LowerAsciiSjis(t); }},
      {kVarOpLowerWide, [](const std::string& t) { return WideCase(t, false); }},
  };
  const Slot& b = ArgById(kVarOpB) ? b_given : a;
  for (const TextOp& op : kOps) {
    if (!ArgById(op.id)) continue;
    // Checked only once an operation is given, so a command with nothing but array steps can pass
    // through here with a number array.
    if (a.type != kVarTypeString || b.type != kVarTypeString) return Fail(kErrTextOpOnNumber);
    if (PutText(b, op.apply(TextAt(a))) != 0) return -1;
  }
  return 0;
}

size_t CharCount(const std::string& text) {
  size_t count = 0;
  for (size_t i = 0; i < text.size(); i += SjisCharLength(text, i)) ++count;
  return count;
}

// Gives the index of the first match, or -1 when no element matches.
int64_t Search(const Slot& s) {
  const Variable* v = FindVariable(s.number);
  if (!v) return 0;
  const BoundArg* from = ArgById(kVarInfoSearchFrom);
  const int64_t start = from ? from->value : 0;
  const int64_t size = v->dimension_count > 0 ? v->dimensions[0] : 1;
  // Only a start beyond the size comes straight back: with size 5, start 6 gives 6, while start 5
  // searches nothing and gives -1.
  if (start > size) return start;
  const int64_t end = std::min(size, v->element_count);
  const BoundArg* wanted_int = ArgById(kVarInfoSearchInt);
  const BoundArg* wanted_double = ArgById(kVarInfoSearchDouble);
  const BoundArg* wanted_text = ArgById(kVarInfoSearchText);
  // Elements are read through the getters, so a system variable's are its current values.
  for (int64_t i = std::max<int64_t>(start, 0); i < end; ++i) {
    switch (v->type) {
      case kVarTypeInt:
        // Without a wanted value the search looks for 0, or for an empty text among strings.
        if (VarGetIntElement(s.number, i) == (wanted_int ? wanted_int->value : 0)) return i;
        break;
      case kVarTypeFloat:
        if (VarGetFloatElement(s.number, i) ==
            static_cast<double>(wanted_double ? wanted_double->value : 0))
          return i;
        break;
      case kVarTypeString:
        if ((wanted_text ? wanted_text->text : std::string()) == VarGetStringElement(s.number, i))
          return i;
        break;
      default:
        return 0;
    }
  }
  return v->type >= kVarTypeInt && v->type <= kVarTypeString ? -1 : 0;
}

}  // namespace

// Binding comes first because the helpers look up the bound arguments themselves. Convert, cut and
// remove each end the command, so whatever is given beside them does not run; otherwise the text
// operations run before the array steps.
int8_t CmdVarOperation() {
  if (BindCommandArgs(kCmdCodeVarOperation) != 0) return -1;
  const Slot a = SlotOf(ArgById(kVarOpA));
  const Slot b = SlotOf(ArgById(kVarOpB));
  if (ArgById(kVarOpConvert)) return Convert(a, b);
  if (ArgById(kVarOpCut)) return CutOrRemove(a, b, true);
  if (ArgById(kVarOpRemove)) return CutOrRemove(a, b, false);
  if (TextOperations(a, b) != 0) return -1;
  return ArrayOperations(a);
}

// Answers the first question given, in the order of the tests below. With none given, the output
// is left alone and the command succeeds.
int8_t CmdVarInfo() {
  if (BindCommandArgs(kCmdCodeVarInfo) != 0) return -1;
  const Slot s = SlotOf(ArgById(kVarInfoSubject));
  const Slot out = SlotOf(ArgById(kVarInfoOutput));
  const Variable* v = FindVariable(s.number);
  auto put = [&](int64_t value) {
    VarSetIntElement(out.number, out.element, value);
    return Done();
  };
  if (ArgById(kVarInfoType)) return put(s.type);
  if (ArgById(kVarInfoCharWidth)) {
    const std::string text = TextAt(s);
    // An empty text has no first character to judge, so it is an error and nothing is written.
    if (text.empty()) {
      ReportScriptErrorF(
          kErrEmptyText, true,
          {CommandName(kCmdCodeVarInfo), ArgName(kCmdCodeVarInfo, kVarInfoCharWidth)});
      return -1;
    }
    // The first byte alone decides: a text starting with 83 41 gives 2, one starting with 41 gives
    // 1.
    const int width = IsSjisLeadByte(static_cast<uint8_t>(text[0])) ? 2 : 1;
    if (out.type == kVarTypeString) return Fail(kErrWrongVariableType);
    if (out.type == kVarTypeFloat) {
      VarSetFloatElement(out.number, out.element, width);
      return Done();
    }
    return put(width);
  }
  if (ArgById(kVarInfoDimensionCount)) return put(v ? v->dimension_count : 0);
  // The argument numbers of the eight sizes follow one another, so the offset from the first is
  // the dimension's index.
  for (int d = 0; d < 8; ++d)
    if (ArgById(static_cast<uint32_t>(kVarInfoFirstDimension + d)))
      return put(v ? v->dimensions[d] : 0);
  if (ArgById(kVarInfoLength)) {
    if (s.type != kVarTypeString) return Fail(kErrTextOpOnNumber);
    // Counts characters, not bytes: 83 41 62 has length 2.
    return put(static_cast<int64_t>(CharCount(TextAt(s))));
  }
  if (ArgById(kVarInfoSearch)) return put(Search(s));
  return 0;
}

}  // namespace qv
