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
bash "$repo/scripts/fuzz.sh"

step "benchmarks"
bash "$repo/scripts/build.sh" bench --target qv_bench qvheadless qvscript
"$repo/out/bench/bench/qv_bench" --benchmark_min_time=0.05
# The script machine's tight loop beside CPython and Lua 5.4.
bash "$repo/bench/script_loop.sh"
# Start-up under Wine beside a console program's floor.
qv_env_start
trap qv_env_stop EXIT
bash "$repo/bench/startup.sh"
# The input poll with joystick polling off and on, beside the 60 Hz frame.
bash "$repo/bench/input_poll.sh"
# A sub-window and a 256 x 256 cursor made from a picture, beside the 60 Hz frame.
bash "$repo/bench/window_commands.sh"
# Full screen and back on a real display-mode switch, beside the 60 Hz frame: the Wine tests
# (win.fullscreen) measured it above.
cat "$repo/out/win64/fullscreen_bench.txt"
# A registry read beside the bare system calls.
bash "$repo/bench/registry_read.sh"
# The main window's size handlers in a drag, beside a window without them and the 60 Hz frame.
bash "$repo/bench/window_sizing.sh"
# A 1280 x 720 picture into texture tiles and a render target read back, beside memcpy.
bash "$repo/bench/tile_upload.sh"
# A 1280 x 720 frame drawn by Direct3D and read back, beside the processor's frame of the scene.
bash "$repo/bench/d3d_frame.sh"
# A movie opened through each back-end: the play command and the longest frame, beside 60 Hz.
bash "$repo/bench/movie_open.sh"
qv_env_stop
trap - EXIT

step "all tests passed"
