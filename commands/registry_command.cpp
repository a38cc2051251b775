// The registry read. A key path that names no root key is taken as a mistake of the script and
// leaves the variable alone; a key or value that cannot be read (missing, refused, longer than the
// buffer) is an answer of its own: 0, 0.0 or the empty text. A text variable gets the value's bytes
// as text; a number variable gets the number of a 32-bit or 64-bit value and 0 for other types.
#include "commands/registry_command.h"

#include "foundation/engine_state.h"
#include "script/bind_args.h"
#include "script/command_codes.h"
#include "script/variables.h"
#include "system/registry.h"

namespace qv {

int8_t CmdRegistryRead() {
  if (BindCommandArgs(kCmdCodeRegistryRead) != 0) return -1;
  // Without a key path there is no key, and the read below fails.
  RegistryPath path;
  const BoundArg* key = ArgById(kRegistryReadKey);
  if (key && !ParseRegistryPath(key->text, &path)) return 0;
  const BoundArg* out = ArgById(kRegistryReadResult);
  if (!out) return 0;
  const BoundArg* name = ArgById(kRegistryReadName);
  RegistryValue value;
  if (!key || RegistryQueryValue(path.root, path.subkey, name ? name->text.c_str() : nullptr,
                                 &value) != 0) {
    VarSetNothing(out->variable, out->element);
  } else if (const Variable* variable = FindVariable(out->variable);
             variable && variable->type == kVarTypeString) {
    const std::string_view text = RegistryValueText(value);
    VarSetStringBytes(out->variable, out->element, text.data(), text.size());
  } else {
    VarSetIntElement(out->variable, out->element, RegistryValueNumber(value));
  }
  return StopRequested() ? -1 : 0;
}

}  // namespace qv
