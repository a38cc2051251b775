// Task commands: scripts start, restart and remove tasks beside the main task and ask about them.
// A task's control state travels as a snapshot text, which a later start can restore.
//
// A snapshot writes every number as letters, one 'a'..'p' per nibble, most significant first:
// eight marker bytes 01..08, the block depth and per open block its saved loop depth, head and end;
// the call depth and per open call its saved block and loop depths, return index and return
// script; the loop depth and per open loop its saved block depth, body start, end, counter and
// limit (their low 32 bits); text-block word 1; the next instruction; then the length and bytes of
// the script's name. A snapshot comes from a script's text, so restoring checks all of it (marker,
// letters, depths, the name) before the task changes.
#pragma once

#include <cstdint>
#include <string>

#include "script/script_task.h"

namespace qv {

// The longest snapshot: 63 frames of each stack and a name of kSnapshotMaxName bytes.
inline constexpr size_t kSnapshotMaxName = 262;
inline constexpr size_t kSnapshotMaxBytes = 38 + 63 * (18 + 20 + 34) + kSnapshotMaxName;

// Writes the task's snapshot into *out. Its length, or -1 when either is missing.
int BuildTaskSnapshot(std::string* out, const ScriptTask* task);
// Restores a snapshot into the task. The bytes read; 0 after a reported error (900000 for damaged
// text, 102130 for a name no script has, 100010), the task unchanged; -1 when either is missing.
int RestoreTaskSnapshot(const char* text, size_t length, ScriptTask* task);

int8_t CmdTaskStart();
int8_t CmdTaskDelete();
int8_t CmdTaskQuery();

}  // namespace qv
