#!/usr/bin/env bash
# The notification-area icon as a player meets it: the tray game puts the icon theme's 16 x 16
# icon into Wine's own tray window (a display without a tray of its own) and a right click there,
# made by xdotool on the X server, shows the tray menu at the cursor, which the headless log
# records and dismisses.
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"

theme=/usr/share/icons/Adwaita
if [ ! -f "$theme/16x16/places/user-trash.png" ]; then
  echo "adwaita-icon-theme is not installed"
  exit 1
fi
dir=$(new_data_folder)
mkdir -p "$dir/system/DEDid" "$dir/script"
cp "$QV_OUTSIDE/DEDid.exe" "$dir/system/DEDid/"
cp "$(dirname "$0")/games/tray/main.txt" "$dir/script/"
cp "$theme/16x16/places/user-trash.png" "$dir/icon16.png"
cp "$theme/32x32/places/user-trash.png" "$dir/icon32.png"
printf 'title = tray test\nwidth = 320\nheight = 240\n' >"$dir/script/project.cfg"

start_game "$dir" '"tray test"'
# Maximised, the picture has black borders; the tray menu still opens at the cursor.
"$QV_REPO/scripts/wine_run.sh" "$QV_VARIANTS/sizing_driver.exe" "tray test" \
  maximise >/dev/null 2>&1 || echo "sizing_driver failed"
tray=""
find_tray() { tray=$(xdotool search --onlyvisible --name '^Wine System Tray$' 2>/dev/null | head -n 1) && [ -n "$tray" ]; }
check "the icon shows in Wine's tray window" wait_for "Wine's tray window" find_tray
popup_shown() { grep -qa $'^popup\tset=2' "$dir/headless.log" 2>/dev/null; }
# Wine draws the window's caption itself; the first icon sits at the left under it, at the bottom
# of the window. Other programs' windows may cover it a moment: the click is tried again, each
# time the menu has not come within a few seconds, until QV_WAIT passes.
right_click_icon() {
  local height
  height=$(xwininfo -id "$tray" | sed -n 's/^ *Height: //p')
  xdotool windowraise "$tray"
  xdotool mousemove --sync --window "$tray" 10 $((height - 13))
  xdotool click 3
  for _ in $(seq 1 25); do
    popup_shown && return 0
    sleep 0.2
  done
  return 1
}
[ -z "$tray" ] || wait_for "the tray menu" right_click_icon || true
# Where the cursor is: the menu opens there.
[ -z "$tray" ] || eval "$(xdotool getmouselocation --shell)"
close_game

popup=$(grep -a $'^popup\tset=2' <<<"$LOG" || true)
echo "tray menu: ${popup:-none}"
check "the game runs without an error" log_lacks $'error\t'
check "a right click on the icon shows the tray menu" \
  grep -qP '^popup\tset=2\tx=-?\d+\ty=-?\d+\tanswer=0\titem=0,5,-,Show\titem=0,6,-,End$' <<<"$LOG"
check "the tray menu opens at the cursor (${X:-}, ${Y:-})" \
  grep -qP "^popup\tset=2\tx=${X:-none}\ty=${Y:-none}\t" <<<"$LOG"
check "the menu's answer reaches the script: nothing chosen" [ "$(var_values 1000)" = "0" ]
finish
