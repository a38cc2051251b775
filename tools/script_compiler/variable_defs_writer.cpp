// The variable definitions, "qvbin\qvv.qbn": the records the engine's variable table is built and
// initialised from.
#include <cstring>

#include "foundation/byte_reader.h"
#include "tools/script_compiler/command_list.h"
#include "tools/script_compiler/script_writer_internal.h"

namespace qv::script_writer {

std::vector<uint8_t> WriteVariableDefs(const Variables& vars) {
  std::vector<uint8_t> out = {'Q', 'V', 'V', 0};
  PutU32(&out, kDataVersion);
  PutU16(&out, static_cast<uint16_t>(vars.system_used.size() + vars.declarations.size()));
  // The engine reads a system variable by the type its record declares: those the scripts name
  // are declared at start-up, ahead of everything else.
  for (uint32_t number : vars.system_used) {
    const SystemVariableEntry* entry = FindSystemVariable(number);
    out.insert(out.end(), {1, 0});
    PutU16(&out, 0);
    PutU16(&out, static_cast<uint16_t>(number));
    out.push_back(entry->type);
    out.push_back(entry->elements ? 1 : 0);
    if (entry->elements) PutU32(&out, entry->elements);
    if (entry->type == kSysText)
      PutU16(&out, 0);
    else
      PutU64(&out, 0);
  }
  for (const Declaration& d : vars.declarations) {
    out.push_back(d.global ? 1 : 2);
    out.push_back(d.attribute);
    PutU16(&out, d.script);
    PutU16(&out, d.info.number);
    out.push_back(static_cast<uint8_t>(d.info.type));
    out.push_back(d.info.dimensions);
    for (uint32_t size : d.sizes) PutU32(&out, size);
    if (d.info.type == ValueType::kInt) {
      PutU64(&out, static_cast<uint64_t>(d.int_value));
    } else if (d.info.type == ValueType::kFloat) {
      uint64_t bits;
      std::memcpy(&bits, &d.float_value, sizeof bits);
      PutU64(&out, bits);
    } else {
      PutU16(&out, static_cast<uint16_t>(d.text_code.size()));
      out.insert(out.end(), d.text_code.begin(), d.text_code.end());
    }
  }
  return out;
}

}  // namespace qv::script_writer
