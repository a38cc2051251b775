/*
 * Fills the engine's function tables in sequence, then gives error reports their source of script
 * position.
 */
#include "script/engine_tables.h"

#include "foundation/error_report.h"
#include "script/assign_ops.h"
#include "script/command_table.h"
#include "script/control_flow.h"
#include "script/expr_eval.h"
#include "script/scheduler.h"
#include "script/system_vars.h"

namespace qv {

void InitEngineTables() {
  RegisterExprEvalEntries();
  RegisterExprOps(1);
  RegisterSysVarGetters();
  // Must follow the general getters, since it replaces whatever slots 53 to 66 held.
  RegisterCallFrameSysVars();
  RegisterAssignOps();
  FillCommandTables();
  CommandEnableTable.fill(1);
  gErrorReport.position_source = CurrentScriptPosition;
}

}  // namespace qv
