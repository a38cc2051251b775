# shellcheck shell=bash
# Data folders for the movie tests; sourced after lib.sh.

# make_movie_game SCRIPT TITLE BACKEND THREAD [KEEP_MODE]: prints a fresh data folder running the
# game SCRIPT in a resizable 320 x 240 window titled TITLE over a plain picture "back.bmp". BACKEND 1
# plays movies through DirectShow, 0 through MCI (a settings file keeping every other default);
# THREAD 1 runs the frames on the engine thread; KEEP_MODE 1 has full screen keep the display's
# mode (the shared display is never switched). The test copies its movies in.
make_movie_game() {
  local script=$1 title=$2 backend=$3 thread=$4 keep_mode=${5:-0} dir
  dir=$(new_data_folder)
  mkdir -p "$dir/system/DEDid" "$dir/script"
  cp "$QV_OUTSIDE/DEDid.exe" "$dir/system/DEDid/"
  cp "$script" "$dir/script/main.txt"
  printf 'title = %s\nwidth = 320\nheight = 240\nresizable = 1\nengine_thread = %s\n' \
    "$title" "$thread" >"$dir/script/project.cfg"
  python3 - "$dir" "$backend" "$keep_mode" <<'PY'
import struct, sys
folder, backend, keep_mode = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
width, height = 320, 240
pixels = bytes([40, 90, 30]) * width * height
header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 0, 0, 0, 0)
open(folder + "/back.bmp", "wb").write(header + info + pixels)
if backend == 0 or keep_mode:
    words = [0] * 32
    words[0] = backend                         # 0: MCI
    words[6] = keep_mode
    words[2] = words[3] = 1                    # the defaults for everything else
    words[4] = 4
    words[7] = 0
    for n in (8, 9, 10, 12, 13, 14, 22):
        words[n] = 99                          # out of range: keep the default
    open(folder + "/qvcfg.dat", "wb").write(struct.pack("<32I", *words))
PY
  echo "$dir"
}

# movie_length_ms FILE: the movie's length in milliseconds as its own headers give it (the longest
# stream): AVI stream headers, the last Ogg granule of each Vorbis or Theora stream, or the
# Matroska segment's duration.
movie_length_ms() {
  python3 - "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()

def avi():
    best, at = 0.0, 12
    while True:
        at = data.find(b"strh", at)
        if at < 0:
            return best
        scale, rate, _, length = struct.unpack_from("<IIII", data, at + 8 + 20)
        if rate:
            best = max(best, length * scale / rate)
        at += 4

def ogg():
    kinds, last, at = {}, {}, 0
    while (at := data.find(b"OggS", at)) >= 0:
        granule, serial = struct.unpack_from("<qI", data, at + 6)
        segments = data[at + 26]
        body = at + 27 + segments
        if serial not in kinds:
            head = data[body:body + 42]
            if head[1:7] == b"vorbis":
                kinds[serial] = ("vorbis", struct.unpack_from("<I", head, 12)[0])
            elif head[1:7] == b"theora":
                num, den = struct.unpack_from(">II", head, 22)
                shift = ((head[40] & 0x03) << 3) | (head[41] >> 5)
                kinds[serial] = ("theora", (num, den, shift))
        if granule >= 0:
            last[serial] = granule
        at = body + sum(data[at + 27:body])
    best = 0.0
    for serial, (kind, info) in kinds.items():
        granule = last.get(serial, 0)
        if kind == "vorbis":
            best = max(best, granule / info)
        else:
            num, den, shift = info
            frames = (granule >> shift) + (granule & ((1 << shift) - 1))
            best = max(best, frames * den / num)
    return best

def matroska():
    def vint(at, keep_marker):
        first = data[at]
        length = 8 - first.bit_length() + 1
        value = first if keep_marker else first & ((1 << (8 - length)) - 1)
        for byte in data[at + 1:at + length]:
            value = (value << 8) | byte
        return value, at + length
    def walk(at, end, wanted):
        found = {}
        while at < end:
            ident, at = vint(at, True)
            size, at = vint(at, False)
            size = min(size, end - at)
            found.setdefault(ident, (at, size))
            if ident == wanted:
                return found
            at += size
        return found
    segment = walk(0, len(data), 0x18538067)[0x18538067]
    info = walk(segment[0], segment[0] + segment[1], 0x1549A966)[0x1549A966]
    fields = walk(info[0], info[0] + info[1], -1)
    scale = 1000000
    if 0x2AD7B1 in fields:
        at, size = fields[0x2AD7B1]
        scale = int.from_bytes(data[at:at + size], "big")
    at, size = fields[0x4489]
    duration = struct.unpack(">d" if size == 8 else ">f", data[at:at + size])[0]
    return duration * scale / 1e9

kind = data[:4]
seconds = avi() if kind == b"RIFF" else ogg() if kind == b"OggS" else matroska()
print(round(seconds * 1000))
PY
}

