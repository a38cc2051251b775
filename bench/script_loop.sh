#!/usr/bin/env bash
# The script machine on the loops scripts are made of, through the headless engine, beside CPython
# (Debian's /usr/bin/python3, whatever else is on the path) and Lua 5.4 running the same programs in
# the same run, printed as ratios (how many times longer than our engine each takes; above 1 means
# we are faster). The programs:
#   counted  the tight counted loop (`loop N`)
#   while    the same loop in the while form (`if i >= N` / `break` inside `loop -1`)
#   strings  building a text line by line (`s = s + ...`, `s += ...`, a number made text)
#   arrays   reading and writing integer array elements at computed indices
#   calls    a subroutine with parameters and a return value, called every iteration
#   mixed    a call returning a number and a text, kept in arrays and joined onto a text
# Each program leaves its results in variables; the engine's variable dump, Python's and Lua's
# printed results must match, or the benchmark fails. Our time is the frame that runs the loop,
# without start-up; the others time their loop inside the interpreter. Variables are globals in all
# three, as script variables are. Every program runs several rounds in turn and its best round
# counts: on a shared machine a round that lost its processor says nothing about the interpreter.
# Usage: bench/script_loop.sh [SCALE [ROUNDS]]  (SCALE multiplies the iteration counts, default 1;
# needs the bench build: scripts/build.sh bench). QV_BENCH_OUT names another bench build to measure
# (an older engine beside the same programs, for before-and-after figures).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
scale=${1:-1}
rounds=${2:-3}
bench=${QV_BENCH_OUT:-$repo/out/bench}
python=/usr/bin/python3
work=$(mktemp -d "${TMPDIR:-/tmp}/qvloop.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Iterations of each program at scale 1: a few tens of milliseconds of CPython each.
declare -A iterations=([counted]=600000 [while]=600000 [strings]=150000 [arrays]=300000
  [calls]=200000 [mixed]=100000)
for form in "${!iterations[@]}"; do
  iterations[$form]=$(awk -v n="${iterations[$form]}" -v s="$scale" 'BEGIN { printf "%d", n * s }')
done

# --- the engine's programs: globals (numbered from 1000 in order), the loop, subroutines. -------
# The results each program checks, by variable number.
declare -A results=([counted]="1000" [while]="1000" [strings]="1000 1002" [arrays]="1003"
  [calls]="1000" [mixed]="1000 1001 1002")

engine_program() {
  local n=$1
  case $2 in
    counted) cat <<EOF
global int x = 0
global int i = 0
label SYSTEM_START
loop $n
  x = x + i
  i += 1
end loop
EOF
      ;;
    while) cat <<EOF
global int x = 0
global int i = 0
label SYSTEM_START
loop -1
  if i >= $n
    break
  end if
  x = x + i
  i += 1
end loop
EOF
      ;;
    strings) cat <<EOF
global string s = ""
global int i = 0
global int lines = 0
label SYSTEM_START
loop $n
  s = s + "line " + str(i)
  s += ";"
  i += 1
  if i % 200 == 0
    lines += 1
    s = ""
  end if
end loop
EOF
      ;;
    arrays) cat <<EOF
global int a[1000] = 0
global int i = 0
global int j = 0
global int total = 0
label SYSTEM_START
loop $n
  j = i % 1000
  a[j] = a[j] + i
  total += a[(j * 7) % 1000]
  i += 1
end loop
EOF
      ;;
    calls) cat <<EOF
global int x = 0
global int i = 0
label SYSTEM_START
loop $n
  gosub add(x, i)
  x = sys[60][1]
  i += 1
end loop
EOF
      ;;
    mixed) cat <<EOF
global string s = ""
global string names[16] = ""
global int counts[16] = 0
global int i = 0
global int k = 0
label SYSTEM_START
loop $n
  k = i % 16
  gosub name_of(k, "n")
  names[k] = sys[62][1]
  counts[k] += sys[60][1]
  s = s + names[k]
  if i % 100 == 99
    s = ""
  end if
  i += 1
end loop
EOF
      ;;
  esac
  printf 'label IDLE\nwait(frames = 1)\njump IDLE\n'
  printf 'label add\nreturn sys[53][1] + sys[53][2] * 2\n'
  printf 'label name_of\nreturn sys[53][1] * 3, sys[55][1] + str(sys[53][1])\n'
}

# Prints the ms of the headless engine's first frame, in which the script runs its whole loop, and
# leaves the checked results, one a line, in $work/$form/ours.
engine_ms() {
  local form=$1 dir=$work/$1
  mkdir -p "$dir/script"
  engine_program "${iterations[$form]}" "$form" >"$dir/script/main.txt"
  "$bench/tools/qvscript" "$dir/script" "$dir" >/dev/null
  local out
  out=$("$bench/qvheadless" --frames 1 --log "$dir/log" "$dir")
  : >"$dir/ours"
  for number in ${results[$form]}; do
    grep -m1 "^var	number=$number	" "$dir/log" | sed 's/.*	values=//' >>"$dir/ours" ||
      { echo "script_loop: no variable $number after the $form loop: $out" >&2; exit 1; }
  done
  sed -E 's/.* ([0-9.]+) ms in frames/\1/' <<<"$out"
}

