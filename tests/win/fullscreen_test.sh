#!/usr/bin/env bash
# Full screen on a real display-mode switch: runs the RealDisplayModes tests of win_tests on a
# virtual display of their own, 1920x1080 with smaller modes added, and a Wine prefix of their own:
# Wine keeps a changed mode after the process ends and takes it for the desktop's, so the shared
# display of the other tests is never switched. The "bench:" lines of the run also go to the file
# named second, for the benchmark step. It fails unless at least one test ran and none skipped.
# Usage: fullscreen_test.sh WIN_TESTS_EXE BENCH_FILE
set -u
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source-path=SCRIPTDIR source=../../scripts/wine_env.sh
source "$repo/scripts/wine_env.sh"
exe=${1:?usage: fullscreen_test.sh WIN_TESTS_EXE BENCH_FILE}
bench=${2:?usage: fullscreen_test.sh WIN_TESTS_EXE BENCH_FILE}

# A session of our own, whatever the caller runs.
unset QV_ENV_DIR DISPLAY WINEPREFIX QV_WINE_TMPDIR
export QV_SCREEN=1920x1080x24 QV_DISPLAY_MODES="1366x768 1280x720 1024x768"
QV_QUIET=1 qv_env_start || exit 1
trap qv_env_stop EXIT

out=$(mktemp)
QV_REAL_DISPLAY_MODES=1 QV_TIMEOUT=${QV_GAME_TIMEOUT:-400} "$repo/scripts/wine_run.sh" "$exe" \
    --gtest_filter='*RealDisplayModes*' >"$out" 2>&1
rc=$?
cat "$out"
# A filter that matches nothing, or tests that skip (a display not set up as above), would pass
# while testing nothing.
if [ "$rc" -eq 0 ] && ! grep -Eq '^\[==========\] [1-9][0-9]* tests? from .* ran' "$out"; then
  echo "FAILED: no test matched the filter"
  rc=1
fi
if grep -q '^\[  SKIPPED \]' "$out"; then
  echo "FAILED: tests were skipped"
  rc=1
fi
grep '^bench:' "$out" >"$bench" || true
rm -f "$out"
exit "$rc"
