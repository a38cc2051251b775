#!/usr/bin/env bash
# Runs every test: installs what is missing, builds the native, x86_64 and i686 builds, runs the
# native unit tests, then the Windows tests under Wine (virtual display, private sound server),
# fuzzes every reader of untrusted data for a few seconds, builds the benchmarks and prints their
# figures (with the script loop set beside python3 and lua5.4, and start-up under Wine beside a
# console program).
# Every step runs even when an earlier one failed, so one failure hides no other; only a failed
# setup ends the run, and a step whose build failed is shown as not run. At the end: each step's
# seconds and result, the failed steps and the failed tests, fuzz targets and benchmarks. Exits
# non-zero when anything failed.
#   QV_TEST_LOAD=N  runs N load processes (scripts/test_load.sh) beside the native and Wine tests,
#                   to check that the tests pass on a busy machine
set -uo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
export QV_CACHE=${QV_CACHE:-/var/cache/qvengine}
export QV_REPO=$repo
load=${QV_TEST_LOAD:-}
if [ -n "$load" ] && ! [[ $load =~ ^[1-9][0-9]*$ ]]; then
  echo "test.sh: QV_TEST_LOAD must be a number of processes, not '$load'" >&2
  exit 2
fi
logs=$repo/out/test-logs
mkdir -p "$logs"
# shellcheck source-path=SCRIPTDIR source=wine_env.sh
source "$repo/scripts/wine_env.sh"

start=$SECONDS
steps=()
declare -A result took
failures=()

