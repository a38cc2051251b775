#!/usr/bin/env bash
# A movie and a Flash window keep their place on the picture in the order a player changes the
# window while they play: started in the normal window, then maximised, full screen (keeping the
# display's mode), back out of it, and restored. After each step both windows are read back and
# must lie where the frame, fitted and centred in the client read back with them, shows their
# rectangles; the black border of a larger client scales nothing. Both movie back-ends.
# Each wait is for the game's own sign, or for the windows' places read back, with a deadline far
# above the normal time.
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"
# shellcheck source-path=SCRIPTDIR source=movie_lib.sh
source "$(dirname "$0")/movie_lib.sh"

# The video is drawn without OpenGL here. With it, Wine 8 and Debian's libX11 1.8.4 deadlock now and
# then when the main window changes size while a movie plays: the window thread waits in XSync for
# the server's answer under the display's lock, and the video renderer's Direct3D thread, presenting
# a frame, takes a pending X error and waits for that lock (the renderer's child windows give such
# errors at every frame). Which windows sit where is all this test reads, and that does not depend
# on how their pixels are drawn.
export WINE_D3D_CONFIG=renderer=no3d

games=$(dirname "$0")/games
movies=$(new_temp_folder movie)
# Long enough to be playing through every step, however slow the machine.
bash "$QV_REPO/demo/make_movie.sh" "$movies/long.avi" 120 160 120

# The two windows' rectangles, one a line as shown_children sorts them, where the picture shows
# them in the client read back with them: the frame keeps the picture's 4:3 shape inside it.
expected=""
on_picture() {
  local cw ch fw fh
  read -r cw ch <<<"$(said client)"
  fh=$ch fw=$((ch * 4 / 3))
  if ((fw > cw)); then fw=$cw fh=$((cw * 3 / 4)); fi
  expected=$({
    scaled 40 30 160 120 "$fw" "$fh" "$cw" "$ch"
    scaled 200 100 80 60 "$fw" "$fh" "$cw" "$ch"
  } | sort -u)
}
# The windows, read back together with the client, lie where the picture shows them.
in_place() {
  drive client children
  on_picture
  [ "$(shown_children)" = "$expected" ]
}
# Waits until the windows are in place after STATE; a failed check shows both sets of rectangles.
check_in_place() {
  QV_WAIT=60 wait_for "the windows in place" in_place || true
  check "$1: $2 ($(shown_children | paste -sd,) for $(paste -sd, <<<"$expected"))" \
    [ "$(shown_children)" = "$expected" ]
}

for case in "DirectShow 1" "MCI 0"; do
  name=${case% *} backend=${case##* }
  dir=$(make_movie_game "$games/movie_placement/main.txt" "movie test" "$backend" 0 1)
  cp "$movies/long.avi" "$dir/"
  printf 'FWS' >"$dir/still.swf"
  start_game "$dir" '"movie test"'
  check "$name: the window appears" [ "$GAME_SHOWN" -eq 1 ]
  step 1 || true
  check_in_place "$name" "played in the normal window"
  drive maximise
  check_in_place "$name" "maximised"
  step 2 || true
  check_in_place "$name" "full screen"
  step 3 || true
  check_in_place "$name" "out of full screen"
  drive restore
  check_in_place "$name" "restored"
  check "$name: restored, at the picture's own size" [ "$(said client)" = "320 240" ]
  # shellcheck disable=SC2119 # no steps before the close
  close_window
  check "$name: the run ends cleanly ($RC)" ended_cleanly
  check "$name: no error" log_lacks $'error\t'
done
finish
