#!/usr/bin/env bash
# The crash record: a program with the engine's crash handler installed crashes on purpose
# (crash_child.cpp), through a write on a thread of its own and through a call into nowhere. The
# headless log then holds one record naming the exception, the thread that faulted, its role, and
# where: module+offset of the faulting instruction and of every caller, which
# scripts/crash_lines.sh turns into the functions of the source. The program ends as a crash does.
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"

child=$QV_VARIANTS/crash_child.exe
# Runs the child with MODE; sets RC, LOG, THREAD (the id it announced) and LINES (the record read
# back into source lines).
crash() {
  local dir
  dir=$(new_temp_folder crash)
  RC=0
  THREAD=$(QV_HEADLESS_LOG="Z:$dir/headless.log" "$QV_REPO/scripts/wine_run.sh" "$child" "$1" \
    2>/dev/null </dev/null | tr -d '\r') || RC=$?
  LOG=$(cat "$dir/headless.log" 2>/dev/null || true)
  LINES=$(bash "$QV_REPO/scripts/crash_lines.sh" "$dir/headless.log" "$QV_VARIANTS")
  echo "$LINES"
}
field() { tr '\t' '\n' <<<"$LOG" | sed -n "s/^$1=//p"; }
# The source line of frame N, as crash_lines.sh printed it.
frame_line() { sed -n "s/^  #$1 //p" <<<"$LINES"; }

for case in "write worker WriteThroughNull WorkerThread" "call window 0x0 CallThroughNull"; do
  read -r mode role first caller <<<"$case"
  crash "$mode"
  check "$mode: the program ends as an access violation does ($RC)" [ "$RC" -eq 5 ]
  check "$mode: one crash record" [ "$(grep -c $'^crash\t' <<<"$LOG")" -eq 1 ]
  check "$mode: the exception, the thread and its role" \
    [ "$(field code) $(field thread) $(field role)" = "0xc0000005 $THREAD $role" ]
  if [ "$mode" = write ]; then
    check "$mode: a write to address 0" [ "$(field access) $(field target)" = "write 0x0" ]
    check "$mode: the faulting place is the function that wrote ($(frame_line 0))" \
      grep -q "crash_child.exe+0x[0-9a-f]* *$first.*crash_child.cpp:" <<<"$(frame_line 0)"
  else
    check "$mode: a call to address 0" [ "$(field access) $(field address)" = "execute 0x0" ]
  fi
  check "$mode: the walk reaches the caller ($caller)" grep -q "^  #[1-3] crash_child.exe+.* $caller" \
    <<<"$LINES"
done
finish
