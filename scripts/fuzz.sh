#!/usr/bin/env bash
# Fuzzes every reader of untrusted data: builds the fuzz build, then runs each libFuzzer program
# (or those named) from a copy of its corpus folder fuzz/corpus/<target>, with its dictionary
# fuzz/dict/<target>.dict when there is one, and prints how many inputs each ran, with libFuzzer's
# last coverage, feature, corpus, executions-a-second and memory figures.
#   QV_FUZZ_SECONDS  seconds per target (default 10; the long run is 600 or more)
#   QV_FUZZ_JOBS     targets at a time (default all of them side by side)
#   QV_FUZZ_TIMEOUT  seconds one input may take before it counts as a failure (default 30)
# A failing input is kept in out/fuzz-crashes/<target>-crash-..., -timeout-..., -oom-...; inputs
# slower than 10 s are kept there as <target>-slow-unit-... without failing the run. Mend the
# reader, then add the input to fuzz/corpus/<target>, which the native tests replay.
# Exits non-zero when any target failed.
#   bash scripts/fuzz.sh [target ...]
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
seconds=${QV_FUZZ_SECONDS:-10}
timeout=${QV_FUZZ_TIMEOUT:-30}

bash "$repo/scripts/build.sh" fuzz --target fuzz/all
crashes=$repo/out/fuzz-crashes
mkdir -p "$crashes"

fuzzers=()
if [ $# -gt 0 ]; then
  for name in "$@"; do fuzzers+=("$repo/out/fuzz/fuzz/$name"); done
else
  fuzzers=("$repo"/out/fuzz/fuzz/fuzz_*)
fi
jobs=${QV_FUZZ_JOBS:-${#fuzzers[@]}}

declare -A name_of work_of
running=0
failed=0

# Waits for one target to end and reports it.
finish_one() {
  local pid rc=0
  wait -n -p pid || rc=$?
  local name=${name_of[$pid]} work=${work_of[$pid]}
  if [ "$rc" -eq 0 ]; then
    local slow
    slow=$(find "$crashes" -name "$name-slow-unit-*" | wc -l)
    # libFuzzer's last status line: coverage, features, corpus, executions a second, memory.
    local status
    status=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$work.log" | sed -E 's/^#[0-9]+[[:space:]]+DONE[[:space:]]+//')
    echo "$name: $(grep -E '^Done' "$work.log")${status:+; $status}$([ "$slow" -eq 0 ] || echo ", $slow slow inputs kept")"
  else
    tail -n 40 "$work.log"
    echo "fuzzing $name failed; the input is in out/fuzz-crashes"
    failed=1
  fi
  rm -rf "$work" "$work.log"
  running=$((running - 1))
}

for fuzzer in "${fuzzers[@]}"; do
  while [ "$running" -ge "$jobs" ]; do finish_one; done
  name=$(basename "$fuzzer")
  work=$(mktemp -d)
  cp -r "$repo/fuzz/corpus/$name/." "$work/" 2>/dev/null || true
  options=(-max_total_time="$seconds" -timeout="$timeout" -print_final_stats=0
    -artifact_prefix="$crashes/$name-")
  dict=$repo/fuzz/dict/$name.dict
  [ ! -f "$dict" ] || options+=(-dict="$dict")
  "$fuzzer" "${options[@]}" "$work" >"$work.log" 2>&1 &
  name_of[$!]=$name
  work_of[$!]=$work
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do finish_one; done
exit "$failed"
