#include "script/variables.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/byte_reader.h"
#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/memory.h"
#include "foundation/sjis_text.h"
#include "script/expr_eval.h"
#include "script/script_loader.h"
#include "script/system_vars.h"

namespace qv {

VariableTable gVariables;

namespace {

// Initial texts of the variable definitions are computed into a buffer of this size.
constexpr size_t kInitTextBytes = 4096;

void FreeStorage(Variable* v) {
  FreeMemory(v->ints);
  FreeMemory(v->doubles);
  if (v->strings) {
    for (int64_t i = 0; i < v->element_count; ++i) FreeMemory(v->strings[i]);
  }
  FreeMemory(v->strings);
  FreeMemory(v->string_capacities);
  v->ints = nullptr;
  v->doubles = nullptr;
  v->strings = nullptr;
  v->string_capacities = nullptr;
  v->element_count = 0;
}

// Storage of one type for count elements, allocated beside the variable so that a failure leaves
// the variable untouched.
struct Storage {
  int64_t* ints = nullptr;
  double* doubles = nullptr;
  char** strings = nullptr;
  uint32_t* capacities = nullptr;
};

void FreeNewStorage(Storage* s, int64_t count) {
  FreeMemory(s->ints);
  FreeMemory(s->doubles);
  if (s->strings) {
    for (int64_t i = 0; i < count; ++i) FreeMemory(s->strings[i]);
  }
  FreeMemory(s->strings);
  FreeMemory(s->capacities);
}

// Texts are copies of text (length bytes and a NUL) in every element.
int AllocStorage(uint8_t type, int64_t count, const char* text, size_t length, Storage* s) {
  const size_t n = static_cast<size_t>(count);  // at most kMaxElementCount: no overflow below
  bool ok = true;
  switch (type) {
    case kVarTypeInt:
      ok = (s->ints = static_cast<int64_t*>(AllocZeroed(n * sizeof(int64_t)))) != nullptr;
      break;
    case kVarTypeFloat:
      ok = (s->doubles = static_cast<double*>(AllocZeroed(n * sizeof(double)))) != nullptr;
      break;
    case kVarTypeString:
      s->strings = static_cast<char**>(AllocZeroed(n * sizeof(char*)));
      s->capacities = static_cast<uint32_t*>(AllocZeroed(n * sizeof(uint32_t)));
      ok = s->strings && s->capacities;
      for (size_t i = 0; ok && i < n; ++i) {
        s->strings[i] = static_cast<char*>(AllocZeroed(length + 1));
        ok = s->strings[i] != nullptr;
        if (ok) {
          if (length) std::memcpy(s->strings[i], text, length);
          s->capacities[i] = static_cast<uint32_t>(length + 1);
        }
      }
      break;
    default:
      break;
  }
  if (!ok) {
    FreeNewStorage(s, count);
    ReportScriptError(kErrOutOfMemory, true);
    return -1;
  }
  return 0;
}

int Allocate(Variable* v, uint8_t type, int dimension_count, const uint32_t* dimensions,
             const char* text, size_t length) {
  uint32_t dims[kMaxDimensions] = {};
  int64_t count = 0;
  if (VarCheckElementCount(dimension_count, dimensions, &count) < 0) return -1;
  // dimensions may be the variable's own fields: copy them before anything changes.
  for (int i = 0; i < dimension_count; ++i) dims[i] = dimensions[i];
  Storage s;
  if (AllocStorage(type, count, text, length, &s) < 0) return -1;
  FreeStorage(v);
  v->type = type;
  v->dimension_count = static_cast<int8_t>(dimension_count);
  std::memcpy(v->dimensions, dims, sizeof v->dimensions);
  v->ints = s.ints;
  v->doubles = s.doubles;
  v->strings = s.strings;
  v->string_capacities = s.capacities;
  v->element_count = (type >= kVarTypeInt && type <= kVarTypeString) ? count : 0;
  return 0;
}

Variable* ElementOf(uint32_t number, int64_t index) {
  Variable* v = FindVariable(number);
  if (!v || index < 0 || index >= v->element_count) return nullptr;
  return v;
}

}  // namespace

int AllocVariableTable(uint32_t highest_number) {
  ResetVariables();
  const size_t count = static_cast<size_t>(highest_number) + 1;
  auto* records = static_cast<Variable*>(AllocZeroed(count * sizeof(Variable)));
  if (!records) {
    ReportError(kErrOutOfMemory, true);
    return -1;
  }
  gVariables.records = records;
  gVariables.count = static_cast<uint32_t>(count);
  return 0;
}

void ResetVariables() {
  for (uint32_t i = 0; i < gVariables.count; ++i) FreeStorage(&gVariables.records[i]);
  FreeMemory(gVariables.records);
  gVariables = VariableTable();
}

int64_t TruncateToInt64(double value) {
  // -2^63 and 2^63 are exact doubles; NaN fails both comparisons.
  if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0)) return INT64_MIN;
  return static_cast<int64_t>(value);
}

