#!/usr/bin/env bash
# Movies the system's decoders make something of, or nothing, through both back-ends
# (games/movie_decoders/main.txt): the media library's own test movies from its Debian sources
# (fetched by scripts/build_deps.sh) and a movie with every decoder gone. An Ogg with Theora
# video and Vorbis sound plays and ends by itself, on the engine's clock not before its length
# read from the file. A Matroska file holding only
# sound gives DirectShow no video window, which is reported (101520) and the game goes on; the
# MCI device plays its sound. With no decoder plugins at all both back-ends report a movie that
# otherwise plays, and the game goes on.
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"
# shellcheck source-path=SCRIPTDIR source=movie_lib.sh
source "$(dirname "$0")/movie_lib.sh"

LOG=""
files=${QV_CACHE:-/var/cache/qvengine}/src/gst-plugins-base1.0/tests/files
if [ ! -f "$files/theora-vorbis.ogg" ] || [ ! -f "$files/test.mkv" ]; then
  echo "FAILED: the test movies are missing from $files (scripts/setup.sh fetches them)"
  exit 1
fi
clip=$(new_temp_folder movie)/clip.avi
bash "$QV_REPO/demo/make_movie.sh" "$clip" 1 160 120

# Runs the game on a copy of FILE through BACKEND (1 DirectShow, 0 MCI); sets RC, LOG and LENGTH
# (the movie's length in milliseconds as its file gives it).
play() {
  local backend=$1 file=$2 dir deadline
  LENGTH=$(movie_length_ms "$file")
  deadline=$(((LENGTH + 1000) * 10))
  dir=$(make_movie_game /dev/null "movie decoders test" "$backend" 0)
  sed -e "s/\"MOVIE\"/\"$(basename "$file")\"/" -e "s/ DEADLINE$/ $deadline/" \
    "$(dirname "$0")/games/movie_decoders/main.txt" >"$dir/script/main.txt"
  cp "$file" "$dir/"
  QV_TIMEOUT=$((deadline / 1000 + 60)) run_engine "$dir"
}
# The movie played and ended by itself, not before its length, and the game ended cleanly.
played_to_end() {
  ended_cleanly && [ "$(var_values 1000) $(var_values 1002)" = "1 1" ] &&
    ended_near_length "$(var_values 1001)" "$LENGTH"
}
went_on_without_playing() { ended_cleanly && [ "$(var_values 1000) $(var_values 1002)" = "0 1" ]; }
# The game went on after the report: it ended by itself, cleanly, and nothing played.
goes_on_after_report() {
  check "$1: reported, not fatal" log_has $'error\tnumber=101520\tfatal=0'
  check "$1: nothing plays, the game goes on to its end ($RC)" went_on_without_playing
}

# A GStreamer without plugins: an empty system folder, no folders of the user's, and a registry
# of its own so the one cached from earlier runs is not read.
empty=$(new_temp_folder plugins)
for backend in 1 0; do
  name=$([ "$backend" -eq 1 ] && echo DirectShow || echo MCI)
  play "$backend" "$files/theora-vorbis.ogg"
  check "$name: theora-vorbis.ogg plays and ends by itself, not before its length ($(var_values 1001) ms of $LENGTH)" \
    played_to_end
  check "$name: theora-vorbis.ogg: no error" log_lacks $'error\t'

  play "$backend" "$files/test.mkv"
  if [ "$backend" -eq 1 ]; then
    goes_on_after_report "$name: test.mkv, sound only"
  else
    check "$name: test.mkv, sound only, plays and ends by itself ($(var_values 1001) ms of $LENGTH)" \
      played_to_end
    check "$name: test.mkv: no error" log_lacks $'error\t'
  fi

  # The media library's complaints about its missing plugins are expected: not shown.
  GST_PLUGIN_SYSTEM_PATH_1_0=$empty GST_PLUGIN_PATH_1_0='' \
    GST_REGISTRY_1_0=$(new_temp_folder registry)/registry.bin play "$backend" "$clip" 2>/dev/null
  goes_on_after_report "$name: no decoder plugins"
done
finish
