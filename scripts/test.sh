#!/usr/bin/env bash
# Runs every test: installs what is missing, builds the native, x86_64 and i686 builds, runs the
# native unit tests, then the Windows tests under Wine (virtual display, private sound server),
# fuzzes every reader of untrusted data for a few seconds, builds the benchmarks and prints their
# figures (with the script loop set beside python3 and lua5.4, and start-up under Wine beside a
# console program). Exits non-zero on any failure.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
export QV_CACHE=${QV_CACHE:-/var/cache/qvengine}
start=$SECONDS
step() { echo "== $* ($((SECONDS - start)) s)"; }

step setup
bash "$repo/scripts/setup.sh"

step "native build and unit tests"
bash "$repo/scripts/build.sh" native
(cd "$repo/out/native" && ctest --output-on-failure -j "$(nproc)")

step "Windows x86_64 build"
bash "$repo/scripts/build.sh" win64

step "Windows tests under Wine"
# shellcheck source-path=SCRIPTDIR source=wine_env.sh
source "$repo/scripts/wine_env.sh"
qv_env_start
trap qv_env_stop EXIT
export QV_REPO=$repo
(cd "$repo/out/win64" && ctest --output-on-failure -j "$(nproc)")
qv_env_stop
trap - EXIT

step "Windows i686 build (link only)"
bash "$repo/scripts/build.sh" win32

step "fuzzing (${QV_FUZZ_SECONDS:-10} s per reader, side by side)"
bash "$repo/scripts/build.sh" fuzz --target fuzz/all
# A crash leaves its input in out/fuzz-crashes; add it to fuzz/corpus/<target> once fixed.
mkdir -p "$repo/out/fuzz-crashes"
names=() works=() pids=()
for fuzzer in "$repo"/out/fuzz/fuzz/fuzz_*; do
  name=$(basename "$fuzzer")
  work=$(mktemp -d)
  cp -r "$repo/fuzz/corpus/$name/." "$work/" 2>/dev/null || true
  "$fuzzer" -max_total_time="${QV_FUZZ_SECONDS:-10}" -print_final_stats=0 \
    -artifact_prefix="$repo/out/fuzz-crashes/$name-" "$work" >"$work.log" 2>&1 &
  names+=("$name") works+=("$work") pids+=($!)
done
fuzz_failed=0
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    echo "${names[$i]}: $(grep -E '^Done' "${works[$i]}.log")"
  else
    tail -n 40 "${works[$i]}.log"
    echo "fuzzing ${names[$i]} failed; the input is in out/fuzz-crashes"
    fuzz_failed=1
  fi
  rm -rf "${works[$i]}" "${works[$i]}.log"
done
[ "$fuzz_failed" -eq 0 ] || exit 1

step "benchmarks"
bash "$repo/scripts/build.sh" bench --target qv_bench qvheadless qvscript
"$repo/out/bench/bench/qv_bench" --benchmark_min_time=0.05
# The script machine's tight loop beside CPython and Lua 5.4.
bash "$repo/bench/script_loop.sh"
# Start-up under Wine beside a console program's floor.
qv_env_start
trap qv_env_stop EXIT
bash "$repo/bench/startup.sh"
qv_env_stop
trap - EXIT

step "all tests passed"
