# The main window: a game in development use gets through start-up, its window appears with the
# configured title once the first frame is composed, and closing it ends the run cleanly, with every
# script variable written to the log at the end.
source "$(dirname "$0")/lib.sh"

dir=$(new_data_folder)
mkdir -p "$dir/system/DEDid" "$dir/script"
cp "$QV_OUTSIDE/DEDid.exe" "$dir/system/DEDid/"
title="窓テスト"
# Scripts are Shift-JIS, as the engine shows them.
printf 'title = %s\nwidth = 320\nheight = 240\n' "$title" | iconv -f UTF-8 -t CP932 >"$dir/script/project.cfg"
printf 'global int score = 7\nlabel SYSTEM_START\nscore += 1\nlabel IDLE\nwait(frames = 1)\njump IDLE\n' >"$dir/script/main.txt"

engine=$(basename "$QV_ENGINE")
rm -f "$dir/headless.log"
QV_HEADLESS_LOG="Z:$dir/headless.log" QV_TIMEOUT=40 \
  "$QV_REPO/scripts/wine_run.sh" "$dir/$engine" </dev/null >/dev/null 2>&1 &
run=$!

# The window is shown after the first frame; X lists it with its title.
found=0
for _ in $(seq 1 100); do
  if xwininfo -root -tree 2>/dev/null | grep -qF "\"$title\""; then
    found=1
    break
  fi
  kill -0 "$run" 2>/dev/null || break
  sleep 0.2
done
geometry=$(xwininfo -root -tree 2>/dev/null | grep -F "\"$title\"" | head -n 1 || true)

# The player closes the window (taskkill without /F posts WM_CLOSE to its windows), unless the game
# has ended by itself already.
if kill -0 "$run" 2>/dev/null; then
  QV_TIMEOUT=20 "$QV_REPO/scripts/wine_run.sh" taskkill /im "$engine" >/dev/null 2>&1 || true
fi
RC=0
wait "$run" || RC=$?
LOG=""
[ -f "$dir/headless.log" ] && LOG=$(iconv -f CP932 -t UTF-8 "$dir/headless.log")

check "the main window appears with the configured title" [ "$found" -eq 1 ]
# X lists the whole window: the 320 x 240 client area and Wine's frame around it.
check "with the configured client size" grep -qE ' 3[2-4][0-9]x2[4-7][0-9]\+' <<<"$geometry"
check "start-up reports nothing missing" log_lacks '[未実装]'
check "closing the window ends the run before the timeout" [ "$RC" -ne 124 ]
check "and ends it cleanly" [ "$RC" -eq 0 ]
check "the variables are written at the end" log_has $'var\tnumber=1000\ttype=int\tdims=\tvalues=8'
check "no window creation error" log_lacks 'ウィンドウが生成できませんでした'

rm -rf "$dir"
finish
