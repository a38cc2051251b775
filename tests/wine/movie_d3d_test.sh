#!/usr/bin/env bash
# Movies in a game whose main window Direct3D presents to (the E-mote libraries beside the
# program): after the first frame is shown, a 2-second movie opens at a place of the picture
# through each back-end, with and without the engine thread, plays to its end by itself (on the
# engine's clock, not before its length read from the file), and the game ends cleanly. Opening or
# moving the movie's window must not wait for the display.
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"
# shellcheck source-path=SCRIPTDIR source=movie_lib.sh
source "$(dirname "$0")/movie_lib.sh"

script=$(new_temp_folder script)/main.txt
cat >"$script" <<'SCRIPT'
global int gpu = -1
global int started = 0
global int playing = 0
global int ended_after = -1
global int start_time = 0
label SYSTEM_START
gpu = sys[113]
cg(name = "bg", number = 1, file = "back.bmp")
wait(frames = 1)
movie(file = "clip.avi", x = 40, y = 30, width = 160, height = 120, play = 1)
start_time = sys[1][0]
movie_info(playing = 1, out = started)
label PLAYING
wait(frames = 1)
movie_info(playing = 1, out = playing)
if playing == 1 && sys[1][0] - start_time < DEADLINE
  jump PLAYING
end if
if playing == 0
  ended_after = sys[1][0] - start_time
end if
movie_stop()
end_program(restart = 0)
SCRIPT
movie=$(new_temp_folder movie)/clip.avi
bash "$QV_REPO/demo/make_movie.sh" "$movie" 2 160 120
length=$(movie_length_ms "$movie")
# The game waits for the end up to ten times the movie's length and ten seconds, on its own clock.
deadline=$(((length + 1000) * 10))
sed -i "s/DEADLINE/$deadline/" "$script"

for case in "DirectShow 1 0" "DirectShow, engine thread 1 1" "MCI 0 0" "MCI, engine thread 0 1"; do
  read -r -a words <<<"$case"
  thread=${words[-1]} backend=${words[-2]} name=${case% * *}
  dir=$(make_movie_game "$script" "gpu movie" "$backend" "$thread")
  cp "$movie" "$dir/clip.avi"
  cp "$QV_OUTSIDE/QVEmote.dll" "$QV_OUTSIDE/emotedriver.dll" "$dir/"
  QV_TIMEOUT=$((deadline / 1000 + 60)) run_engine "$dir"
  check "$name: Direct3D draws and the movie started ($(var_values 1000) $(var_values 1001))" \
    [ "$(var_values 1000) $(var_values 1001)" = "1 1" ]
  after=$(var_values 1003)
  check "$name: it ended by itself, not before its length ($after ms of $length)" \
    ended_near_length "$after" "$length"
  check "$name: the game ends cleanly ($RC)" ended_cleanly
  check "$name: no error" log_lacks $'error\t'
done
finish
