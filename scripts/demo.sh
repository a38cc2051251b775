#!/usr/bin/env bash
# Runs the demo game: installs what is missing, builds the x86_64 engine and the data tools, builds
# the demo's data folder in out/demo and starts the engine on it under Wine. With a usable X display the window
# opens there and the demo runs until it is closed; without one (a server, CI) it runs on a virtual
# display until the scene is up (QV_DEMO_WAIT seconds at most, default 300), saves a screenshot to
# out/demo/screenshot.png and ends. With --gpu our E-mote
# stand-ins go beside the engine, which makes Direct3D draw the texture layers: a ball spins and
# zooms, drawn by the GPU, and an E-mote character glows over the scene.
set -euo pipefail
gpu=0
[ "${1:-}" = --gpu ] && gpu=1
repo=$(cd "$(dirname "$0")/.." && pwd)
export QV_CACHE=${QV_CACHE:-/var/cache/qvengine}

bash "$repo/scripts/setup.sh"
bash "$repo/scripts/build.sh" win64 --target qvengine qvsnp
bash "$repo/scripts/build.sh" native --target qvscript qvpack qvframes qvdemosounds

# The demo game (demo/) is built as a game author builds one: its scripts compiled by the script
# writer, its pictures drawn by demo/make_pictures.py (the gull's frames written into a frame
# sequence by qvframes), its sounds encoded by demo/make_sounds.cpp, its data files (demo/data)
# copied as they are, and all packed into one pack file, so the engine starts no script compiler.
demo=$repo/out/demo
stage=$repo/out/demo-data
rm -rf "$demo" "$stage"
mkdir -p "$demo" "$stage"
"$repo/out/native/tools/qvscript" "$repo/demo/script" "$stage"
python3 "$repo/demo/make_pictures.py" "$stage" "$repo/out/native/tools/qvframes"
cp "$repo/demo/data/"* "$stage/"
if [ "$gpu" = 1 ]; then
  # The E-mote character's motion data, in the format of our stand-in library.
  python3 "$repo/outside/qvemote/make_test_psb.py" "$stage/chara.psb" --colour 0xFFB060 \
    --timeline breath=90
fi
"$repo/out/native/tools/qvdemosounds" "$stage"
"$repo/out/native/tools/qvpack" "$demo/data.qpf" "$stage"
cp "$repo/out/win64/bin/qvengine.exe" "$repo/out/win64/bin/QVSnp.dll" "$demo/"
if [ "$gpu" = 1 ]; then
  bash "$repo/scripts/build.sh" win64 --target qvemote emotedriver
  cp "$repo/out/win64/outside_tools/QVEmote.dll" "$repo/out/win64/outside_tools/emotedriver.dll" \
    "$demo/"
fi
# The intro movie is a loose file: movies are never read from packs.
bash "$repo/demo/make_movie.sh" "$demo/intro.avi" 3 640 480

# shellcheck source-path=SCRIPTDIR source=wine_env.sh
source "$repo/scripts/wine_env.sh"
if [ -n "${DISPLAY:-}" ] && command -v xdpyinfo >/dev/null && xdpyinfo >/dev/null 2>&1; then
  export WINEPREFIX=$QV_CACHE/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES=winedbg.exe=d
  export LC_ALL=ja_JP.UTF-8
  exec /usr/lib/wine/wine64 "$demo/qvengine.exe"
fi

qv_env_start
trap qv_env_stop EXIT
limit=${QV_DEMO_WAIT:-300}
[[ $limit =~ ^[1-9][0-9]*$ ]] || { echo "demo: QV_DEMO_WAIT must be a number of seconds, not '$limit'" >&2; exit 2; }
# The engine runs until its scene is pictured and is then ended; its own limit only bounds a run
# whose scene never comes.
QV_TIMEOUT=$((limit + 60)) env -C "$demo" "$repo/scripts/wine_run.sh" "$demo/qvengine.exe" &
runner=$!
# The game saves a thumbnail of its screen at the scene's fourth second: then the intro is over
# and the scene is up. On a fresh or busy machine that can take minutes (Wine readies its prefix
# first), so the wait is for that sign, not for a fixed time.
started=$SECONDS
while [ ! -s "$demo/thumb.png" ] && [ $((SECONDS - started)) -lt "$limit" ] && kill -0 "$runner" 2>/dev/null; do
  sleep 0.2
done
qv_screenshot "$demo/screenshot.png"
if [ -s "$demo/thumb.png" ]; then
  kill -TERM "$runner" 2>/dev/null || true
  wait "$runner" || true
  echo "demo: the scene came up after $((SECONDS - started)) s (the game saved out/demo/thumb.png); the engine ran well and was closed"
  echo "demo: screenshot of the engine's window saved to $demo/screenshot.png"
  exit 0
fi
if kill -0 "$runner" 2>/dev/null; then
  kill -TERM "$runner" 2>/dev/null || true
  wait "$runner" || true
  echo "demo: the game's scene did not come up within $limit s (it saves out/demo/thumb.png once it is up; QV_DEMO_WAIT sets the wait). What the display showed: $demo/screenshot.png" >&2
else
  rc=0
  wait "$runner" || rc=$?
  echo "demo: the engine ended (status $rc) before the game's scene came up. What the display showed: $demo/screenshot.png" >&2
fi
exit 1
