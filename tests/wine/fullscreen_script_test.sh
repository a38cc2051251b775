#!/usr/bin/env bash
# Full screen asked for by a script, on a virtual display of its own that really switches modes
# (1920x1080 with smaller modes added, and a Wine prefix of its own: Wine keeps a changed mode after
# the process ends, so the shared display is never switched). An 800x600 game takes the 1280x720
# mode and shows its picture fitted in the middle; leaving full screen, and a fatal error while in
# it, put the desktop's mode back.
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"
# shellcheck source-path=SCRIPTDIR source=../../scripts/wine_env.sh
source "$QV_REPO/scripts/wine_env.sh"

unset QV_ENV_DIR DISPLAY WINEPREFIX QV_WINE_TMPDIR
export QV_SCREEN=1920x1080x24 QV_DISPLAY_MODES="1366x768 1280x720 1024x768"
QV_QUIET=1 qv_env_start || exit 1
trap 'qv_env_stop; end_test' EXIT
# Wine's desktop process takes the display's mode at its start as the desktop's own, the one a
# restore goes back to, and it starts again with each game once the previous one has ended. Started
# late on a busy machine, after a game switched, it would take the game's mode. A program kept
# waiting on the desktop for the whole test holds one desktop process, started on 1920x1080.
holder=$(new_temp_folder holder)
mkfifo "$holder/input"
QV_TIMEOUT=$((QV_GAME_TIMEOUT * 3)) "$QV_REPO/scripts/wine_run.sh" cmd /k <"$holder/input" >"$holder/output" 2>&1 &
background_pids+=("$!")
exec {holder_fd}>"$holder/input"
echo "echo holder-ready" >&"$holder_fd"
# The answer follows cmd's prompt on its line.
wait_for "the desktop holder" grep -q 'holder-ready' "$holder/output" || true

current_mode() { xrandr --current 2>/dev/null | sed -n 's/.*current \([0-9]*\) x \([0-9]*\),.*/\1x\2/p'; }
mode_is() { [ "$(current_mode)" = "$1" ]; }
# Waits until the display's mode is MODE.
wait_for_mode() { wait_for "the display mode $1" mode_is "$1"; }
# The colour "R,G,B" of the screenshot's pixel at X, Y.
pixel() {
  python3 - "$1" "$2" "$3" "$QV_REPO/tests/wine" <<'PY'
import sys
sys.dont_write_bytecode = True
sys.path.insert(0, sys.argv[4])
from png_rows import read_rgb_rows
try:
    w, h, rows = read_rgb_rows(sys.argv[1])
except OSError:
    print("none"); sys.exit(0)
x, y = int(sys.argv[2]), int(sys.argv[3])
print(",".join(str(b) for b in rows[y][x * 3:x * 3 + 3]) if x < w and y < h else "outside")
PY
}

dir=$(new_data_folder)
mkdir -p "$dir/system/DEDid" "$dir/script"
cp "$QV_OUTSIDE/DEDid.exe" "$dir/system/DEDid/"
printf 'title = fstest\nwidth = 800\nheight = 600\n' >"$dir/script/project.cfg"
# The whole picture one colour: R 200, G 40, B 20.
python3 - "$dir/bg.bmp" <<'PY'
import struct, sys
w, h = 800, 600
pixels = bytes([20, 40, 200]) * (w * h)
header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 0, 0, 0, 0)
open(sys.argv[1], "wb").write(header + info + pixels)
PY
# The picture is scaled: its colour may move by a step or two.
near_picture() { python3 -c 'import sys; print(all(abs(int(a) - b) <= 2 for a, b in zip(sys.argv[1].split(","), (200, 40, 20))))' "$1" | grep -q True; }
# The game: its picture, full screen, then it waits for the test's menu command 4321 (posted to its
# window), then LINES, then frame after frame of nothing.
write_game() {
  printf 'global int fs[4] = 0\nlabel SYSTEM_START\ncg(name = "bg", file = "bg.bmp", order = 1)\n%s\n%s\n%s\nlabel IDLE\nwait(frames = 1)\njump IDLE\n' \
    'window(window = 0, full_screen = 1)' \
    'label WAIT_TEST
wait(frames = 1)
if sys[132] != 4321
  jump WAIT_TEST
end if' "$1" >"$dir/script/main.txt"
}
# Tells the game to go on.
go_on() {
  QV_TIMEOUT=$QV_GAME_TIMEOUT "$QV_REPO/scripts/wine_run.sh" "$QV_VARIANTS/input_driver.exe" fstest \
    command 4321 >/dev/null 2>&1 || echo "input_driver command 4321 failed"
}
write_game 'window_info(window = 0, full_screen = 1, out = fs[0])
window_info(window = 0, client_width = 1, out = fs[1])
window_info(window = 0, client_height = 1, out = fs[2])
window(window = 0, full_screen = 0)
window_info(window = 0, full_screen = 1, out = fs[3])'

start_game "$dir" '"fstest"'
wait_for_mode 1280x720 && switched=1 || switched=0
# The game stays in full screen until told: look until the picture shows.
centre=none
picture_in_centre() {
  qv_screenshot "$dir/shot.png" || return 1
  mv "$dir/shot.png" "$dir/full.png"
  centre=$(pixel "$dir/full.png" 640 360)
  near_picture "$centre"
}
[ "$switched" -eq 0 ] || wait_for "the picture in full screen" picture_in_centre || true
go_on
wait_for_mode 1920x1080 && restored=1 || restored=0
close_game
left_edge=$(pixel "$dir/full.png" 161 360)
border=$(pixel "$dir/full.png" 80 360)
echo "full screen: centre $centre, picture's left edge $left_edge, border $border"

check "the 800x600 game takes the 1280x720 mode" [ "$switched" -eq 1 ]
check "its picture fills the middle" near_picture "$centre"
check "fitted to the height: 960 wide from x 160" near_picture "$left_edge"
check "with black beside it" [ "$border" = "0,0,0" ]
check "the script sees full screen over the whole mode" [ "$(var_values 1000)" = "1|1280|720|0" ]
check "leaving it puts the desktop's mode back" [ "$restored" -eq 1 ]
check "the run ends cleanly" [ "$RC" -eq 0 ]

# A fatal error in full screen: the run ends and the desktop's mode is back.
write_game 'window(window = 0, z = 3)'
start_game "$dir" '"fstest"'
wait_for_mode 1280x720 && switched=1 || switched=0
go_on
wait_for "the game's end after its fatal error" game_ended && ended=1 || ended=0
close_game
wait_for_mode 1920x1080 || true
echo "fatal error: the game ended by itself: $ended (exit $RC), mode $(current_mode)"
check "the second game is in full screen" [ "$switched" -eq 1 ]
check "its fatal error is reported" log_has '101310'
check "after the fatal error the desktop's mode is back" [ "$(current_mode)" = "1920x1080" ]

finish
