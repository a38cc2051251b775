// The crash record: when the program dies of an exception nobody handled, the headless log (when it
// is on) gets one "crash" record naming where, so that a crash seen once under a busy machine can be
// found in the source afterwards:
//
//   crash TAB code=0xc0000005 TAB thread=ID TAB role=engine TAB address=qvengine.exe+0x1a2b3
//         TAB access=read TAB target=0x0 TAB frames=qvengine.exe+0x1a2b3 quartz.dll+0x5566 ...
//
// Addresses are module+offset from the module's loaded base (the program may be placed anywhere);
// scripts/crash_lines.sh turns those of our own modules into source lines with the symbol files
// kept beside them. `role` names the thread when it was noted here, else "other"; `access` and
// `target` are given for access violations only. The program then ends as it would have anyway.
#pragma once

namespace qv {

// Installs the handler when the headless log is set; the calling thread is noted as "window".
void InstallCrashReport();
// Notes the calling thread under ROLE (a literal: kept, not copied) for the crash record.
void NoteThreadForCrashReport(const char* role);

}  // namespace qv
