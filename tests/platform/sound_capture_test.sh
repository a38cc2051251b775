#!/usr/bin/env bash
# Proves that sound played by a Windows program under the harness can be recorded and checked:
# records the null sink while dsound_tone.exe plays its 1.5 s 1 kHz tone, then checks that the
# whole tone arrived and ended, its pitch, level, both channels and purity. A busy machine may
# delay the tone, break it up or let the program's ring repeat some of it, never change its pitch.
# Usage: sound_capture_test.sh path/to/dsound_tone.exe
# Uses the running environment (qv_env_start) or starts one for itself.
set -u
exe=${1:?usage: sound_capture_test.sh path/to/dsound_tone.exe}
repo=${QV_REPO:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
# shellcheck source-path=SCRIPTDIR/../../scripts source=wine_env.sh
source "$repo/scripts/wine_env.sh"

own_env=0
work=$(mktemp -d "${TMPDIR:-/tmp}/qv-sound.XXXXXX")
cleanup() {
    qv_record_stop
    ((own_env)) && qv_env_stop
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "sound_capture_test: FAIL: $*" >&2
    # Kept beside the test program, in the build tree, for a look after the run.
    local kept
    kept=$(dirname "$exe")/sound_capture_test.failed
    rm -rf "$kept" && cp -r "$work" "$kept" && echo "sound_capture_test: recording kept in $kept" >&2
    exit 1
}

if [[ -z ${QV_ENV_DIR:-} ]]; then
    if ! { qv_wine_setup && qv_env_start; }; then fail "could not start the environment"; fi
    own_env=1
fi

qv_record_start "$work/tone.wav" || fail "recording did not start"
QV_TIMEOUT=${QV_TIMEOUT:-120} "$repo/scripts/wine_run.sh" "$exe" >"$work/tone.txt"
rc=$?
cat "$work/tone.txt"
# The tail of the tone is still on its way through the sink's latency: the recording goes on until
# it holds another half second of sound (88200 bytes), however long the machine takes for that.
tail_bytes=$(($(stat -c %s "$work/tone.wav") + 88200))
end=$((SECONDS + 60))
until (($(stat -c %s "$work/tone.wav") >= tail_bytes)); do
    ((SECONDS < end)) || fail "the recording did not grow by half a second within 60 s"
    sleep 0.05
done
qv_record_stop
((rc == 77)) && fail "dsound_tone found no sound device: PulseAudio not reachable from Wine"
((rc == 0)) || fail "dsound_tone exited with $rc"
played_ms=$(sed -n 's/^played [0-9]* frames in \([0-9]*\) ms.*/\1/p' "$work/tone.txt")
[[ -n $played_ms ]] || fail "dsound_tone did not say how long it played"

python3 - "$work/tone.wav" "$played_ms" <<'EOF' || fail "recording does not hold the expected tone"
import array, math, sys, wave

with wave.open(sys.argv[1], "rb") as w:
    if (w.getnchannels(), w.getsampwidth(), w.getframerate()) != (2, 2, 44100):
        sys.exit("unexpected recording format %s" % (w.getparams(),))
    rate = w.getframerate()
    samples = array.array("h", w.readframes(w.getnframes()))
if sys.byteorder != "little":
    samples.byteswap()
left, right = samples[0::2], samples[1::2]
print("recorded %.2f s" % (len(left) / rate))

# 10 ms windows: ten whole periods of 1 kHz each.
win = rate // 100
def rms(xs):
    return math.sqrt(sum(x * x for x in xs) / len(xs)) / 32768
def dbfs(v):
    return 20 * math.log10(max(v, 1e-9))
windows = [(left[i:i + win], right[i:i + win]) for i in range(0, len(left) - win + 1, win)]
loud = [rms(l) > 10 ** (-30 / 20) for l, _ in windows]
on = [i for i, v in enumerate(loud) if v]
if not on:
    sys.exit("no tone in the recording")
loud_s = len(on) / 100
span_s = (on[-1] - on[0] + 1) / 100
segments = sum(1 for i, v in enumerate(loud) if v and (i == 0 or not loud[i - 1]))
print("tone: %.2f s in %d piece(s) over %.2f s" % (loud_s, segments, span_s))

# Whole windows: loud and without a dropout inside (a sine at this level is near zero for under one
# sample at a time). Measurements use whole windows whose neighbours are whole too, so that the
# tone's edges and the borders of dropouts do not count.
def has_dropout(xs, run=8):
    n = 0
    for x in xs:
        n = n + 1 if -64 < x < 64 else 0
        if n >= run:
            return True
    return False
whole = [v and not has_dropout(windows[i][0]) for i, v in enumerate(loud)]
inner = [i for i in range(1, len(whole) - 1) if whole[i - 1] and whole[i] and whole[i + 1]]
if len(inner) < 50:
    sys.exit("too little uninterrupted tone to measure (%d windows)" % len(inner))
# Pitch from zero crossings over each run of consecutive inner windows.
crossings = 0
intervals = 0
run_start = None
for n, i in enumerate(inner):
    if run_start is None:
        run_start = i
    if n + 1 == len(inner) or inner[n + 1] != i + 1:
        seg = left[run_start * win:(i + 1) * win]
        crossings += sum(1 for j in range(1, len(seg)) if (seg[j - 1] < 0) != (seg[j] < 0))
        intervals += len(seg) - 1
        run_start = None
freq = crossings / 2 / (intervals / rate)
purities = []
l_power = r_power = 0.0
k = 2 * math.cos(2 * math.pi * 1000 / rate)
for i in inner:
    l, r = windows[i]
    l_power += sum(x * x for x in l)
    r_power += sum(x * x for x in r)
    # Goertzel at 1 kHz: the share of the window's energy that is the tone.
    s1 = s2 = 0.0
    for x in l:
        s1, s2 = x + k * s1 - s2, s1
    total = sum(x * x for x in l) / win
    purities.append((s1 * s1 + s2 * s2 - k * s1 * s2) * 2 / win ** 2 / total if total else 0.0)
lv = dbfs(math.sqrt(l_power / (len(inner) * win)) / 32768)
rv = dbfs(math.sqrt(r_power / (len(inner) * win)) / 32768)
purities.sort()
purity = purities[len(purities) // 10]  # 10th percentile
print("frequency %.1f Hz, level L %.1f dBFS R %.1f dBFS, purity (10th percentile) %.3f" % (freq, lv, rv, purity))

# What the program was behind its plan of 1.5 s of tone and 0.2 s of silence: its ring repeats at
# most that much older tone, and the sound server's stalls that made it late left gaps as long.
late_s = max(0.0, int(sys.argv[2]) / 1000 - 1.7)
quiet_after_s = (len(loud) - 1 - on[-1]) / 100
print("the program played %.2f s behind its plan; %.2f s of quiet after the tone" % (late_s, quiet_after_s))

problems = []
# Dropouts only delay the tone (this machine stalls now and then for up to ~0.1 s, longer than Wine's
# ~25 ms of queued audio): all of it must arrive, and no more than the program's lateness repeated.
if not 1.45 <= loud_s <= 1.65 + late_s:
    problems.append("%.2f s of tone, expected 1.5 s (up to %.2f s on this run)" % (loud_s, 1.65 + late_s))
if on[0] == 0:
    problems.append("the recording starts inside the tone: its beginning is missing")
if quiet_after_s < 0.3:
    problems.append("only %.2f s of quiet after the tone: it did not stop" % quiet_after_s)
if span_s > loud_s + 1.0 + late_s:
    problems.append("tone spread over %.2f s: dropouts add up to more than 1 s beyond the program's lateness" % span_s)
if abs(freq - 1000) > 5:
    problems.append("frequency %.1f Hz, expected 1000 Hz (sample rate mismatch?)" % freq)
if not -12 <= lv <= -6:
    problems.append("left level %.1f dBFS, expected about -9 dBFS" % lv)
if abs(lv - rv) > 1:
    problems.append("channels differ: L %.1f dBFS, R %.1f dBFS" % (lv, rv))
if purity < 0.95:
    problems.append("tone is distorted: in a tenth of the windows under %.0f%% of the energy is 1 kHz" % (purity * 100))
for p in problems:
    print("problem:", p)
sys.exit(1 if problems else 0)
EOF
echo "sound_capture_test: ok"