int VarCheckElementCount(int dimension_count, const uint32_t* dimensions, int64_t* count) {
  if (dimension_count < 0 || dimension_count > kMaxDimensions) {
    ReportScriptErrorF(kErrTooManyElements, true, {kMaxElementCount});
    return -1;
  }
  // A negative dimension (a stored size of 2^31 or more) or 0 names no elements. Checking signs
  // first keeps two negative dimensions from multiplying into a plausible count.
  for (int i = 0; i < dimension_count; ++i) {
    if (static_cast<int32_t>(dimensions[i]) <= 0) {
      ReportScriptError(kErrNoElements, true);
      return -1;
    }
  }
  int64_t product = 1;
  for (int i = 0; i < dimension_count; ++i) {
    // Both factors are at most 4,000,000 and 2^31 - 1 here, so the product fits in 64 bits.
    product *= static_cast<int64_t>(dimensions[i]);
    if (product > kMaxElementCount) {
      ReportScriptErrorF(kErrTooManyElements, true, {kMaxElementCount});
      return -1;
    }
  }
  *count = product;
  return 0;
}

int VarAllocate(Variable* variable, uint8_t type, int dimension_count, const uint32_t* dimensions) {
  return Allocate(variable, type, dimension_count, dimensions, "", 0);
}

int VarInitInt(Variable* variable, int64_t value) {
  if (Allocate(variable, kVarTypeInt, variable->dimension_count, variable->dimensions, "", 0) < 0)
    return -1;
  for (int64_t i = 0; i < variable->element_count; ++i) variable->ints[i] = value;
  return 0;
}

int VarInitFloat(Variable* variable, double value) {
  if (Allocate(variable, kVarTypeFloat, variable->dimension_count, variable->dimensions, "", 0) < 0)
    return -1;
  for (int64_t i = 0; i < variable->element_count; ++i) variable->doubles[i] = value;
  return 0;
}

int VarInitString(Variable* variable, const char* text, size_t length) {
  return Allocate(variable, kVarTypeString, variable->dimension_count, variable->dimensions, text,
                  length);
}

bool VarElementIndexValid(uint32_t number, const Variable* variable, const int64_t* indices,
                          int index_count, int64_t* element) {
  int64_t flat = 0;
  const int dims = variable->dimension_count < 0 ? 0 : variable->dimension_count;
  for (int k = 0; k < dims && k < kMaxDimensions; ++k) {
    const int64_t index = k < index_count ? indices[k] : 0;
    // The whole 64-bit index is compared: a large index must not alias a small one.
    if (index < 0 || index >= static_cast<int64_t>(variable->dimensions[k])) return false;
    // Dimensions that failed their size check may still stand in the record; their product must
    // not wrap into a small, plausible element.
    if (__builtin_mul_overflow(flat, static_cast<int64_t>(variable->dimensions[k]), &flat) ||
        __builtin_add_overflow(flat, index, &flat))
      return false;
  }
  // System variables take any index their getters accept; stored variables only their own.
  if (number >= kFirstScriptVariable && dims > 0 && flat >= variable->element_count) return false;
  *element = flat;
  return true;
}

int VarElementIndex(uint32_t number, const Variable* variable, const int64_t* indices,
                    int index_count, int64_t* element) {
  if (VarElementIndexValid(number, variable, indices, index_count, element)) return 0;
  ReportScriptError(kErrIndexBeyondDimension, true);
  return -1;
}

int64_t VarGetIntElement(uint32_t number, int64_t index) {
  const Variable* v = ElementOf(number, index);
  if (!v) return 0;
  if (number < kFirstScriptVariable) return SysVarGetInt(number, index);
  return v->ints ? v->ints[index] : 0;
}

