#!/usr/bin/env bash
# Runs the demo game: installs what is missing, builds the x86_64 engine, lays out the demo data
# folder in out/demo and starts the engine on it under Wine. With a usable X display the window
# opens there and the demo runs until it is closed; without one (a server, CI) it runs on a virtual
# display for a few seconds and saves a screenshot to out/demo/screenshot.png.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
export QV_CACHE=${QV_CACHE:-/var/cache/qvengine}

bash "$repo/scripts/setup.sh"
bash "$repo/scripts/build.sh" win64 --target qvengine qvsnp dedid

# The demo game's readable scripts (demo/script) are compiled by the engine's development-use
# compiler when it starts.
demo=$repo/out/demo
mkdir -p "$demo/system/DEDid"
rm -rf "$demo/script"
cp -r "$repo/demo/script" "$demo/script"
cp "$repo/out/win64/bin/qvengine.exe" "$repo/out/win64/bin/QVSnp.dll" "$demo/"
cp "$repo/out/win64/outside_tools/DEDid.exe" "$demo/system/DEDid/"

# shellcheck source=wine_env.sh
source "$repo/scripts/wine_env.sh"
if [ -n "${DISPLAY:-}" ] && command -v xdpyinfo >/dev/null && xdpyinfo >/dev/null 2>&1; then
  export WINEPREFIX=$QV_CACHE/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES=winedbg.exe=d
  export LC_ALL=ja_JP.UTF-8
  exec /usr/lib/wine/wine64 "$demo/qvengine.exe"
fi

qv_env_start
trap qv_env_stop EXIT
(cd "$demo" && QV_TIMEOUT=${QV_DEMO_SECONDS:-8} "$repo/scripts/wine_run.sh" "$demo/qvengine.exe") &
runner=$!
sleep "${QV_SHOT_AFTER:-4}"
qv_screenshot "$demo/screenshot.png"
wait "$runner" || true
echo "demo: screenshot of the engine's window saved to $demo/screenshot.png"
