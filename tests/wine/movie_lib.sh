# shellcheck shell=bash
# Data folders for the movie tests; sourced after lib.sh.

# make_movie_game SCRIPT TITLE BACKEND THREAD: prints a fresh data folder running the game SCRIPT in
# a resizable 320 x 240 window titled TITLE over a plain picture "back.bmp". BACKEND 1 plays movies
# through DirectShow, 0 through MCI (a settings file keeping every other default); THREAD 1 runs
# the frames on the engine thread. The test copies its movies in.
make_movie_game() {
  local script=$1 title=$2 backend=$3 thread=$4 dir
  dir=$(new_data_folder)
  mkdir -p "$dir/system/DEDid" "$dir/script"
  cp "$QV_OUTSIDE/DEDid.exe" "$dir/system/DEDid/"
  cp "$script" "$dir/script/main.txt"
  printf 'title = %s\nwidth = 320\nheight = 240\nresizable = 1\nengine_thread = %s\n' \
    "$title" "$thread" >"$dir/script/project.cfg"
  python3 - "$dir" "$backend" <<'PY'
import struct, sys
folder, backend = sys.argv[1], int(sys.argv[2])
width, height = 320, 240
pixels = bytes([40, 90, 30]) * width * height
header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 0, 0, 0, 0)
open(folder + "/back.bmp", "wb").write(header + info + pixels)
if backend == 0:
    words = [0] * 32
    words[0] = 0                               # MCI
    words[2] = words[3] = 1                    # the defaults for everything else
    words[4] = 4
    words[7] = 0
    for n in (8, 9, 10, 12, 13, 14, 22):
        words[n] = 99                          # out of range: keep the default
    open(folder + "/qvcfg.dat", "wb").write(struct.pack("<32I", *words))
PY
  echo "$dir"
}