double VarGetFloatElement(uint32_t number, int64_t index) {
  const Variable* v = ElementOf(number, index);
  if (!v) return 0.0;
  if (number < kFirstScriptVariable) return SysVarGetFloat(number, index);
  return v->doubles ? v->doubles[index] : 0.0;
}

const char* VarGetStringElement(uint32_t number, int64_t index) {
  const Variable* v = ElementOf(number, index);
  if (!v || !v->strings) return "";
  if (number < kFirstScriptVariable) {
    // A system text is computed now and kept in the record's element, so that the caller holds
    // a stored text like any other element's.
    std::vector<char> text(kSysVarStringBytes);
    SysVarGetString(number, index, text.data(), text.size());
    if (VarSetString(number, index, text.data()) != 0) return "";
  }
  return v->strings[index];
}

int VarSetIntElement(uint32_t number, int64_t index, int64_t value) {
  Variable* v = ElementOf(number, index);
  if (!v) return -1;
  if (v->ints) {
    v->ints[index] = value;
  } else if (v->doubles) {
    v->doubles[index] = static_cast<double>(value);
  } else {
    ReportScriptError(kErrWrongVariableType, true);
    return -1;
  }
  return 0;
}

int VarSetFloatElement(uint32_t number, int64_t index, double value) {
  Variable* v = ElementOf(number, index);
  if (!v) return -1;
  if (v->ints) {
    v->ints[index] = TruncateToInt64(value);
  } else if (v->doubles) {
    v->doubles[index] = value;
  } else {
    ReportScriptError(kErrWrongVariableType, true);
    return -1;
  }
  return 0;
}

int VarSetString(uint32_t number, int64_t index, const char* text) {
  return VarSetStringBytes(number, index, text, std::strlen(text));
}

namespace {

// The text element an index names, or null: silently for an index outside the variable, after
// reporting 101140 for a variable of another type.
Variable* TextElementOf(uint32_t number, int64_t index) {
  Variable* v = ElementOf(number, index);
  if (v && !v->strings) {
    ReportScriptError(kErrWrongVariableType, true);
    return nullptr;
  }
  return v;
}

// Room that must grow grows by half again at least, so that a text built piece by piece is not
// moved at every piece.
size_t GrownRoom(size_t capacity, size_t needed) {
  return std::max(needed, std::min<size_t>(capacity + capacity / 2, UINT32_MAX));
}

// Writes bytes at offset `at` of a text element, keeping the `at` bytes before them, and ends the
// text after them. 0, or -1 after reporting 100010.
int WriteTextAt(Variable* v, int64_t index, size_t at, const char* bytes, size_t length) {
  if (length >= UINT32_MAX - at) {
    ReportScriptError(kErrOutOfMemory, true);
    return -1;
  }
  const size_t needed = at + length + 1;
  const size_t capacity = v->string_capacities[index];
  if (capacity < needed) {
    const size_t room = GrownRoom(capacity, needed);
    auto* grown = static_cast<char*>(AllocZeroed(room));
    if (!grown) {
      ReportScriptError(kErrOutOfMemory, true);
      return -1;
    }
    // The bytes may come from this very element (a text cut from itself): copy before freeing.
    std::memcpy(grown, v->strings[index], at);
    std::memcpy(grown + at, bytes, length);
    FreeMemory(v->strings[index]);
    v->strings[index] = grown;
    v->string_capacities[index] = static_cast<uint32_t>(room);
  } else {
    std::memmove(v->strings[index] + at, bytes, length);
  }
  v->strings[index][at + length] = '\0';
  return 0;
}

}  // namespace

int VarSetStringBytes(uint32_t number, int64_t index, const char* bytes, size_t length) {
  Variable* v = TextElementOf(number, index);
  return v ? WriteTextAt(v, index, 0, bytes, length) : -1;
}

int VarAppendStringBytes(uint32_t number, int64_t index, const char* bytes, size_t length,
                         size_t max_bytes) {
  Variable* v = TextElementOf(number, index);
  if (!v) return -1;
  const size_t used = std::strlen(v->strings[index]);
  if (used + length <= max_bytes) return WriteTextAt(v, index, used, bytes, length);
  // Too long: the joined text is cut at a character boundary counted from its start.
  std::string joined = std::string(v->strings[index], used).append(bytes, length);
  TruncateSjis(&joined, max_bytes);
  return WriteTextAt(v, index, 0, joined.data(), joined.size());
}

