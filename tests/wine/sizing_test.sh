#!/usr/bin/env bash
# The main window sized as a player sizes it. A resizable 320 x 240 game shows a picture of four
# coloured parts; a program of ours drags the frame's right edge and its bottom-right corner with
# SendInput (the system's own sizing loop sends the sizing messages), maximises, restores,
# minimises and restores the window, and reads the client size after each step. The client keeps
# the picture's 4:3 shape and never goes below a quarter of the picture; screenshots show the
# picture scaled to the client, and fitted inside a maximised one. A menu command posted to the
# window from outside reaches the script.
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"
# shellcheck source-path=SCRIPTDIR source=../../scripts/wine_env.sh
source "$QV_REPO/scripts/wine_env.sh"  # qv_screenshot

games=$(dirname "$0")/games
dir=$(new_data_folder)
mkdir -p "$dir/system/DEDid" "$dir/script"
cp "$QV_OUTSIDE/DEDid.exe" "$dir/system/DEDid/"
cp "$games/sizing/main.txt" "$dir/script/"
python3 "$games/sizing/make_pictures.py" "$dir"
printf 'title = sizing test\nwidth = 320\nheight = 240\nresizable = 1\n' >"$dir/script/project.cfg"

# Runs the driver's steps on the game's window; its lines go to DRIVEN.
drive() {
  local rc=0
  DRIVEN=$(QV_TIMEOUT=$QV_GAME_TIMEOUT "$QV_REPO/scripts/wine_run.sh" "$QV_VARIANTS/sizing_driver.exe" \
    "sizing test" "$@" 2>/dev/null | tr -d '\r') || rc=$?
  [ -z "$DRIVEN" ] || printf '%s\n' "$DRIVEN" | sed 's/^/  driver: /'
  check "the driver's steps finish in time: $*" [ "$rc" -eq 0 ]
}
# The values of the Nth line of DRIVEN that starts with WORD (1 by default).
said() { awk -v word="$1" -v n="${2:-1}" '$1 == word && ++seen == n { $1 = ""; print substr($0, 2) }' <<<"$DRIVEN"; }
between() { [ "$1" -le "$2" ] && [ "$2" -le "$3" ]; }

# Checks screenshots against the picture the client should show (games/sizing/check_screen.py),
# one process for the whole test.
coproc CHECKER { exec python3 "$games/sizing/check_screen.py" "$QV_REPO/tests/wine"; }
background_pids+=("$CHECKER_PID")

# Photographs the screen until the client of size W x H, at the origin the driver said last, shows
# the picture as it should, or QV_WAIT seconds have passed (the engine presents the new size with
# its next frame); sets FITS to "ok" or what differs.
screenshot_until_fits() {
  local shot=$QV_TEST_TEMP/screen.png x y end=$((SECONDS + QV_WAIT))
  read -r x y <<<"$(said origin)"
  while :; do
    qv_screenshot "$shot" || true
    echo "$shot $x $y $1 $2" >&"${CHECKER[1]}"
    read -r -t 30 FITS <&"${CHECKER[0]}" || FITS="the checker did not answer"
    if [ "$FITS" = ok ] || ((SECONDS >= end)); then break; fi
    sleep 0.2
  done
  [ "$FITS" = ok ] || echo "  screenshot: $FITS"
}

LOG=""  # the engine's log, read once the game has ended
start_game "$dir" '"sizing test"'
check "the resizable game's window appears" [ "$GAME_SHOWN" -eq 1 ]

# The right edge dragged 180 pixels to the right: the height follows the width.
drive client drag right 180 0 client origin
read -r w0 h0 <<<"$(said client 1)"
read -r w1 h1 <<<"$(said client 2)"
check "the window opens with the configured client" [ "$w0 $h0" = "320 240" ]
check "the drag grabs the right edge" [ "$(said drag)" = "right hit 11" ]  # HTRIGHT
check "the right edge dragged to 500 makes a 500 x 375 client ($w1 x $h1)" \
  [ "$w1 $h1" = "500 375" ]
screenshot_until_fits "$w1" "$h1"
check "the picture is scaled to the dragged client" [ "$FITS" = ok ]

# The bottom-right corner 60 right and 100 down: the height asks for the wider window, so the
# width grows to match it. Then maximised: the client covers the work area less the caption, and
# the picture fills its 4:3 fit.
drive drag bottomright 60 100 client workarea maximise client origin
read -r w2 h2 <<<"$(said client 1)"
read -r work_w work_h <<<"$(said workarea)"
read -r wm hm <<<"$(said client 2)"
check "a corner dragged down widens the client to match ($w2 x $h2)" \
  [ "$w2 $h2" = "$(((4 * (h1 + 100) + 1) / 3)) $((h1 + 100))" ]
check "maximised, the client covers the work area's width ($wm x $hm in $work_w x $work_h)" \
  [ "$wm" -eq "$work_w" ]
check "and its height less a caption" between $((work_h - 60)) "$hm" "$work_h"
screenshot_until_fits "$wm" "$hm"
check "the picture fills the 4:3 fit of the maximised client, centred" [ "$FITS" = ok ]

# Minimised while maximised and back: still maximised at the same size; then restored: the size
# before; minimised and back again: nothing changes. Last, dragged far to the left, the window
# stops at a quarter of the picture's shorter side.
drive minimise restore client restore client minimise restore client \
  drag right -700 0 client origin command 4660
read -r w3 h3 <<<"$(said client 4)"
check "a maximised window minimised and back is maximised as before" [ "$(said client 1)" = "$wm $hm" ]
check "restoring gives the size before maximising" [ "$(said client 2)" = "$w2 $h2" ]
check "minimising and back changes nothing" [ "$(said client 3)" = "$w2 $h2" ]
check "the window is never dragged below a quarter of the picture ($w3 x $h3)" [ "$w3 $h3" = "80 60" ]
screenshot_until_fits "$w3" "$h3"
check "the smallest window still shows the whole picture" [ "$FITS" = ok ]
# Closed as the player closes it, the game ends by itself.
drive close
wait_for_game_end

check "the game runs without an error" log_lacks $'error\t'
check "a WM_COMMAND posted to the window reaches the script in sys[132]" [ "$(var_values 1000)" = "4660" ]
check "closing the window ends the run cleanly" [ "$RC" -eq 0 ]
finish
