#!/usr/bin/env bash
# Movies through both back-ends (DirectShow by default, MCI when the settings file says so), and
# again with the engine thread. A 5-second AVI made with GStreamer plays in a child window of the
# main window: started while the window is maximised, it lies over the scaled and centred picture,
# and follows the window when it is restored; it ends by itself near its length. The play switch 0
# keeps its window, the stop command removes it. A file the decoders cannot read is reported
# (101520) and the game goes on; a movie still playing when the window is closed ends cleanly.
# Steps are menu commands that our sizing driver posts to the window (games/movie/main.txt).
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"
# shellcheck source-path=SCRIPTDIR source=movie_lib.sh
source "$(dirname "$0")/movie_lib.sh"

games=$(dirname "$0")/games
LOG=""
movie=$(new_temp_folder movie)/clip.avi
bash "$QV_REPO/demo/make_movie.sh" "$movie" 5 160 120

# A data folder for the movie game (games/movie) with the movie file CLIP as "clip.avi".
make_game() {
  local dir
  dir=$(make_movie_game "$games/movie/main.txt" "movie test" "$1" "$2")
  cp "$3" "$dir/clip.avi"
  echo "$dir"
}

drive() {
  DRIVEN=$(QV_TIMEOUT=30 "$QV_REPO/scripts/wine_run.sh" "$QV_VARIANTS/sizing_driver.exe" \
    "movie test" "$@" 2>/dev/null | tr -d '\r') || true
  [ -z "${QV_DEBUG_DRIVER:-}" ] || printf '%s\n' "$DRIVEN" | sed 's/^/  driver: /'
}
said() { awk -v word="$1" -v n="${2:-1}" '$1 == word && ++seen == n { $1 = ""; print substr($0, 2) }' <<<"$DRIVEN"; }
# The rectangles "X Y W H" of the visible child windows, one a line, each once (the MCI device's
# window holds the video's window at the same place).
shown_children() { awk '$1 == "child" && $3 == 1 { print $4, $5, $6, $7 }' <<<"$DRIVEN" | sort -u; }
# Lists the children until the count of shown ones is N, for at most 8 seconds.
children_until() {
  local end=$((SECONDS + 8))
  while :; do
    drive children
    [ "$(shown_children | grep -c .)" -ne "$1" ] || return 0
    ((SECONDS < end)) || return 1
    sleep 0.3
  done
}
# The rectangle R (X Y W H of the 320 x 240 picture) where a frame of W x H centred in a client of
# CW x CH shows it.
scaled() {
  local x=$1 y=$2 w=$3 h=$4 fw=$5 fh=$6 cw=$7 ch=$8
  echo "$(((cw - fw) / 2 + x * fw / 320)) $(((ch - fh) / 2 + y * fh / 240)) $((w * fw / 320)) $((h * fh / 240))"
}

# One run: the movie at a scaled place, following the restore, ending by itself; then shown
# whole, stopped, removed, and played again when the window closes.
play_run() {
  local name=$1 dir=$2
  start_game "$dir" '"movie test"'
  check "$name: the window appears" [ "$GAME_SHOWN" -eq 1 ]
  drive maximise client
  read -r cw ch <<<"$(said client)"
  local fh=$ch fw=$((ch * 4 / 3))
  if ((fw > cw)); then fw=$cw fh=$((cw * 3 / 4)); fi
  drive command 1
  children_until 1 || true
  check "$name: the maximised window shows the movie at its scaled place ($(shown_children))" \
    [ "$(shown_children)" = "$(scaled 40 30 160 120 "$fw" "$fh" "$cw" "$ch")" ]
  drive restore client
  local end=$((SECONDS + 5))
  while [ "$(shown_children)" != "40 30 160 120" ] && ((SECONDS < end)); do
    sleep 0.3
    drive children
  done
  check "$name: restored, the video follows the picture ($(shown_children))" \
    [ "$(shown_children)" = "40 30 160 120" ]
  # It ends by itself after about 5 seconds; then shown over the whole picture.
  sleep 5
  drive command 4
  children_until 1 || true
  check "$name: played without a place, the movie covers the picture ($(shown_children))" \
    [ "$(shown_children)" = "0 0 320 240" ]
  drive command 2
  sleep 0.5
  drive children
  check "$name: the play switch 0 keeps the video's window" [ "$(shown_children | grep -c .)" -eq 1 ]
  drive command 3
  children_until 0 || true
  check "$name: the stop command removes it" [ "$(shown_children | grep -c .)" -eq 0 ]
  drive command 4
  sleep 1
  close_window
  check "$name: a movie still playing at the close ends the run cleanly ($RC)" [ "$RC" -eq 0 ]
  check "$name: no error" log_lacks $'error\t'
  check "$name: the movie played at volume 128" [ "$(var_values 1001) $(var_values 1005)" = "1 128" ]
  local frames
  frames=$(var_values 1002)
  check "$name: it ended by itself near its length (frame $frames)" between 280 "$frames" 420
}
between() { [ "$1" -le "$2" ] && [ "$2" -le "$3" ]; }
# Closes the window as the player does and waits for the game to end; sets RC and LOG.
close_window() {
  drive close
  for _ in $(seq 1 100); do
    kill -0 "$GAME_PID" 2>/dev/null || break
    sleep 0.1
  done
  close_game
}

play_run "DirectShow" "$(make_game 1 0 "$movie")"
play_run "MCI" "$(make_game 0 0 "$movie")"
play_run "DirectShow, engine thread" "$(make_game 1 1 "$movie")"
play_run "MCI, engine thread" "$(make_game 0 1 "$movie")"

# A file no decoder reads: reported, not fatal; nothing plays and the game goes on to its end.
head -c 4096 /dev/urandom >"$(new_temp_folder bad)/clip.avi"
bad=$(ls -d "$QV_TEST_TEMP"/bad.*/clip.avi)
for backend in 1 0; do
  dir=$(make_game "$backend" 0 "$bad")
  start_game "$dir" '"movie test"'
  drive command 1
  sleep 2
  drive children
  shown_count=$(shown_children | grep -c .) || true
  close_window
  check "back-end $backend: an unreadable movie is reported, not fatal" \
    log_has $'error\tnumber=101520\tfatal=0'
  check "back-end $backend: nothing plays and no window shows" \
    [ "$(var_values 1001) $shown_count" = "0 0" ]
  check "back-end $backend: the game goes on and ends cleanly" [ "$RC" -eq 0 ]
done
finish