int VarJoinOntoString(uint32_t number, int64_t index, size_t keep, const char* const* pieces,
                      const size_t* lengths, int count) {
  Variable* v = TextElementOf(number, index);
  if (!v) return -1;
  size_t total = keep;
  for (int k = 0; k < count; ++k) total += lengths[k];
  if (total >= UINT32_MAX) {
    ReportScriptError(kErrOutOfMemory, true);
    return -1;
  }
  const size_t capacity = v->string_capacities[index];
  if (capacity < total + 1) {
    const size_t room = GrownRoom(capacity, total + 1);
    auto* grown = static_cast<char*>(AllocZeroed(room));
    if (!grown) {
      ReportScriptError(kErrOutOfMemory, true);
      return -1;
    }
    std::memcpy(grown, v->strings[index], keep);
    FreeMemory(v->strings[index]);
    v->strings[index] = grown;
    v->string_capacities[index] = static_cast<uint32_t>(room);
  }
  char* text = v->strings[index];
  size_t at = keep;
  for (int k = 0; k < count; ++k) {
    std::memcpy(text + at, pieces[k], lengths[k]);
    at += lengths[k];
  }
  text[at] = '\0';
  return 0;
}

int VarSetNothing(uint32_t number, int64_t index) {
  const Variable* v = ElementOf(number, index);
  if (!v) return -1;
  return v->strings ? VarSetStringBytes(number, index, "", 0) : VarSetIntElement(number, index, 0);
}

namespace {

int ReallocNumbers(Variable* v, int64_t new_size) {
  const size_t n = static_cast<size_t>(new_size);
  const size_t kept =
      static_cast<size_t>(v->element_count < new_size ? v->element_count : new_size);
  if (v->ints) {
    auto* grown = static_cast<int64_t*>(AllocZeroed(n * sizeof(int64_t)));
    if (!grown) return -1;
    std::memcpy(grown, v->ints, kept * sizeof(int64_t));
    FreeMemory(v->ints);
    v->ints = grown;
  } else {
    auto* grown = static_cast<double*>(AllocZeroed(n * sizeof(double)));
    if (!grown) return -1;
    std::memcpy(grown, v->doubles, kept * sizeof(double));
    FreeMemory(v->doubles);
    v->doubles = grown;
  }
  return 0;
}

int ReallocTexts(Variable* v, int64_t new_size) {
  const size_t n = static_cast<size_t>(new_size);
  const size_t old = static_cast<size_t>(v->element_count);
  const size_t kept = old < n ? old : n;
  auto* strings = static_cast<char**>(AllocZeroed(n * sizeof(char*)));
  auto* capacities = static_cast<uint32_t*>(AllocZeroed(n * sizeof(uint32_t)));
  bool ok = strings && capacities;
  // The new elements' empty texts are allocated before anything of the old storage moves, so a
  // failure part way leaves the variable whole.
  for (size_t i = kept; ok && i < n; ++i) {
    strings[i] = static_cast<char*>(AllocZeroed(1));
    capacities[i] = 1;
    ok = strings[i] != nullptr;
  }
  if (!ok) {
    if (strings) {
      for (size_t i = kept; i < n; ++i) FreeMemory(strings[i]);
    }
    FreeMemory(strings);
    FreeMemory(capacities);
    return -1;
  }
  std::memcpy(strings, v->strings, kept * sizeof(char*));
  std::memcpy(capacities, v->string_capacities, kept * sizeof(uint32_t));
  for (size_t i = kept; i < old; ++i) FreeMemory(v->strings[i]);
  FreeMemory(v->strings);
  FreeMemory(v->string_capacities);
  v->strings = strings;
  v->string_capacities = capacities;
  return 0;
}

}  // namespace

int VarArrayRealloc(Variable* variable, int64_t new_size) {
  // The resize command refuses arrays of other shapes before it gets here; a size applied to the
  // first of several dimensions would leave the count and the storage disagreeing.
  if (variable->dimension_count != 1 || variable->element_count == 0) return -1;
  // The new size is checked as a dimension is, before anything is allocated.
  if (new_size <= 0 || new_size > INT32_MAX) {
    ReportScriptError(kErrNoElements, true);
    return -1;
  }
  if (new_size > kMaxElementCount) {
    ReportScriptErrorF(kErrTooManyElements, true, {kMaxElementCount});
    return -1;
  }
  const int result =
      variable->strings ? ReallocTexts(variable, new_size) : ReallocNumbers(variable, new_size);
  if (result < 0) {
    ReportScriptError(kErrOutOfMemory, true);
    return -1;
  }
  variable->dimensions[0] = static_cast<uint32_t>(new_size);
  variable->element_count = new_size;
  return 0;
}

