#!/usr/bin/env bash
# The window command as a game uses it: a sub-window made from its title alone appears at the
# screen's origin with a 128 x 128 client, the player closes it and the script makes it again, and
# the main window's menu bar, set by the same command, hands the chosen item's id to the script.
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"

dir=$(new_data_folder)
mkdir -p "$dir/system/DEDid" "$dir/script"
cp "$QV_OUTSIDE/DEDid.exe" "$dir/system/DEDid/"
printf 'title = wincmd\nwidth = 320\nheight = 240\n' >"$dir/script/project.cfg"
cat >"$dir/script/main.txt" <<'SCRIPT'
global int made[4] = 0
global int again = 0
global int chosen = 0
global int gone = 0
int shown = 1
label SYSTEM_START
menu(path = "bar/", caption = "Game", order = 1)
menu(path = "bar/go", caption = "Go", order = 1, id = 4321)
window(window = 0, menu = "bar/")
window(window = 1, title = "subwin", close_mode = 3)
window_info(window = 1, x = 1, out = made[0])
window_info(window = 1, y = 1, out = made[1])
window_info(window = 1, client_width = 1, out = made[2])
window_info(window = 1, client_height = 1, out = made[3])
label WAIT_CLOSE
wait(frames = 1)
window_info(window = 1, exists = 1, out = shown)
if shown == 1
  jump WAIT_CLOSE
end if
gone = 1
window(window = 1, title = "subwin2", close_mode = 3)
window_info(window = 1, exists = 1, out = again)
label WAIT_MENU
wait(frames = 1)
if sys[132] != 4321
  jump WAIT_MENU
end if
chosen = sys[132]
dialog(text = "chosen")
label IDLE
wait(frames = 1)
jump IDLE
SCRIPT

driver() {
  QV_TIMEOUT=$QV_GAME_TIMEOUT "$QV_REPO/scripts/wine_run.sh" "$QV_VARIANTS/input_driver.exe" "$@" \
    >/dev/null 2>&1 || echo "input_driver $* failed"
}

start_game "$dir" '"subwin"'
found=$GAME_SHOWN
geometry=$(xwininfo -root -tree 2>/dev/null | grep -F '"subwin"' | head -n 1 || true)
driver subwin close
wait_for "the window made again" window_listed '"subwin2"' && remade=1 || remade=0
driver wincmd command 4321
check "the game says the menu item came" wait_for_game_to_say chosen
close_game

check "a sub-window made from a title alone appears" [ "$found" -eq 1 ]
# X lists the whole window, Wine's frame around the 128 x 128 client, at the screen's origin.
check "framed around its 128 x 128 client at the origin" grep -qE ' 1[3-4][0-9]x1[3-7][0-9]\+0\+0 ' <<<"$geometry"
check "the engine reads it at 0, 0 with a 128 x 128 client" [ "$(var_values 1000)" = "0|0|128|128" ]
check "closed by the player, the script sees it gone" [ "$(var_values 1003)" = "1" ]
check "and makes it again" [ "$remade" -eq 1 ]
check "which exists again" [ "$(var_values 1001)" = "1" ]
check "the menu bar's item reaches the script" [ "$(var_values 1002)" = "4321" ]
check "the run ends cleanly" [ "$RC" -eq 0 ]
check "no window creation error" log_lacks 'ウィンドウが生成できませんでした'

finish
