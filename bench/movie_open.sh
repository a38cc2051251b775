#!/usr/bin/env bash
# A movie opened under Wine, through each back-end: the milliseconds the play command takes (the
# script that plays waits on it while the file is read) and the longest frame from just before the
# command to two seconds after it, as a task of its own sees them, beside the 16.7 ms frame period.
# The game measures itself with the millisecond clock sys[1] and leaves the figures in its variable
# dump. Needs the x86_64 build (scripts/build.sh win64) and the native data tools (scripts/build.sh
# native); runs in the Wine environment of the caller, or in one that wine_run.sh starts for it.
# The anchor is the same game without the play command: the longest frame the machine gives it then.
# QV_MOVIE_OTHER names a folder holding another build's qvengine.exe and QVSnp.dll, measured beside
# this one in each round; QV_ROUNDS rounds (default 1).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
win=$repo/out/win64/bin
tools=${QV_TOOLS:-$repo/out/native/tools}
work=$(mktemp -d "${TMPDIR:-/tmp}/qvmovie.XXXXXX")
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/script"
cat >"$work/script/main.txt" <<'EOF'
global int open_ms = 0
global int longest_ms = 0
global int last = 0
global int gap = 0
global int measuring = 1
label SYSTEM_START
wait(frames = 30)
task(task = "frames", label = "FRAMES")
wait(frames = 2)
last = sys[1]
movie(file = "clip.avi", play = 1)
open_ms = sys[1] - last
wait(frames = 120)
measuring = 0
end_program()
label FRAMES
global int frame_last = 0
frame_last = sys[1]
loop -1
  wait(frames = 1)
  gap = sys[1] - frame_last
  if measuring == 1 && gap > longest_ms
    longest_ms = gap
  end if
  frame_last = sys[1]
end loop
EOF
mkdir -p "$work/still"
grep -v '^movie(' "$work/script/main.txt" >"$work/still/main.txt"
"$tools/qvscript" "$work/script" "$work/stage" >/dev/null
"$tools/qvscript" "$work/still" "$work/stage_still" >/dev/null
bash "$repo/demo/make_movie.sh" "$work/clip.avi" 3 640 480

# measure BUILD BACKEND [STAGE]: one run of the game (compiled into STAGE, by default the one that
# plays); prints its two figures.
measure() {
  local build=$1 backend=$2 stage=${3:-$work/stage} game=$work/game
  rm -rf "$game"
  mkdir -p "$game"
  "$tools/qvpack" "$game/data.qpf" "$stage" >/dev/null
  cp "$work/clip.avi" "$build/qvengine.exe" "$build/QVSnp.dll" "$game/"
  if [ "$backend" -eq 0 ]; then
    python3 -c 'import struct, sys
w = [0] * 32; w[2] = w[3] = 1; w[4] = 4
for n in (8, 9, 10, 12, 13, 14, 22): w[n] = 99
open(sys.argv[1], "wb").write(struct.pack("<32I", *w))' "$game/qvcfg.dat"
  fi
  QV_HEADLESS_LOG="Z:$game/run.log" QV_TIMEOUT=60 "$repo/scripts/wine_run.sh" "$game/qvengine.exe" \
    </dev/null >/dev/null 2>&1 || true
  value() { sed -n "s/^var\tnumber=$1\t.*\tvalues=//p" "$game/run.log"; }
  echo "the play command $(value 1000) ms, the longest frame around it $(value 1001) ms"
}

builds=("$win")
[ -z "${QV_MOVIE_OTHER:-}" ] || builds+=("$QV_MOVIE_OTHER")
for round in $(seq "${QV_ROUNDS:-1}"); do
  for build in "${builds[@]}"; do
    label=""
    [ "${#builds[@]}" -eq 1 ] || label="round $round, $build: "
    for backend in 1 0; do
      name=DirectShow
      [ "$backend" -eq 1 ] || name=MCI
      echo "${label}movie open ($name): $(measure "$build" "$backend") (frame period 16.7 ms)"
    done
  done
  figures=$(measure "$win" 1 "$work/stage_still")
  echo "round $round, no movie (the anchor): the longest frame ${figures##*around it }" \
    "(load $(cut -d' ' -f1 /proc/loadavg))"
done
