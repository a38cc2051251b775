#!/usr/bin/env bash
# The dialog game run by the exe, with the frames on the main thread and on the engine thread
# (where boxes and the input dialog are handed to the window thread): each box and dialog is
# written to the headless log and answered, and the script stores the answers. Then a player types
# into the real input dialog.
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"

for engine_thread in 0 1; do
  dir=$(new_data_folder)
  mkdir -p "$dir/system/DEDid"
  cp "$QV_OUTSIDE/DEDid.exe" "$dir/system/DEDid/"
  cp -r "$(dirname "$0")/games/dialog" "$dir/script"
  printf 'engine_thread = %s\r\n' "$engine_thread" >"$dir/script/project.cfg"

  run_game_and_close "$dir"
  what="engine thread $engine_thread"
  check "$what: the run ends cleanly" [ "$RC" -eq 0 ]
  check "$what: no error" log_lacks $'error\t'
  check "$what: Yes/No/Cancel answered with its default, Cancel" \
    log_has $'msgbox\tcaption=確認\ttext=続けますか？\tstyle=547\tanswer=2'
  check "$what: the input dialog answered OK on its initial text" \
    log_has $'dialog\tcaption=名前\tlabel=名前は？\ttext=アリス\tlimit=8\tanswer=1'
  check "$what: Cancel stores 3 and 2, the input dialog 1" [ "$(var_values 1000)" = "3|2|1" ]
  check "$what: the input dialog's text" [ "$(var_values 1002)" = "アリス" ]
done

# A player at the real input dialog (no headless log), on the engine thread: typing past the limit
# is refused, Escape does not leave it, Enter is OK, and the text reaches the script, which shows it
# as the next box's caption.
dir=$(new_data_folder)
mkdir -p "$dir/system/DEDid"
cp "$QV_OUTSIDE/DEDid.exe" "$dir/system/DEDid/"
cp -r "$(dirname "$0")/games/dialog_player" "$dir/script"
printf 'engine_thread = 1\r\n' >"$dir/script/project.cfg"
QV_TIMEOUT=$QV_GAME_TIMEOUT "$QV_REPO/scripts/wine_run.sh" "$dir/qvengine.exe" </dev/null >/dev/null 2>&1 &
GAME_PID=$!
background_pids+=("$GAME_PID")
dialog=""
find_dialog() {
  dialog=$(xwininfo -root -tree 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) "qv ask".*/\1/p' | head -1)
  [ -n "$dialog" ]
}
check "the input dialog is shown" wait_for "the input dialog" find_dialog
# Nothing activates windows on the bare X display: a click into the edit box does, as a player's
# would (the box lies at three fifths of the dialog's height).
geometry=$(xwininfo -id "${dialog:-0}" 2>/dev/null || true)
x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$geometry")
y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$geometry")
width=$(sed -n 's/.*Width: *//p' <<<"$geometry")
height=$(sed -n 's/.*Height: *//p' <<<"$geometry")
xdotool mousemove $((${x:-0} + ${width:-0} / 2)) $((${y:-0} + ${height:-0} * 61 / 100)) click 1
# The click has reached the dialog once X gives it the focus.
dialog_focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$((${dialog:-0}))" ]; }
wait_for "the input dialog's focus" dialog_focused || true
# C, D, E, F, Escape; then Enter.
QV_TIMEOUT=$QV_GAME_TIMEOUT "$QV_REPO/scripts/wine_run.sh" "$QV_VARIANTS/input_driver.exe" "qv ask" \
  down 67 up 67 down 68 up 68 down 69 up 69 down 70 up 70 down 27 up 27 sleep 300 down 13 up 13 ||
  true
check "four characters kept, and OK handed them to the script" \
  wait_for "the box captioned with the typed text" window_listed '"abcd typed"'
QV_TIMEOUT=$QV_GAME_TIMEOUT "$QV_REPO/scripts/wine_run.sh" taskkill /im qvengine.exe >/dev/null 2>&1 || true
wait "$GAME_PID" || true

# Windows of the X display titled NAME (a message box shares the game's title).
count_windows() { xwininfo -root -tree 2>/dev/null | grep -cF "\"$1\"" || true; }
windows_titled() { [ "$(count_windows "$1")" -eq "$2" ]; }
# Waits until COUNT windows are titled NAME; 1 when they never are.
wait_windows() { wait_for "$2 window(s) titled $1" windows_titled "$1" "$2"; }
# Waits for the started game to end; sets RC.
wait_game_end() {
  wait_for "the game's end" game_ended || return 1
  RC=0
  wait "$GAME_PID" || RC=$?
}
drive() { QV_TIMEOUT=$QV_GAME_TIMEOUT "$QV_REPO/scripts/wine_run.sh" "$QV_VARIANTS/input_driver.exe" "$@" || true; }
# A game of the given folder under games/, with the frames on the engine thread and its title,
# started for a player (no headless log, so boxes and dialogs are real).
start_player_game() {
  dir=$(new_data_folder)
  mkdir -p "$dir/system/DEDid"
  cp "$QV_OUTSIDE/DEDid.exe" "$dir/system/DEDid/"
  cp -r "$(dirname "$0")/games/$1" "$dir/script"
  printf 'engine_thread = 1\r\ntitle = %s\r\n' "$2" >"$dir/script/project.cfg"
  QV_TIMEOUT=$QV_GAME_TIMEOUT "$QV_REPO/scripts/wine_run.sh" "$dir/qvengine.exe" </dev/null >/dev/null 2>&1 &
  GAME_PID=$!
  background_pids+=("$GAME_PID")
}

# Closing the window asks first: No keeps the game running, Yes ends it.
start_player_game close_confirm "qv close"
check "the game's window is shown" wait_windows "qv close" 1
drive "qv close" close
check "closing asks the player" wait_windows "qv close" 2
drive "dialog:qv close" command 7
check "No takes the question away" wait_windows "qv close" 1
# What must not happen (the game ending) is given a moment to show; a slow machine makes this check
# less sharp, never wrong.
sleep 1
check "and the game goes on" kill -0 "$GAME_PID"
drive "qv close" close
check "closing again asks again" wait_windows "qv close" 2
drive "dialog:qv close" command 6
check "Yes ends the game" wait_game_end
check "cleanly" [ "${RC:-1}" -eq 0 ]

# A fatal error on the engine thread: its dialog stays up, over the game's window, until the
# player presses Exit, and then the game ends.
start_player_game fatal_dialog "qv fatal"
check "the error dialog is shown" wait_windows "DEREZU Debug Info." 1
# As above: a moment for the dialog to go or the game to end wrongly.
sleep 1
check "and stays, over the game's window" \
  [ "$(count_windows "DEREZU Debug Info.")" -eq 1 -a "$(count_windows "qv fatal")" -ge 1 ]
check "the game waits for the player" kill -0 "$GAME_PID"
drive "dialog:DEREZU Debug Info." command 1034
check "Exit ends the game" wait_game_end
finish
