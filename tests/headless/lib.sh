# shellcheck shell=bash
# Helpers for end-to-end tests of the headless engine: games built into a work folder that is
# removed however the test ends. The checks and the log readers are the Wine tests' own. Sourced by
# the test scripts; QV_HEADLESS and QV_TOOLS are set by CTest.
# shellcheck source=tests/wine/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../wine/lib.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/qvheadless.XXXXXX")
# The headless engine is built with the address checker, whose leak checker runs when a run ends:
# it is switched on whatever the environment says, and a leak ends the run with its own exit code,
# which fails the test (run_headless counts it as a failed check of its own).
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=1"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}exitcode=23"
trap 'rm -rf "$work"' EXIT

# Compiles the scripts of SOURCE (a folder holding *.txt and project.cfg) into GAME/qvbin.
compile_game() {
  local source=$1 game=$2
  mkdir -p "$game"
  "$QV_TOOLS/qvscript" "$source" "$game" >/dev/null
}

# Runs the headless engine on GAME with the headless log in GAME/headless.log; sets RC, OUT (its
# summary line) and LOG (the log as UTF-8 text).
# shellcheck disable=SC2034  # RC and OUT are read by the tests
run_headless() {
  local game=$1
  shift
  rm -f "$game/headless.log"
  RC=0
  OUT=$("$QV_HEADLESS" --log "$game/headless.log" "$@" "$game") || RC=$?
  LOG=""
  [ -f "$game/headless.log" ] && LOG=$(iconv -f CP932 -t UTF-8 "$game/headless.log")
  check "nothing leaked (the leak checker's report is above)" [ "$RC" -ne 23 ]
  return 0
}
