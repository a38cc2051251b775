#!/usr/bin/env bash
# A movie's sound at two volumes, recorded from the sound server's null sink, through both
# back-ends: a steady tone played at volume 256 keeps the file's level; at volume 128 DirectShow
# plays it 12 dB lower, and the MCI device, given 500 of its 1000, halves it: 6 dB lower
# (games/movie_sound/main.txt).
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"
# shellcheck source-path=SCRIPTDIR source=movie_lib.sh
source "$(dirname "$0")/movie_lib.sh"
# shellcheck source-path=SCRIPTDIR source=../../scripts/wine_env.sh
source "$QV_REPO/scripts/wine_env.sh"  # qv_record_start

LOG=""
# A 3-second movie whose 440 Hz tone has the test source's full-scale level 0.8: -4.9 dBFS RMS.
tone=$(new_temp_folder movie)/tone.avi
bash "$QV_REPO/demo/make_movie.sh" "$tone" 3 160 120
length=$(movie_length_ms "$tone")
deadline=$(((length + 1000) * 10))

# Reads the recording FILE (while it is still being written: its header's sizes are not trusted)
# and prints the number of loud stretches, the level of each, and how long the silence after the
# last one has lasted so far, in hundredths of a second.
analyse() {
  python3 - "$1" <<'PY'
import array, math, sys
data = open(sys.argv[1], "rb").read()
start = data.find(b"data") + 8
samples = array.array("h", data[start:start + (len(data) - start) // 4 * 4])
rate = 44100
left = samples[0::2]
win = rate // 100
def db(xs):
    return 20 * math.log10(max(math.sqrt(sum(x * x for x in xs) / len(xs)) / 32768, 1e-9))
levels = [db(left[i:i + win]) for i in range(0, len(left) - win, win)]
# The loud stretches (at least 0.5 s), in order; a gap under 0.3 s, a few milliseconds a busy
# machine dropped, joins its two halves.
runs = []
for i, level in enumerate(levels):
    if level <= -40:
        continue
    if runs and i - runs[-1][-1] <= 30:
        runs[-1].append(i)
    else:
        runs.append([i])
runs = [r for r in runs if r[-1] - r[0] >= 50]
def median(xs):
    xs = sorted(xs)
    return xs[len(xs) // 2]
# The middle of each stretch, away from the fades of its start and end.
figures = [median([levels[i] for i in r[10:-10] if levels[i] > -40]) for r in runs]
quiet = len(levels) - 1 - runs[-1][-1] if runs else 0
print(len(runs), " ".join("%.2f" % f for f in figures), quiet)
PY
}
# The recording in FILE holds both passes and the silence after them.
recorded_both() {
  local stretches quiet
  read -r stretches _ _ quiet <<<"$(analyse "$1")"
  [ "$stretches" = 2 ] && [ "${quiet:-0}" -ge 30 ]
}

for backend in 1 0; do
  if [ "$backend" -eq 1 ]; then name=DirectShow step=12.04; else name=MCI step=6.02; fi
  dir=$(make_movie_game /dev/null "movie sound test" "$backend" 0)
  sed "s/ DEADLINE$/ $deadline/" "$(dirname "$0")/games/movie_sound/main.txt" >"$dir/script/main.txt"
  cp "$tone" "$dir/"
  work=$(new_temp_folder record)
  if ! qv_record_start "$work/out.wav"; then
    echo "FAILED: $name: the recording did not start"
    exit 1
  fi
  QV_TIMEOUT=$((deadline * 2 / 1000 + 60)) run_engine "$dir"
  # The sound server hands the recording over a little after it was played.
  QV_WAIT=20 wait_for "both passes in the recording" recorded_both "$work/out.wav" || true
  qv_record_stop
  check "$name: the game ends by itself" ended_cleanly
  check "$name: no error" log_lacks $'error\t'
  check "$name: both passes played" [ "$(var_values 1000)" = "1|1" ]
  result=$(analyse "$work/out.wav")
  echo "$name: recording: $result"
  read -r stretches full half _ <<<"$result"
  check "$name: two loud stretches" [ "$stretches" = 2 ]
  # Volume 256 passes the tone as it is in the file. Both passes take the same way through the
  # decoder and the mixer, so only the volume moves their difference: 1 dB of tolerance covers
  # the ripple of the 10 ms pieces (0.1 dB here), while a wrong scale (linear for DirectShow,
  # decibels for MCI) is 6 dB off.
  check "$name: volume 256 keeps the file's -4.9 dBFS (${full:-none})" \
    python3 -c "import sys; sys.exit(0 if abs(float('${full:-99}') + 4.9) <= 1.5 else 1)"
  check "$name: volume 128 is $step dB below 256 (${full:-none} / ${half:-none})" \
    python3 -c "import sys; sys.exit(0 if abs(float('${full:-0}') - float('${half:-99}') - $step) <= 1 else 1)"
done
finish
