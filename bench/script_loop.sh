#!/usr/bin/env bash
# The script machine's tight loop through the headless engine, beside CPython and Lua 5.4 running
# the same loop in the same run, printed as ratios (how many times longer than our engine each
# takes). Two forms: the counted loop (`loop N`) and the while form (`if i >= N` / `break` inside
# `loop -1`). Our time is the frame that runs the loop, without start-up; the others time their
# loop inside the interpreter. Variables are globals in all three, as script variables are.
# Usage: bench/script_loop.sh [ITERATIONS [ROUNDS]]  (needs the bench build: scripts/build.sh bench)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
count=${1:-3000000}
rounds=${2:-3}
bench=$repo/out/bench
work=$(mktemp -d "${TMPDIR:-/tmp}/qvloop.XXXXXX")
trap 'rm -rf "$work"' EXIT

# ms of the headless engine's first frame, in which the script runs its whole loop.
engine_ms() {
  local form=$1 body=$2
  mkdir -p "$work/$form/script"
  printf 'global int x = 0\nglobal int i = 0\nlabel SYSTEM_START\n%s\nlabel IDLE\nwait(frames = 1)\njump IDLE\n' \
    "$body" >"$work/$form/script/main.txt"
  "$bench/tools/qvscript" "$work/$form/script" "$work/$form" >/dev/null
  local out
  out=$("$bench/qvheadless" --frames 1 --log "$work/$form/log" "$work/$form")
  # The loop must have run to its end: x is the sum of 0 .. count - 1.
  grep -q "^var	number=1000	type=int	dims=	values=$((count * (count - 1) / 2))$" "$work/$form/log" ||
    { echo "script_loop: the $form loop did not finish: $out" >&2; exit 1; }
  sed -E 's/.* ([0-9.]+) ms in frames/\1/' <<<"$out"
}

python_ms() {
  python3 - "$count" "$1" <<'PY'
import sys, time
n, form = int(sys.argv[1]), sys.argv[2]
x = i = 0
start = time.perf_counter()
if form == "counted":
    for _ in range(n):
        x = x + i
        i += 1
else:
    while True:
        if i >= n:
            break
        x = x + i
        i += 1
print(f"{(time.perf_counter() - start) * 1000:.3f}")
PY
}

lua_ms() {
  lua5.4 - "$count" "$1" <<'LUA'
local n, form = tonumber(arg[1]), arg[2]
x, i = 0, 0
local start = os.clock()
if form == "counted" then
  for _ = 1, n do
    x = x + i
    i = i + 1
  end
else
  while true do
    if i >= n then break end
    x = x + i
    i = i + 1
  end
end
print(string.format("%.3f", (os.clock() - start) * 1000))
LUA
}

[ -x "$bench/qvheadless" ] || bash "$repo/scripts/build.sh" bench --target qvheadless qvscript >/dev/null
counted=$(printf 'loop %s\n  x = x + i\n  i += 1\nend loop' "$count")
while_form=$(printf 'loop -1\n  if i >= %s\n    break\n  end if\n  x = x + i\n  i += 1\nend loop' "$count")
echo "script loop, $count iterations, best of $rounds rounds: ms (ratio to qvengine)"
# Each program runs the loop in several rounds, in turn, and its best round counts: on a shared
# machine a round that lost its processor says nothing about the interpreter.
lowest() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a + 0 < b + 0) ? a : b }'; }
for form in counted while; do
  ours='' py='' lua=''
  for ((round = 0; round < rounds; round++)); do
    if [ "$form" = counted ]; then body=$counted; else body=$while_form; fi
    ours=$(lowest "$(engine_ms "$form" "$body")" "$ours")
    py=$(lowest "$(python_ms "$form")" "$py")
    lua=$(lowest "$(lua_ms "$form")" "$lua")
  done
  awk -v form="$form" -v ours="$ours" -v py="$py" -v lua="$lua" 'BEGIN {
    printf "  %-8s qvengine %9.1f   python3 %9.1f (%.2fx)   lua5.4 %9.1f (%.2fx)\n",
           form, ours, py, py / ours, lua, lua / ours }'
done
