#!/usr/bin/env bash
# The main window: a game in development use gets through start-up, its window appears with the
# configured title once the first frame is composed, and closing it ends the run cleanly, with every
# script variable written to the log at the end.
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"

dir=$(new_data_folder)
mkdir -p "$dir/system/DEDid" "$dir/script"
cp "$QV_OUTSIDE/DEDid.exe" "$dir/system/DEDid/"
title="窓テスト"
# Scripts are Shift-JIS, as the engine shows them.
printf 'title = %s\nwidth = 320\nheight = 240\n' "$title" | iconv -f UTF-8 -t CP932 >"$dir/script/project.cfg"
printf 'global int score = 7\nlabel SYSTEM_START\nscore += 1\nlabel IDLE\nwait(frames = 1)\njump IDLE\n' >"$dir/script/main.txt"

# The window is shown after the first frame; X lists it with its title.
start_game "$dir" "\"$title\""
found=$GAME_SHOWN
geometry=$(xwininfo -root -tree 2>/dev/null | grep -F "\"$title\"" | head -n 1 || true)
close_game

check "the main window appears with the configured title" [ "$found" -eq 1 ]
# X lists the whole window: the 320 x 240 client area and Wine's frame around it.
check "with the configured client size" grep -qE ' 3[2-4][0-9]x2[4-7][0-9]\+' <<<"$geometry"
check "start-up reports nothing missing" log_lacks '[未実装]'
check "closing the window ends the run before the timeout" [ "$RC" -ne 124 ]
check "and ends it cleanly" [ "$RC" -eq 0 ]
check "the variables are written at the end" log_has $'var\tnumber=1000\ttype=int\tdims=\tvalues=8'
check "no window creation error" log_lacks 'ウィンドウが生成できませんでした'

finish