# Whatever is still running when the run ends or is interrupted: the load and the Wine session.
cleanup() {
  [ -z "$load" ] || bash "$repo/scripts/test_load.sh" stop
  qv_env_stop
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# step NAME [NEEDED STEP...] -- COMMAND...: runs the command as the step NAME, unless a step it
# needs did not pass.
step() {
  local name=$1 need rc=0 t0=$SECONDS
  shift
  steps+=("$name")
  while [ "$1" != -- ]; do
    need=$1
    shift
    if [ "${result[$need]}" != passed ]; then
      echo "== $name: not run ($need ${result[$need]})"
      result[$name]="not run"
      took[$name]=0
      while [ "$1" != -- ]; do shift; done
      return 0
    fi
  done
  shift
  echo "== $name ($((SECONDS - start)) s)"
  "$@" || rc=$?
  took[$name]=$((SECONDS - t0))
  if [ "$rc" -eq 0 ]; then result[$name]=passed; else result[$name]=failed; fi
}

# Runs the command with the test load beside it when QV_TEST_LOAD asks for one. The load belongs
# to this run's shell, so it ends by itself if the run is killed before it can end it.
with_load() {
  [ -n "$load" ] || { "$@"; return; }
  QV_LOAD_OWNER=$$ bash "$repo/scripts/test_load.sh" start "$load" || return 1
  local rc=0
  "$@" || rc=$?
  bash "$repo/scripts/test_load.sh" stop
  return "$rc"
}

# run_ctest BUILD_FOLDER LABEL: runs the build's tests; the names of those that failed go to the
# summary, from the list ctest keeps of them.
run_ctest() {
  local dir=$1 label=$2 rc=0 line
  local failed_list=$dir/Testing/Temporary/LastTestsFailed.log
  rm -f "$failed_list"
  (cd "$dir" && with_load ctest --output-on-failure -j "$(nproc)") || rc=$?
  if [ -f "$failed_list" ]; then
    while IFS= read -r line; do failures+=("$label: ${line#*:}"); done <"$failed_list"
  fi
  return "$rc"
}

wine_tests() {
  qv_env_start || return 1
  local rc=0
  run_ctest "$repo/out/win64" "Wine tests" || rc=$?
  qv_env_stop
  return "$rc"
}

fuzzing() {
  local rc=0 line
  bash "$repo/scripts/fuzz.sh" 2>&1 | tee "$logs/fuzz.log" || rc=$?
  while IFS= read -r line; do
    [[ $line =~ ^fuzzing\ ([a-z0-9_]+)\ failed ]] && failures+=("fuzzing: ${BASH_REMATCH[1]}")
  done <"$logs/fuzz.log"
  # Failed before any target ran: the fuzz build.
  if [ "$rc" -ne 0 ] && ! grep -q '^fuzzing .* failed' "$logs/fuzz.log"; then
    failures+=("fuzzing: the fuzz build")
  fi
  return "$rc"
}

# bench NAME [NEEDED STEP...] -- COMMAND...: one benchmark as a step of its own; a failed one is
# named among the failures.
bench() {
  local name="benchmark $1"
  shift
  step "$name" "$@"
  [ "${result[$name]}" != failed ] || failures+=("benchmarks: ${name#benchmark }")
}

fullscreen_figures() {
  # The Wine tests (win.fullscreen) measured full screen and back on a real display-mode switch.
  local figures=$repo/out/win64/fullscreen_bench.txt
  [ -f "$figures" ] || { echo "no $figures: the Wine test win.fullscreen writes it"; return 1; }
  cat "$figures"
}

# Each step's seconds and result, what failed, and the count.
summary() {
  local name passed=0 failed=0
  # The count is of steps, not of tests: a step is what fails as a whole (a build, a test suite,
  # a benchmark), and the failed tests inside it are listed by name above the count. A step left
  # out because its build failed counts as failed: it did not pass.
  echo
  echo "== summary ($((SECONDS - start)) s)"
  for name in "${steps[@]}"; do
    printf '%6d s  %-8s %s\n' "${took[$name]}" "${result[$name]}" "$name"
    if [ "${result[$name]}" = passed ]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
  done
  if [ "$failed" -gt 0 ]; then
    echo "failed steps:"
    for name in "${steps[@]}"; do
      [ "${result[$name]}" = passed ] || echo "  $name (${result[$name]})"
    done
  fi
  if [ "${#failures[@]}" -gt 0 ]; then
    echo "failed tests, fuzz targets and benchmarks:"
    printf '  %s\n' "${failures[@]}"
  fi
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}

step setup -- bash "$repo/scripts/setup.sh"
if [ "${result[setup]}" != passed ]; then
  echo "test.sh: the setup failed, so nothing can be built or tested"
  summary
  exit 1
fi

step "native build" setup -- bash "$repo/scripts/build.sh" native
step "native tests" "native build" -- run_ctest "$repo/out/native" "native tests"
step "Windows x86_64 build" setup -- bash "$repo/scripts/build.sh" win64
step "Wine tests" "Windows x86_64 build" -- wine_tests
# The i686 build only has to compile and link: the engine and its compression library, not the
# tests, which this machine cannot run.
step "Windows i686 build (link only)" setup -- bash "$repo/scripts/build.sh" win32 --target qvengine qvsnp
step "fuzzing (${QV_FUZZ_SECONDS:-10} s per reader, side by side)" setup -- fuzzing

step "benchmark build" setup -- bash "$repo/scripts/build.sh" bench --target qv_bench qvheadless qvscript
bench engine "benchmark build" -- "$repo/out/bench/bench/qv_bench" --benchmark_min_time=0.05
# The script machine's tight loop beside CPython and Lua 5.4.
bench script_loop "benchmark build" -- bash "$repo/bench/script_loop.sh"
step "Wine session for the benchmarks" "Windows x86_64 build" -- qv_env_start
win=("Windows x86_64 build" "Wine session for the benchmarks")
# Start-up under Wine beside a console program's floor.
bench startup "${win[@]}" "native build" -- bash "$repo/bench/startup.sh"
# The input poll with joystick polling off and on, beside the 60 Hz frame.
bench input_poll "${win[@]}" -- bash "$repo/bench/input_poll.sh"
# A sub-window and a 256 x 256 cursor made from a picture, beside the 60 Hz frame.
bench window_commands "${win[@]}" -- bash "$repo/bench/window_commands.sh"
# Full screen and back on a real display-mode switch, beside the 60 Hz frame.
bench fullscreen "Windows x86_64 build" -- fullscreen_figures
# A registry read beside the bare system calls.
bench registry_read "${win[@]}" -- bash "$repo/bench/registry_read.sh"
# The main window's size handlers in a drag, beside a window without them and the 60 Hz frame.
bench window_sizing "${win[@]}" -- bash "$repo/bench/window_sizing.sh"
# A 1280 x 720 picture into texture tiles and a render target read back, beside memcpy.
bench tile_upload "${win[@]}" -- bash "$repo/bench/tile_upload.sh"
# A 1280 x 720 frame drawn by Direct3D and read back, beside the processor's frame of the scene.
bench d3d_frame "${win[@]}" -- bash "$repo/bench/d3d_frame.sh"
# A movie opened through each back-end: the play command and the longest frame, beside 60 Hz.
bench movie_open "${win[@]}" "native build" -- bash "$repo/bench/movie_open.sh"
qv_env_stop

summary
