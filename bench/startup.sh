#!/usr/bin/env bash
# Start-up under Wine: launch to the first presented frame of a packed game (the demo), beside the
# floor of a console program that only prints its usage (qvpack.exe without arguments), measured in
# the same run, rounds alternating, as medians and their ratio. The game's own `timeline` records
# (QV_TIMELINE, see the README's headless log) give the steps' times inside the process; the
# median of each is printed below the figures, after the median of our own steps (program start to
# first frame) taken run by run.
# Usage: bench/startup.sh [ROUNDS [ENGINE.exe...]]  (default: 3 rounds of out/win64/bin/qvengine.exe;
# more engines, e.g. an older build, are measured in the same rounds. Needs the x86_64 build,
# scripts/build.sh win64, and the native data tools, scripts/build.sh native; runs in the Wine
# environment of the caller, or starts one.)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-3}
shift $(($# > 0 ? 1 : 0))
win=$repo/out/win64/bin
engines=("$@")
((${#engines[@]})) || engines=("$win/qvengine.exe")
tools=${QV_TOOLS:-$repo/out/native/tools}
work=$(mktemp -d "${TMPDIR:-/tmp}/qvstart.XXXXXX")

# shellcheck source-path=SCRIPTDIR source=../scripts/wine_env.sh
source "$repo/scripts/wine_env.sh"
own_env=0
if [[ -z ${QV_ENV_DIR:-} ]]; then
  QV_QUIET=1 qv_env_start
  own_env=1
fi
cleanup() {
  [[ -n ${game:-} ]] && kill "$game" 2>/dev/null && wait "$game" 2>/dev/null
  ((own_env)) && qv_env_stop
  rm -rf "$work"
}
trap cleanup EXIT

# The demo, packed as a game author ships it: no script compiler is started.
mkdir -p "$work/stage"
"$tools/qvscript" "$repo/demo/script" "$work/stage" >/dev/null
python3 "$repo/demo/make_pictures.py" "$work/stage" "$tools/qvframes"
cp "$repo/demo/data/"* "$work/stage/"
"$tools/qvpack" "$work/data.qpf" "$work/stage" >/dev/null
for e in "${!engines[@]}"; do
  mkdir -p "$work/game$e"
  cp "$work/data.qpf" "$win/QVSnp.dll" "$work/game$e/"
  cp "${engines[$e]}" "$work/game$e/qvengine.exe"
done

now_ms() { echo "${EPOCHREALTIME/./}" | awk '{ printf "%.1f", $1 / 1000 }'; }

# ms from launch to the exit of the console program.
floor_ms() {
  local start
  start=$(now_ms)
  "$repo/scripts/wine_run.sh" "$win/qvpack.exe" >/dev/null 2>&1 || true
  awk -v a="$start" -v b="$(now_ms)" 'BEGIN { printf "%.1f", b - a }'
}

# ms from launch until the game's first frame is in its log (written right after the frame is
# presented); the game is then ended. Its timeline records are kept in $work/timelineN.
game_ms() {
  local n=$1 log=$work/game$1/headless.log start end
  rm -f "$log"
  start=$(now_ms)
  QV_HEADLESS_LOG="Z:$log" QV_TIMELINE=1 QV_TIMEOUT=30 \
    "$repo/scripts/wine_run.sh" "$work/game$n/qvengine.exe" </dev/null >/dev/null 2>&1 &
  game=$!
  until grep -qs 'step=FirstFramePresented' "$log"; do
    kill -0 "$game" 2>/dev/null || { echo "startup: the game ended before its first frame" >&2; exit 1; }
    sleep 0.002
  done
  end=$(now_ms)
  kill "$game" 2>/dev/null || true
  wait "$game" 2>/dev/null || true
  game=
  grep '^timeline' "$log" >>"$work/timeline$n"
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }'
}

# ms figures: median (lowest-highest).
summary() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
  m = int((NR + 1) / 2); med = (NR % 2) ? v[m] : (v[m] + v[m + 1]) / 2
  printf "%.1f (%.1f-%.1f)", med, v[1], v[NR] }'; }

floor_ms >/dev/null  # the first Wine start of a session loads what later ones find ready
floors=()
declare -A games
for ((round = 0; round < rounds; round++)); do
  floors+=("$(floor_ms)")
  # Each round starts with the next engine: a launch right after another game ended runs beside
  # what the system still clears up of it, so no engine always takes that place.
  for ((i = 0; i < ${#engines[@]}; i++)); do
    e=$(((round + i) % ${#engines[@]}))
    games[$e]+=" $(game_ms "$e")"
  done
done
floor=$(summary "${floors[@]}")
# An engine's name in the figures: its file name, or its whole path when several builds share it.
engine_name() {
  if ((${#engines[@]} > 1)); then echo "${engines[$1]}"; else basename "${engines[$1]}"; fi
}
echo "start-up under Wine, $rounds rounds, ms: median (lowest-highest)"
echo "  console floor (qvpack.exe, usage only)  $floor"
for e in "${!engines[@]}"; do
  # shellcheck disable=SC2086  # the figures are words
  ours=$(summary ${games[$e]})
  awk -v name="$(engine_name "$e")" -v ours="$ours" -v floor="$floor" 'BEGIN {
    printf "  %s, launch to first frame  %s   ratio to the floor %.2fx\n", name, ours, ours / floor }'
done
# Our own steps: from the program's first code to its first presented frame, run by run.
for e in "${!engines[@]}"; do
  # shellcheck disable=SC2046  # the figures are words
  own=$(summary $(awk -F'\t' '{ sub(/^step=/, "", $2); sub(/^ms=/, "", $3) }
    $2 == "ProgramStart" { start = $3 } $2 == "FirstFramePresented" { print $3 - start }' "$work/timeline$e"))
  echo "  $(engine_name "$e"), our own steps (program start to first frame)  $own"
done
for e in "${!engines[@]}"; do
  echo "  $(engine_name "$e"), inside the process (median ms since its start; step: its end):"
  awk -F'\t' '{ sub(/^step=/, "", $2); sub(/^ms=/, "", $3); if (!($2 in seen)) { seen[$2] = 1; order[++n] = $2 }
                v[$2] = v[$2] " " $3 }
    END { for (i = 1; i <= n; i++) { k = split(substr(v[order[i]], 2), a, " ")
            for (x = 1; x <= k; x++) for (y = x + 1; y <= k; y++) if (a[y] + 0 < a[x] + 0) { t = a[x]; a[x] = a[y]; a[y] = t }
            m = (k % 2) ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2
            printf "    %-32s %8.1f\n", order[i], m } }' "$work/timeline$e"
done
