#!/usr/bin/env bash
# A movie opened under Wine, through each back-end: the milliseconds the play command takes (the
# graph is built and the file opened while the frame waits) and the longest frame of the two
# seconds that follow, beside the 16.7 ms frame period. The game measures itself with the
# millisecond clock sys[1] and leaves the figures in its variable dump. Needs the x86_64 build
# (scripts/build.sh win64) and the native data tools (scripts/build.sh native); runs in the Wine
# environment of the caller, or in one that wine_run.sh starts for it.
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
label SYSTEM_START
wait(frames = 30)
last = sys[1]
movie(file = "clip.avi", play = 1)
open_ms = sys[1] - last
loop 120
  wait(frames = 1)
  gap = sys[1] - last
  if gap > longest_ms
    longest_ms = gap
  end if
  last = sys[1]
end loop
end_program()
EOF
"$tools/qvscript" "$work/script" "$work/stage" >/dev/null
bash "$repo/demo/make_movie.sh" "$work/clip.avi" 3 640 480

for backend in 1 0; do
  game=$work/game$backend
  mkdir -p "$game"
  "$tools/qvpack" "$game/data.qpf" "$work/stage" >/dev/null
  cp "$work/clip.avi" "$win/qvengine.exe" "$win/QVSnp.dll" "$game/"
  if [ "$backend" -eq 0 ]; then
    python3 -c 'import struct, sys
w = [0] * 32; w[2] = w[3] = 1; w[4] = 4
for n in (8, 9, 10, 12, 13, 14, 22): w[n] = 99
open(sys.argv[1], "wb").write(struct.pack("<32I", *w))' "$game/qvcfg.dat"
  fi
  QV_HEADLESS_LOG="Z:$game/run.log" QV_TIMEOUT=60 "$repo/scripts/wine_run.sh" "$game/qvengine.exe" \
    </dev/null >/dev/null 2>&1 || true
  value() { sed -n "s/^var\tnumber=$1\t.*\tvalues=//p" "$game/run.log"; }
  name=DirectShow
  [ "$backend" -eq 1 ] || name=MCI
  echo "movie open ($name): the play command $(value 1000) ms, the longest frame after it $(value 1001) ms (frame period 16.7 ms)"
done