# game_said TEXT: the running game's log holds the message box TEXT (a game's sign that it took a
# step; the headless log records message boxes as they are answered).
game_said() { grep -qaF -- $'msgbox\tcaption=\ttext='"$1"$'\t' "$GAME_DIR/headless.log" 2>/dev/null; }

# ended_cleanly: the game that LOG and RC belong to ended cleanly. Besides status 0, Wine's server
# may end with 137 a process whose last thread had ended but whose host side lingered: accepted
# only when the game got as far as its variable dump and no crash was recorded.
ended_cleanly() {
  [ "$RC" -eq 0 ] && return 0
  [ "$RC" -eq 137 ] && log_has $'var\t' && log_lacks $'crash\t'
}

# ended_near_length MS LENGTH: a movie that ended by itself after MS milliseconds of the engine's
# clock did so not before its LENGTH (less a fifth, for the moment the clock was read after the
# start) and within the game's deadline of ten times its length and ten seconds.
ended_near_length() {
  [ -n "$1" ] && [ "$1" -ge $(($2 * 4 / 5)) ] && [ "$1" -le $((($2 + 1000) * 10)) ]
}

# The sizing driver on the window titled "movie test" (every movie game is): DRIVEN holds what it
# read back.
drive() {
  DRIVEN=$(QV_TIMEOUT=60 "$QV_REPO/scripts/wine_run.sh" "$QV_VARIANTS/sizing_driver.exe" \
    "movie test" "$@" 2>/dev/null | tr -d '\r') || true
  [ -z "${QV_DEBUG_DRIVER:-}" ] || printf '%s\n' "$DRIVEN" | sed 's/^/  driver: /'
}
said() { awk -v word="$1" -v n="${2:-1}" '$1 == word && ++seen == n { $1 = ""; print substr($0, 2) }' <<<"$DRIVEN"; }
# The rectangles "X Y W H" of the visible child windows, one a line, each once (the MCI device's
# window holds the video's window at the same place).
shown_children() { awk '$1 == "child" && $3 == 1 { print $4, $5, $6, $7 }' <<<"$DRIVEN" | sort -u; }
# The shown children, read again, are exactly RECTANGLES (one a line; "" for none).
children_are() {
  drive children
  [ "$(shown_children)" = "$1" ]
}
# Posts the menu command N and waits for the game's sign that it took the step.
step() {
  drive command "$1"
  QV_WAIT=60 wait_for "the game's sign of step $1" game_said "step $1"
}
# The rectangle R (X Y W H of the 320 x 240 picture) where a frame of W x H centred in a client of
# CW x CH shows it.
scaled() {
  local x=$1 y=$2 w=$3 h=$4 fw=$5 fh=$6 cw=$7 ch=$8
  echo "$(((cw - fw) / 2 + x * fw / 320)) $(((ch - fh) / 2 + y * fh / 240)) $((w * fw / 320)) $((h * fh / 240))"
}
game_gone() { ! kill -0 "$GAME_PID" 2>/dev/null; }
# Closes the window as the player does (after the driver's steps given) and waits for the game to
# end; sets RC and LOG.
close_window() {
  drive "$@" close
  QV_WAIT=60 wait_for "the game's end" game_gone || true
  close_game
}
