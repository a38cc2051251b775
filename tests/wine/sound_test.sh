#!/usr/bin/env bash
# Sound through DirectSound, recorded from the sound server's null sink: a 1 kHz tone at volume 128
# arrives 12 dB below the file, pan 0 leaves the right channel silent, and a sound repeated twice
# sounds twice, pass after pass, and ends by itself (the script reads "sounding" 0 afterwards from
# the variable dump). A file for a folder and a file that is not a sound are refused by number.
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"
# shellcheck source-path=SCRIPTDIR source=../../scripts/wine_env.sh
source "$QV_REPO/scripts/wine_env.sh"  # qv_record_start

dir=$(new_data_folder)
mkdir -p "$dir/system/DEDid" "$dir/script"
cp "$QV_OUTSIDE/DEDid.exe" "$dir/system/DEDid/"
cp "$(dirname "$0")/games/sound/main.txt" "$dir/script/"
printf 'title = sound test\nwidth = 160\nheight = 120\n' >"$dir/script/project.cfg"
python3 "$(dirname "$0")/games/sound/make_sounds.py" "$dir"

work=$(new_temp_folder record)
# The loud stretches of recording FILE, measured: "centre L/R dBFS, left L/R dBFS, N stretches,
# adpcm F Hz, fast F Hz".
analyse_recording() {
  python3 - "$1" <<'PY'
import array, math, sys, wave
with wave.open(sys.argv[1], "rb") as w:
    rate = w.getframerate()
    samples = array.array("h", w.readframes(w.getnframes()))
left, right = samples[0::2], samples[1::2]
win = rate // 100
def rms(xs):
    return math.sqrt(sum(x * x for x in xs) / len(xs)) / 32768 if xs else 0.0
def db(v):
    return 20 * math.log10(max(v, 1e-9))
levels = [(db(rms(left[i:i + win])), db(rms(right[i:i + win]))) for i in range(0, len(left) - win, win)]
# The loud stretches, in order: the tone in the middle, the tone on the left, the two clicks.
runs, current = [], []
for i, (l, r) in enumerate(levels):
    if max(l, r) > -45:
        current.append(i)
    elif current:
        runs.append(current)
        current = []
if current:
    runs.append(current)
runs = [r for r in runs if len(r) >= 5]
def median(xs):
    xs = sorted(xs)
    return xs[len(xs) // 2]
def pitch(run):
    # The median period between rising zero crossings, each placed between its two samples: a
    # dropped stretch spoils a period or two, not the figure, and no count of crossings in a
    # piece of fixed length rounds it.
    seg = left[run[0] * win:(run[-1] + 1) * win]
    rises = [j - 1 + seg[j - 1] / (seg[j - 1] - seg[j])
             for j in range(1, len(seg)) if seg[j - 1] < 0 <= seg[j]]
    periods = [b - a for a, b in zip(rises, rises[1:])]
    return rate / median(periods) if periods else 0
def levels_of(run):
    return [median([levels[i][c] for i in run]) for c in (0, 1)]
# A loaded sound server can drop stretches of the recording: two loud stretches less than 0.35 s
# apart with the same levels and pitch are the halves of one sound. Sounds that follow each other
# differ in level, pan or pitch; a late start can bring them closer than their 0.5 s apart.
def halves(a, b):
    same_levels = all(abs(x - y) <= 3 for x, y in zip(levels_of(a), levels_of(b)))
    pa, pb = pitch(a), pitch(b)
    return b[0] - a[-1] <= 35 and same_levels and abs(pa - pb) <= 0.02 * max(pa, pb)
merged = []
for r in runs:
    if merged and halves(merged[-1], r):
        merged[-1] = merged[-1] + r
    else:
        merged.append(r)
runs = merged
if len(runs) < 2:
    print("only %d loud stretches" % len(runs))
    sys.exit(0)
first = runs[0][2:-2]
second = runs[1][2:-2]
l1 = median([levels[i][0] for i in first]); r1 = median([levels[i][1] for i in first])
l2 = median([levels[i][0] for i in second]); r2 = median([levels[i][1] for i in second])
adpcm = "%.0f" % pitch(runs[3][2:-2]) if len(runs) > 3 else "0"
fast = "%.0f" % pitch(runs[4][2:-2]) if len(runs) > 4 else "0"
print("centre %.1f/%.1f dBFS, left %.1f/%.1f dBFS, %d stretches, adpcm %s Hz, fast %s Hz"
      % (l1, r1, l2, r2, len(runs), adpcm, fast))
PY
}
# Records a run of the game into out.wav.
record_game() {
  if ! qv_record_start "$work/out.wav"; then
    echo "FAILED: the recording did not start"
    exit 1
  fi
  run_game_and_close "$dir"
  # The recording runs behind what is played: it has caught up once it holds half a second (88200
  # bytes) more than when the game ended.
  recorded=$(stat -c %s "$work/out.wav")
  wait_for "the recording past the game's end" file_reached "$work/out.wav" $((recorded + 88200)) || true
  qv_record_stop
}
file_reached() { [ "$(stat -c %s "$1")" -ge "$2" ]; }

# A loaded sound server can drop or delay sounds of the recording so that the five cannot all be
# told apart: such a recording is made again, up to three times. A sound the engine gets wrong is
# wrong every time.
for attempt in 1 2 3; do
  record_game
  result=$(analyse_recording "$work/out.wav")
  echo "recording $attempt: $result"
  ! grep -q ', 5 stretches,' <<<"$result" || break
done
check "the run ends cleanly" [ "$RC" -eq 0 ]
check "no error" log_lacks $'error\t'
check "the repeated sound sounded while it played" [ "$(var_values 1000)" = "1" ]
check "and ended after its two passes" [ "$(var_values 1001)" = "0" ]
check "its length is known" [ "$(var_values 1002)" = "300" ]
check "the ADPCM file was converted to PCM" [ "$(var_values 1003)" = "2" ]
check "the recording holds the five sounds" grep -q ', 5 stretches,' <<<"$result"

read -r _ centre _ _ left _ _ _ _ adpcm _ _ fast _ <<<"$result"
check "the tone at volume 128 is 12 dB below the file's -9 dBFS" python3 -c "
l, r = map(float, '${centre%%dBFS*}'.split('/')); import sys; sys.exit(0 if abs(l + 21) <= 2 and abs(r + 21) <= 2 else 1)"
within() { [ "$3" -ge "$1" ] && [ "$3" -le "$2" ]; }
check "the ADPCM tone plays at 1 kHz" within 990 1010 "${adpcm:-0}"
check "speed 512 plays the tone at 1.5 kHz" within 1480 1520 "${fast:-0}"
check "pan 0 leaves the right channel silent" python3 -c "
l, r = map(float, '${left%%dBFS*}'.split('/')); import sys; sys.exit(0 if abs(l + 9) <= 2 and r < -40 else 1)"
# Repeat 2 in the recording: the short sound's 3 kHz burst twice and no more, each pass whole, the
# second straight after the first (the silence between them is the file's own 0.1 s).
read -r bursts first gap second <<<"$(python3 "$(dirname "$0")/sound_recording.py" "$work/out.wav" 2500 3500)"
echo "repeat 2: $bursts bursts, $first ms, $gap ms of silence, $second ms"
check "repeat 2 sounds twice" [ "$bursts" -eq 2 ]
check "the first pass is whole (0.2 s)" within 150 250 "$first"
check "the second pass is whole" within 150 250 "$second"
check "the second pass follows the first at once" within 50 250 "$gap"

# Without a sound server the device cannot be made: its box, then the game runs on silently (the
# sound commands make no sounds, so the script reads 0 for them); with sound required, start-up
# ends after the box.
PULSE_SERVER=unix:/nonexistent run_game_and_close "$dir"
check "no server: the device's box" log_has $'msgbox\tcaption=サウンド初期化エラー'
check "no server: the game runs on silently" [ "$(var_values 1001)" = "0" ]
printf 'title = sound test\nwidth = 160\nheight = 120\nsound = 2\n' >"$dir/script/project.cfg"
PULSE_SERVER=unix:/nonexistent run_engine "$dir"
check "sound required: start-up ends after the box" log_has $'msgbox\tcaption=サウンド初期化エラー'
check "sound required: no script ran" log_lacks $'var\tnumber=1001'

# A file for a folder, and a file that is not a sound (a pack entry named as a WAVE file whose type
# is a PNG picture's): each ends the game with its own numbered error.
errors=$(new_data_folder)
mkdir -p "$errors/system/DEDid" "$errors/script" "$work/pack"
cp "$QV_OUTSIDE/DEDid.exe" "$errors/system/DEDid/"
printf 'title = sound errors\nwidth = 160\nheight = 120\n' >"$errors/script/project.cfg"
cp "$dir/click.wav" "$work/pack/voice.wav"
make_pack "$errors/voice.qpf" "$work/pack" --type voice.wav=2
for case in "fx/ click 101292" "voice voice.wav 100030"; do
  read -r name file number <<<"$case"
  printf 'label SYSTEM_START\nsound(name = "%s", file = "%s")\n' "$name" "$file" \
    >"$errors/script/main.txt"
  run_engine "$errors"
  check "sound $name, file $file: fatal error $number" \
    log_has $'error\tnumber='"$number"$'\tfatal=1\t'
done
check "the file that is not a sound is named" log_has "[voice.wav]"

finish
