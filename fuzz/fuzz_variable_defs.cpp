// The variable definitions of a game ("qvbin\qvv.qbn"): start-up variables, a script's own
// variables and the reset to initial values must refuse any damage with a numbered error, and
// allocate only what the element limit allows. The first three bytes choose the table's size,
// the script whose variables are set and the masks of the reset; the file follows.
#include <cstdint>
#include <vector>

#include "foundation/engine_state.h"
#include "foundation/error_report.h"
#include "fuzz/fuzz_support.h"
#include "script/expr_eval.h"
#include "script/script_loader.h"
#include "script/system_vars.h"
#include "script/variables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready =
      (qv::fuzz::QuietReports(), qv::ResetExprEval(), qv::RegisterSysVarGetters(), true);
  (void)ready;
  if (size < 3) return 0;
  qv::ResetErrorReport();
  const uint32_t highest = qv::kFirstScriptVariable + 4u * data[0];
  const int32_t script = data[1] & 0x7F;
  const uint32_t int_mask = data[2] & 0xF, float_mask = data[2] >> 4 & 0xF;
  const uint32_t string_mask = data[1] >> 7 ? 0xF : 0x5;
  qv::gScripts.variable_defs.assign(data + 3, data + size);
  if (qv::AllocVariableTable(highest) == 0 && qv::InitScriptVariables(-1) == 0) {
    qv::InitScriptVariables(script);
    qv::VarReinit(-1, int_mask, float_mask, string_mask);
    qv::VarReinit(script, int_mask, float_mask, string_mask);
  }
  qv::ResetVariables();
  qv::gScripts.variable_defs.clear();
  qv::StopFlag = 0;
  return 0;
}
