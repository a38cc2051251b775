#!/usr/bin/env bash
# Movies through both back-ends (DirectShow by default, MCI when the settings file says so), and
# again with the engine thread. A movie plays in a child window of the main window: started while
# the window is maximised, it lies over the scaled and centred picture, and follows the window when
# it is restored. The play switch 0 keeps its window, the stop command removes it. A short movie
# ends by itself, not before its length on the engine's clock. A file the decoders cannot read is
# reported (101520) and the game goes on. A movie still playing when the window is closed, even
# with a new play posted together with the close, ends the run cleanly: that close runs
# QV_MOVIE_CLOSE_RUNS times (default 6) per back-end and thread.
# Steps are menu commands that our sizing driver posts to the window (games/movie/main.txt); each
# wait is for the game's own sign, or for a window's place read back, with a deadline far above
# the normal time.
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"
# shellcheck source-path=SCRIPTDIR source=movie_lib.sh
source "$(dirname "$0")/movie_lib.sh"

games=$(dirname "$0")/games
LOG=""
close_runs=${QV_MOVIE_CLOSE_RUNS:-6}
movies=$(new_temp_folder movie)
bash "$QV_REPO/demo/make_movie.sh" "$movies/clip.avi" 2 160 120
# Long enough to be playing through every step that needs it, however slow the machine.
bash "$QV_REPO/demo/make_movie.sh" "$movies/long.avi" 120 160 120
clip_ms=$(movie_length_ms "$movies/clip.avi")

# A data folder for the movie game (games/movie) with its two movies; BACKEND THREAD.
make_game() {
  local dir
  dir=$(make_movie_game "$games/movie/main.txt" "movie test" "$1" "$2")
  cp "$movies/clip.avi" "$movies/long.avi" "$dir/"
  echo "$dir"
}

# One run: the movie at a scaled place, following the restore; stopped, removed; a short movie
# ending by itself; then a movie still playing when the window closes.
play_run() {
  local name=$1 dir=$2 place
  start_game "$dir" '"movie test"'
  check "$name: the window appears" [ "$GAME_SHOWN" -eq 1 ]
  drive maximise client
  read -r cw ch <<<"$(said client)"
  local fh=$ch fw=$((ch * 4 / 3))
  if ((fw > cw)); then fw=$cw fh=$((cw * 3 / 4)); fi
  place=$(scaled 40 30 160 120 "$fw" "$fh" "$cw" "$ch")
  drive command 1
  QV_WAIT=60 wait_for "the movie at $place" children_are "$place" || true
  check "$name: the maximised window shows the movie at its scaled place ($(shown_children))" \
    [ "$(shown_children)" = "$place" ]
  drive restore client
  QV_WAIT=60 wait_for "the movie at 40 30 160 120" children_are "40 30 160 120" || true
  check "$name: restored, the video follows the picture ($(shown_children))" \
    [ "$(shown_children)" = "40 30 160 120" ]
  step 2 || true
  drive children
  check "$name: the play switch 0 keeps the video's window ($(shown_children))" \
    [ "$(shown_children)" = "40 30 160 120" ]
  drive command 3
  QV_WAIT=60 wait_for "no movie window" children_are "" || true
  check "$name: the stop command removes it ($(shown_children))" [ -z "$(shown_children)" ]
  drive command 4
  QV_WAIT=60 wait_for "the movie at 0 0 320 240" children_are "0 0 320 240" || true
  check "$name: played without a place, the movie covers the picture ($(shown_children))" \
    [ "$(shown_children)" = "0 0 320 240" ]
  QV_WAIT=$(((clip_ms + 1000) * 10 / 1000)) wait_for "the movie's end" game_said ended || true
  step 5 || true
  close_window
  check "$name: a movie still playing at the close ends the run cleanly ($RC)" ended_cleanly
  check "$name: no error" log_lacks $'error\t'
  check "$name: the movie played at volume 128" [ "$(var_values 1001) $(var_values 1002)" = "1 128" ]
  local after
  after=$(var_values 1005)
  check "$name: it ended by itself, not before its length ($after ms of $clip_ms)" \
    ended_near_length "$after" "$clip_ms"
}

# The close while a movie plays, with a new play posted together with the close: nothing plays on
# the window going away, nothing crashes, nothing is reported.
close_runs() {
  local name=$1 dir=$2 run clean=0 shown=0
  for run in $(seq 1 "$close_runs"); do
    start_game "$dir" '"movie test"'
    [ "$GAME_SHOWN" -eq 1 ] && shown=$((shown + 1))
    step 5 || true
    close_window command 6
    if ended_cleanly && log_lacks $'error\t'; then
      clean=$((clean + 1))
    else
      echo "$name: close run $run: status $RC"
      printf '%s\n' "$LOG" | grep -v $'^var\t' || true
    fi
  done
  check "$name: each of $close_runs closes while a movie plays ends cleanly ($clean)" \
    [ "$clean $shown" = "$close_runs $close_runs" ]
}

for case in "DirectShow 1 0" "MCI 0 0" "DirectShow, engine thread 1 1" "MCI, engine thread 0 1"; do
  read -r -a words <<<"$case"
  thread=${words[-1]} backend=${words[-2]} name=${case% * *}
  dir=$(make_game "$backend" "$thread")
  play_run "$name" "$dir"
  close_runs "$name" "$dir"
done

# A file no decoder reads: reported, not fatal; nothing plays and the game goes on to its end.
bad=$(new_temp_folder bad)
head -c 4096 /dev/urandom >"$bad/clip.avi"
cp "$bad/clip.avi" "$bad/long.avi"
for backend in 1 0; do
  dir=$(make_movie_game "$games/movie/main.txt" "movie test" "$backend" 0)
  cp "$bad/clip.avi" "$bad/long.avi" "$dir/"
  start_game "$dir" '"movie test"'
  step 1 || true
  drive children
  shown_count=$(shown_children | grep -c .) || true
  close_window
  check "back-end $backend: an unreadable movie is reported, not fatal" \
    log_has $'error\tnumber=101520\tfatal=0'
  check "back-end $backend: nothing plays and no window shows" \
    [ "$(var_values 1001) $shown_count" = "0 0" ]
  check "back-end $backend: the game goes on and ends cleanly ($RC)" ended_cleanly
done
finish
