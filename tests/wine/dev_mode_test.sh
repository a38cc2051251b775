#!/usr/bin/env bash
# An author's loop: readable scripts in the data folder's "script" folder, the engine starts our
# compiler, and the compiled game runs; a script error names its file and line and ends the start
# without a message of the engine's own.
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"

dir=$(new_data_folder)
mkdir -p "$dir/system/DEDid" "$dir/script"
cp "$QV_OUTSIDE/DEDid.exe" "$dir/system/DEDid/"
printf 'title = dev\nwidth = 320\nheight = 240\n' >"$dir/script/project.cfg"
printf 'global int score = 7\nlabel SYSTEM_START\nscore += 1\ndialog(text = "ready")\nlabel IDLE\nwait(frames = 1)\njump IDLE\n' >"$dir/script/main.txt"

# Nothing ends this game: it runs on in the main loop until the player closes it.
start_game "$dir" '"dev"'
check "start-up reaches the game's script" wait_for_game_to_say ready
check "and the game runs on" kill -0 "$GAME_PID"
close_game
check "the compiled game needs nothing on disk" log_lacks $'error\tnumber=10'
check "no compile error" log_lacks 'compiler'

printf 'label SYSTEM_START\nscore = = 1\n' >"$dir/script/main.txt"
run_engine "$dir"
check "a compile error names the file and line" log_has $'compiler\terror=main.txt:2:'
check "and the engine adds nothing" [ "$(grep -c . <<<"$LOG")" -eq 1 ]

finish
