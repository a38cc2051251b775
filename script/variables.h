// Script variables: every value a script keeps lives in a numbered variable, a 64-bit integer, a
// double or a Shift-JIS text, each a scalar or an array of up to 8 dimensions stored flat in
// row-major order (the last index varies fastest).
//
// The table holds one record per number 0..N, sized from the script-set header. Numbers below 1000
// are system variables: their records carry the type and dimensions declared for them, but their
// values are computed by the engine when read (system_vars.h).
//
// Storage rule: at most one of a record's element arrays is allocated, the one of its type, and it
// holds exactly element_count elements; element_count is 0 while none is. A size check that fails
// keeps the old storage and count, so no reader ever indexes past an array whatever the dimension
// fields say. Index errors of the plain getters and setters are silent: the getters read 0, the
// setters change nothing and return -1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/byte_reader.h"

namespace qv {

// Numbers below this are system variables.
inline constexpr uint32_t kFirstScriptVariable = 1000;
// Dimensions of a variable; the variable definitions file and the save data store up to 8.
inline constexpr int kMaxDimensions = 8;
// Elements of one variable: a larger declared size is error 101100, an empty one error 101110.
// The fuzz build lowers it (QV_MAX_VARIABLE_ELEMENTS), so that definitions asking for the largest
// arrays do not spend each run on millions of elements.
#ifdef QV_MAX_VARIABLE_ELEMENTS
inline constexpr int64_t kMaxElementCount = QV_MAX_VARIABLE_ELEMENTS;
#else
inline constexpr int64_t kMaxElementCount = 4000000;
#endif

enum VariableType : uint8_t {
  kVarTypeNone = 0,
  kVarTypeInt = 1,
  kVarTypeFloat = 2,
  kVarTypeString = 3,
};

struct Variable {
  uint8_t attribute;       // from the variable definitions; selects the reset masks
  uint8_t type;            // VariableType
  int8_t dimension_count;  // 0 (a scalar) .. 8
  uint32_t dimensions[kMaxDimensions];
  int64_t element_count;        // elements held by the array of the type (0: none allocated)
  int64_t* ints;                // type 1
  double* doubles;              // type 2
  char** strings;               // type 3: one NUL-terminated heap text per element
  uint32_t* string_capacities;  // type 3: bytes allocated for each element's text
};

struct VariableTable {
  Variable* records;  // numbers 0..count-1
  uint32_t count;
};

extern VariableTable gVariables;

// Allocates the table for numbers 0..highest, every record zero. 0, or -1 after reporting 100010.
// An existing table is freed first.
int AllocVariableTable(uint32_t highest_number);
// Frees every variable's storage and the table (tests, shutdown).
void ResetVariables();

// The record of a number, or null outside the table.
inline Variable* FindVariable(uint32_t number) {
  return number < gVariables.count ? &gVariables.records[number] : nullptr;
}

// Conversion of a double to an integer anywhere in the variable layer and the evaluator: truncation
// toward zero. NaN and values outside the i64 range give INT64_MIN, as the processor's own
// conversion does, instead of undefined behaviour.
int64_t TruncateToInt64(double value);

// The element count of a declared size: the product of the dimensions. A dimension of 0, or one
// that is negative read as a signed 32-bit number, is error 101110; a product above 4,000,000 is
// error 101100 (argument 4000000), checked as it grows so it can never wrap. A dimension count
// outside 0..8 is error 101100 too. All fatal with the script prefix. 0 or -1.
int VarCheckElementCount(int dimension_count, const uint32_t* dimensions, int64_t* count);

// Gives the variable a new type and size with fresh storage: integers and doubles 0, texts empty.
// On success the old storage of every type is freed and the header replaced; when the size check
// or an allocation fails (100010) the variable is left exactly as it was. 0 or -1.
int VarAllocate(Variable* variable, uint8_t type, int dimension_count, const uint32_t* dimensions);

// Reallocate for the type at the variable's current dimensions and fill every element.
int VarInitInt(Variable* variable, int64_t value);
int VarInitFloat(Variable* variable, double value);
int VarInitString(Variable* variable, const char* text, size_t length);

// The flat element index of a subscript: each index must lie in 0..dimension-1 (error 107010, fatal
// with the script prefix); missing trailing indices count as 0 and
// indices beyond the variable's dimension count are ignored. A variable without dimensions gives
// 0. The result is also checked against the element count, so it always addresses storage when
// the variable has any. 0 or -1.
int VarElementIndex(uint32_t number, const Variable* variable, const int64_t* indices,
                    int index_count, int64_t* element);
// The same check without the report: false where VarElementIndex fails.
bool VarElementIndexValid(uint32_t number, const Variable* variable, const int64_t* indices,
                          int index_count, int64_t* element);

// Readers. An index outside 0..count-1, a number outside the table, or a variable of another type
// reads 0 / 0.0 / "". Numbers below 1000 read the system variable's getter with the index.
int64_t VarGetIntElement(uint32_t number, int64_t index);
double VarGetFloatElement(uint32_t number, int64_t index);
// The stored text of an element; a system variable's text is first computed into its record by
// SysVarGetString, so the text read is the current one.
const char* VarGetStringElement(uint32_t number, int64_t index);

// Writers: 0, or -1 for an index outside the range (silent) or a wrong type (error 101140, fatal
// with the script prefix). A number goes into an integer element (a double truncated) or a double
// element; a text only into a text element, whose buffer grows to fit.
int VarSetIntElement(uint32_t number, int64_t index, int64_t value);
int VarSetFloatElement(uint32_t number, int64_t index, double value);
int VarSetString(uint32_t number, int64_t index, const char* text);
int VarSetStringBytes(uint32_t number, int64_t index, const char* bytes, size_t length);
// Appends bytes to a text element, the joined text cut to at most max_bytes at a character boundary
// counted from its start (TruncateSjis). Errors as VarSetStringBytes.
int VarAppendStringBytes(uint32_t number, int64_t index, const char* bytes, size_t length,
                         size_t max_bytes);
// Keeps the first `keep` bytes of a text element and writes the pieces after them, as
// VarSetStringBytes would write the joined text (its room grows alike, and a failure leaves the
// element as it was). No piece may lie in the element itself. Errors as VarSetStringBytes.
int VarJoinOntoString(uint32_t number, int64_t index, size_t keep, const char* const* pieces,
                      const size_t* lengths, int count);
// The empty value of the element's own type: 0, 0.0 or the empty text (what a query about
// something missing answers). 0, or -1 for an index outside the range (silent).
int VarSetNothing(uint32_t number, int64_t index);

// Gives a one-dimensional variable a new size, keeping the first min(old, new) elements: new
// numbers are 0 and new texts empty, the texts of dropped elements are freed. The size is checked
// first (101110, 101100): a size that fails it, a variable that is not one-dimensional or has no
// storage, or an allocation failure (100010) leaves the variable as it was. 0 or -1.
int VarArrayRealloc(Variable* variable, int64_t new_size);

// One record of the variable definitions ("qvbin\qvv.qbn"): when it is initialised (kind 1
// or 3 at start-up, 2 when its script loads, any other never), its attribute, number, type,
// dimensions and initial value. A text's initial value is an expression, evaluated when applied.
struct VariableDef {
  uint8_t kind = 0;
  uint8_t attribute = 0;
  uint16_t owner = 0;
  uint16_t number = 0;
  uint8_t type = 0;
  uint8_t dimension_count = 0;
  uint32_t dimensions[kMaxDimensions] = {};
  int64_t int_value = 0;
  double float_value = 0.0;
  const uint8_t* text_expr = nullptr;
  uint16_t text_expr_length = 0;
};

// The one walk over the definitions that start-up, a script's first load and the reset of
// variables share: every record is read and checked whole before it is handed over.
struct VariableDefWalk {
  ByteReader in;
  uint32_t remaining;
};
VariableDefWalk BeginVariableDefs(const std::vector<uint8_t>& defs);
// The next record: 1, 0 after the last, or -1 after reporting damaged definitions (104010) or a
// number past the variable table (900070).
int NextVariableDef(VariableDefWalk* walk, VariableDef* def);
// A text record's initial value, evaluated into text (resized to hold it). Returns its length.
size_t EvaluateVariableDefText(const VariableDef& def, std::vector<char>* text);

// Resets variables to their initial values from the variable definitions, as start-up set them.
// Only with scope -1, and only the variables declared for start-up (kind 1): those whose
// attribute a (1..4) has bit a-1 set in the mask of their type, and those with any other
// attribute whatever the masks. Other scopes walk the definitions without applying anything.
// A bad variable number is error 900070, damaged definitions 104010. 0 or -1.
int VarReinit(int32_t scope, uint32_t int_mask, uint32_t float_mask, uint32_t string_mask);

// Upper-cases ASCII a..z in place, stepping over both bytes of every Shift-JIS double-byte
// character so that a trail byte in the a..z range is never changed.
void StrUpperSjis(char* text);

}  // namespace qv
