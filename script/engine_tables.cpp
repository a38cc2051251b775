#include "script/engine_tables.h"

#include "foundation/error_report.h"
#include "script/command_table.h"
#include "script/expr_eval.h"
#include "script/scheduler.h"
#include "script/system_vars.h"

namespace qv {

void InitEngineTables() {
  RegisterExprEvalEntries();
  RegisterExprOps(1);
  RegisterSysVarGetters();
  FillCommandHandlerTable();
  gErrorReport.position_source = CurrentScriptPosition;
}

}  // namespace qv