# --- CPython: the same programs; prints the ms, then the results as the variable dump writes them.
python_ms() {
  "$python" - "${iterations[$1]}" "$1" "$work/$1/python" <<'PY'
import sys, time
n, form, out = int(sys.argv[1]), sys.argv[2], sys.argv[3]

def add(a, b):
    return a + b * 2

def name_of(k, t):
    return k * 3, t + str(k)

x = i = j = k = total = lines = 0
s = ""
a = [0] * 1000
names = [""] * 16
counts = [0] * 16
start = time.perf_counter()
if form == "counted":
    for _ in range(n):
        x = x + i
        i += 1
elif form == "while":
    while True:
        if i >= n:
            break
        x = x + i
        i += 1
elif form == "strings":
    for _ in range(n):
        s = s + "line " + str(i)
        s += ";"
        i += 1
        if i % 200 == 0:
            lines += 1
            s = ""
elif form == "arrays":
    for _ in range(n):
        j = i % 1000
        a[j] = a[j] + i
        total += a[(j * 7) % 1000]
        i += 1
elif form == "calls":
    for _ in range(n):
        x = add(x, i)
        i += 1
elif form == "mixed":
    for _ in range(n):
        k = i % 16
        number, text = name_of(k, "n")
        names[k] = text
        counts[k] += number
        s = s + names[k]
        if i % 100 == 99:
            s = ""
        i += 1
took = (time.perf_counter() - start) * 1000
results = {"counted": [x], "while": [x], "strings": [s, lines], "arrays": [total],
           "calls": [x], "mixed": [s, "|".join(names), "|".join(map(str, counts))]}[form]
with open(out, "w") as f:
    for value in results:
        print(value, file=f)
print(f"{took:.3f}")
PY
}

lua_ms() {
  lua5.4 - "${iterations[$1]}" "$1" "$work/$1/lua" <<'LUA'
local n, form, out = tonumber(arg[1]), arg[2], arg[3]

function add(a, b)
  return a + b * 2
end

function name_of(k, t)
  return k * 3, t .. tostring(k)
end

x, i, j, k, total, lines = 0, 0, 0, 0, 0, 0
s = ""
a, names, counts = {}, {}, {}
for e = 0, 999 do a[e] = 0 end
for e = 0, 15 do names[e] = ""; counts[e] = 0 end
local start = os.clock()
if form == "counted" then
  for _ = 1, n do
    x = x + i
    i = i + 1
  end
elseif form == "while" then
  while true do
    if i >= n then break end
    x = x + i
    i = i + 1
  end
elseif form == "strings" then
  for _ = 1, n do
    s = s .. "line " .. tostring(i)
    s = s .. ";"
    i = i + 1
    if i % 200 == 0 then
      lines = lines + 1
      s = ""
    end
  end
elseif form == "arrays" then
  for _ = 1, n do
    j = i % 1000
    a[j] = a[j] + i
    total = total + a[(j * 7) % 1000]
    i = i + 1
  end
elseif form == "calls" then
  for _ = 1, n do
    x = add(x, i)
    i = i + 1
  end
elseif form == "mixed" then
  for _ = 1, n do
    k = i % 16
    local number, text = name_of(k, "n")
    names[k] = text
    counts[k] = counts[k] + number
    s = s .. names[k]
    if i % 100 == 99 then s = "" end
    i = i + 1
  end
end
local took = (os.clock() - start) * 1000
local function joined(t)
  local parts = {}
  for e = 0, 15 do parts[#parts + 1] = tostring(t[e]) end
  return table.concat(parts, "|")
end
local results = ({counted = {x}, ["while"] = {x}, strings = {s, lines}, arrays = {total},
                  calls = {x}, mixed = {s, joined(names), joined(counts)}})[form]
local f = io.open(out, "w")
for _, value in ipairs(results) do f:write(tostring(value), "\n") end
f:close()
print(string.format("%.3f", took))
LUA
}

[ -x "$bench/qvheadless" ] || bash "$repo/scripts/build.sh" bench --target qvheadless qvscript >/dev/null
echo "script loops, best of $rounds rounds, load $(cut -d' ' -f1-3 /proc/loadavg):" \
  "ms (ratio to qvengine; above 1: we are faster)"
lowest() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a + 0 < b + 0) ? a : b }'; }
for form in counted while strings arrays calls mixed; do
  ours='' py='' lua=''
  for ((round = 0; round < rounds; round++)); do
    ours=$(lowest "$(engine_ms "$form")" "$ours")
    py=$(lowest "$(python_ms "$form")" "$py")
    lua=$(lowest "$(lua_ms "$form")" "$lua")
  done
  for other in python lua; do
    cmp -s "$work/$form/ours" "$work/$form/$other" || {
      echo "script_loop: the $form results differ from $other's:" >&2
      diff "$work/$form/ours" "$work/$form/$other" | head -c 2000 >&2
      exit 1
    }
  done
  awk -v form="$form" -v n="${iterations[$form]}" -v ours="$ours" -v py="$py" -v lua="$lua" 'BEGIN {
    printf "  %-8s %7d  qvengine %8.1f   python3 %8.1f (%.2fx)   lua5.4 %8.1f (%.2fx)\n",
           form, n, ours, py, py / ours, lua, lua / ours }'
done
