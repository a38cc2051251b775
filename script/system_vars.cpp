#include "script/system_vars.h"

#include <cstring>

#include "script/expr_eval.h"
#include "script/variables.h"

namespace qv {

SysVarGetterTables SysVarGetters;

namespace {

constexpr int64_t kDataVersionValue = 481;

int64_t DefaultInt(int64_t) { return 0; }
double DefaultFloat(int64_t) { return 0.0; }
void DefaultString(int64_t, char* buffer, size_t) { buffer[0] = '\0'; }

int64_t Always999(int64_t) { return 999; }
int64_t DataVersion(int64_t) { return kDataVersionValue; }
double Pi(int64_t) { return 3.141592653589793; }

void OneByteText(int64_t index, char* buffer, size_t capacity) {
  buffer[0] = '\0';
  if (capacity < 2) return;
  buffer[0] = static_cast<char>(static_cast<uint64_t>(index) & 0xFF);
  buffer[1] = '\0';
}

// The script variable that a reference code names, or null: references to system variables and
// to numbers outside the table name nothing. A named element becomes the evaluator's last variable,
// so a command can write through the reference.
const Variable* Dereference(int64_t code, uint32_t* number, int64_t* element) {
  const uint64_t bits = static_cast<uint64_t>(code);
  *number = static_cast<uint32_t>(bits >> 32);
  *element = static_cast<int64_t>(bits & 0xFFFFFFFFu);
  if (*number < kFirstScriptVariable) return nullptr;
  const Variable* v = FindVariable(*number);
  if (v) ExprSetLastVariable(*number, *element);
  return v;
}

int64_t DerefInt(int64_t code) {
  uint32_t number;
  int64_t element;
  const Variable* v = Dereference(code, &number, &element);
  if (!v) return 0;
  if (v->type == kVarTypeInt) return VarGetIntElement(number, element);
  if (v->type == kVarTypeFloat) return TruncateToInt64(VarGetFloatElement(number, element));
  return 0;
}

double DerefFloat(int64_t code) {
  uint32_t number;
  int64_t element;
  const Variable* v = Dereference(code, &number, &element);
  if (!v) return 0.0;
  if (v->type == kVarTypeInt) return static_cast<double>(VarGetIntElement(number, element));
  if (v->type == kVarTypeFloat) return VarGetFloatElement(number, element);
  return 0.0;
}

void DerefString(int64_t code, char* buffer, size_t capacity) {
  uint32_t number;
  int64_t element;
  buffer[0] = '\0';
  const Variable* v = Dereference(code, &number, &element);
  if (!v || v->type != kVarTypeString) return;
  const char* text = VarGetStringElement(number, element);
  CopyTextCut(buffer, capacity, text, std::strlen(text));
}

int64_t DerefType(int64_t code) {
  const uint32_t number = static_cast<uint32_t>(static_cast<uint64_t>(code) >> 32);
  if (number < kFirstScriptVariable) return 0;
  const Variable* v = FindVariable(number);
  return v ? v->type : 0;
}

}  // namespace

void RegisterSysVarGetters() {
  SysVarGetters.ints.fill(DefaultInt);
  SysVarGetters.floats.fill(DefaultFloat);
  SysVarGetters.strings.fill(DefaultString);

  SysVarGetters.floats[10] = Pi;
  SysVarGetters.ints[49] = Always999;
  SysVarGetters.ints[kSysVarDerefInt] = DerefInt;
  SysVarGetters.floats[kSysVarDerefFloat] = DerefFloat;
  SysVarGetters.strings[kSysVarDerefString] = DerefString;
  SysVarGetters.ints[kSysVarDerefType] = DerefType;
  SysVarGetters.ints[108] = DataVersion;
  SysVarGetters.strings[127] = OneByteText;
}

int64_t SysVarGetInt(uint32_t number, int64_t index) {
  if (number >= kSystemVariableCount || !SysVarGetters.ints[number]) return 0;
  return SysVarGetters.ints[number](index);
}

double SysVarGetFloat(uint32_t number, int64_t index) {
  if (number >= kSystemVariableCount || !SysVarGetters.floats[number]) return 0.0;
  return SysVarGetters.floats[number](index);
}

int SysVarGetString(uint32_t number, int64_t index, char* buffer, size_t capacity) {
  if (capacity == 0) return 0;
  buffer[0] = '\0';
  if (number >= kSystemVariableCount || !SysVarGetters.strings[number]) return 0;
  SysVarGetters.strings[number](index, buffer, capacity);
  return 0;
}

}  // namespace qv