VariableDefWalk BeginVariableDefs(const std::vector<uint8_t>& defs) {
  VariableDefWalk walk{ByteReader(defs.data(), defs.size(), 8), 0};
  walk.remaining = walk.in.U16();
  return walk;
}

int NextVariableDef(VariableDefWalk* walk, VariableDef* def) {
  if (walk->remaining == 0) return 0;
  --walk->remaining;
  ByteReader& in = walk->in;
  *def = VariableDef();
  def->kind = in.U8();
  def->attribute = in.U8();
  def->owner = in.U16();
  def->number = in.U16();
  def->type = in.U8();
  def->dimension_count = in.U8();
  if (def->dimension_count > kMaxDimensions) in.failed = true;
  for (int d = 0; !in.failed && d < def->dimension_count; ++d) def->dimensions[d] = in.U32();
  if (in.failed) {
    ReportErrorF(kErrFileUnreadable, true, {kVariableDefsFile});
    return -1;
  }
  if (def->number >= gVariables.count) {
    ReportError(kErrBadVariableNumber, true);
    return -1;
  }
  if (def->type == kVarTypeInt) {
    def->int_value = static_cast<int64_t>(in.U64());
  } else if (def->type == kVarTypeFloat) {
    def->float_value = in.F64();
  } else if (def->type == kVarTypeString) {
    def->text_expr_length = in.U16();
    def->text_expr = in.data + in.pos;
    in.Skip(def->text_expr_length);
  }
  if (in.failed) {
    ReportErrorF(kErrFileUnreadable, true, {kVariableDefsFile});
    return -1;
  }
  return 1;
}

size_t EvaluateVariableDefText(const VariableDef& def, std::vector<char>* text) {
  text->resize(kInitTextBytes);
  const int64_t length =
      ExprEvalString(text->data(), text->size(), def.text_expr, def.text_expr_length);
  return static_cast<size_t>(length < 0 ? 0 : length);
}

int VarReinit(int32_t scope, uint32_t int_mask, uint32_t float_mask, uint32_t string_mask) {
  VariableDefWalk walk = BeginVariableDefs(gScripts.variable_defs);
  VariableDef def;
  std::vector<char> text;
  int status;
  while ((status = NextVariableDef(&walk, &def)) > 0) {
    bool apply = scope == -1 && def.kind == 1;
    if (apply && def.attribute >= 1 && def.attribute <= 4) {
      const uint32_t mask = def.type == kVarTypeInt      ? int_mask
                            : def.type == kVarTypeFloat  ? float_mask
                            : def.type == kVarTypeString ? string_mask
                                                         : 0;
      apply = (mask >> (def.attribute - 1)) & 1;
    }
    if (!apply) continue;
    Variable* variable = FindVariable(def.number);
    int result = 0;
    if (def.type == kVarTypeInt) {
      result = Allocate(variable, def.type, def.dimension_count, def.dimensions, "", 0);
      for (int64_t i = 0; result == 0 && i < variable->element_count; ++i)
        variable->ints[i] = def.int_value;
    } else if (def.type == kVarTypeFloat) {
      result = Allocate(variable, def.type, def.dimension_count, def.dimensions, "", 0);
      for (int64_t i = 0; result == 0 && i < variable->element_count; ++i)
        variable->doubles[i] = def.float_value;
    } else if (def.type == kVarTypeString) {
      const size_t length = EvaluateVariableDefText(def, &text);
      result =
          Allocate(variable, def.type, def.dimension_count, def.dimensions, text.data(), length);
    }
    if (result != 0) return -1;
    variable->attribute = def.attribute;
  }
  return status;
}

void StrUpperSjis(char* text) {
  for (auto* p = reinterpret_cast<unsigned char*>(text); *p; ++p) {
    if (IsSjisLeadByte(*p)) {
      // A lead byte at the very end has no trail byte to step over.
      if (!p[1]) break;
      ++p;
    } else if (*p >= 'a' && *p <= 'z') {
      *p = static_cast<unsigned char>(*p - ('a' - 'A'));
    }
  }
}

}  // namespace qv
