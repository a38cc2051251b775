# shellcheck shell=bash
# Helpers for end-to-end tests of the headless engine: games built into a work folder that is
# removed however the test ends. Sourced by the test scripts; QV_HEADLESS and QV_TOOLS are set by
# CTest.
set -euo pipefail
QV_REPO=${QV_REPO:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
failures=0
work=$(mktemp -d "${TMPDIR:-/tmp}/qvheadless.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Compiles the scripts of SOURCE (a folder holding *.txt and project.cfg) into GAME/qvbin.
compile_game() {
  local source=$1 game=$2
  mkdir -p "$game"
  "$QV_TOOLS/qvscript" "$source" "$game" >/dev/null
}

# Runs the headless engine on GAME with the headless log in GAME/headless.log; sets RC, OUT (its
# summary line) and LOG (the log as UTF-8 text).
# shellcheck disable=SC2034  # RC is read by the tests
run_headless() {
  local game=$1
  shift
  rm -f "$game/headless.log"
  RC=0
  OUT=$("$QV_HEADLESS" --log "$game/headless.log" "$@" "$game") || RC=$?
  LOG=""
  [ -f "$game/headless.log" ] && LOG=$(iconv -f CP932 -t UTF-8 "$game/headless.log")
  return 0
}

check() {
  local what=$1
  shift
  if "$@"; then
    echo "ok: $what"
  else
    echo "FAILED: $what"
    echo "--- output: $OUT"
    echo "--- log:"
    printf '%s\n' "$LOG"
    failures=$((failures + 1))
  fi
}

log_lacks() { ! grep -qF -- "$1" <<<"$LOG"; }

# The values of variable NUMBER in the variable dump of LOG.
var_values() { sed -n "s/^var\tnumber=$1\t.*\tvalues=//p" <<<"$LOG"; }

finish() {
  [ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
}
