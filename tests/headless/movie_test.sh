#!/usr/bin/env bash
# A game that waits for its intro movies in the headless engine: a movie ends after the length
# its file's headers give, in game time (60 frames a second), and one whose length cannot be read
# (damaged, or an MPEG stream) ends at once; the game goes on and ends by itself.
# shellcheck source=tests/headless/lib.sh source-path=SCRIPTDIR/../..
source "$(dirname "$0")/lib.sh"

game=$work/game
compile_game "$QV_REPO/tests/headless/games/intro_movie" "$game"
python3 - "$game" <<'PY'
import os, struct, sys, zlib
folder = sys.argv[1]

def chunk(tag, data, declared=None):
    size = len(data) if declared is None else declared
    return tag + struct.pack("<I", size) + data + (b"\0" if len(data) % 2 else b"")

# 1 s: 25 frames of 40 ms; the movie data itself is never read.
avih = struct.pack("<14I", 40000, 0, 0, 0, 25, 0, 1, 0, 160, 120, 0, 0, 0, 0)
hdrl = chunk(b"LIST", b"hdrl" + chunk(b"avih", avih))
movi = chunk(b"LIST", b"movi" + chunk(b"00dc", bytes(5000)))
open(folder + "/intro.avi", "wb").write(chunk(b"RIFF", b"AVI " + hdrl + movi))

def ogg_crc(page):
    crc = 0
    for byte in page:
        crc ^= byte << 24
        for _ in range(8):
            crc = ((crc << 1) ^ 0x04C11DB7 if crc & 0x80000000 else crc << 1) & 0xFFFFFFFF
    return crc

def page(flags, granule, packet):
    lacing = bytes([255] * (len(packet) // 255) + [len(packet) % 255])
    head = b"OggS" + struct.pack("<BBqIII", 0, flags, granule, 1, 0, 0) + bytes([len(lacing)])
    body = head + lacing + packet
    return body[:22] + struct.pack("<I", ogg_crc(body)) + body[26:]

# 2 s of Vorbis at 22050 samples a second.
vorbis_id = b"\x01vorbis" + struct.pack("<IBI", 0, 1, 22050) + bytes(14)
open(folder + "/intro.ogg", "wb").write(
    page(2, 0, vorbis_id) + page(0, 22050, bytes(3000)) + page(4, 44100, bytes(3000)))
open(folder + "/broken.avi", "wb").write(b"RIFF" + os.urandom(4000))
open(folder + "/intro.mpg", "wb").write(b"\0\0\1\xba\x44" + bytes(2000))
PY
# The media library's own Theora and Vorbis movie, when scripts/setup.sh has fetched it: 2.32 s
# of sound (102400 samples at 44100) over 1.67 s of video.
real=${QV_CACHE:-/var/cache/qvengine}/src/gst-plugins-base1.0/tests/files/theora-vorbis.ogg
real_frames=139
if [ -f "$real" ]; then
  cp "$real" "$game/real.ogg"
else
  echo "note: $real is missing; a copy of intro.ogg stands in"
  cp "$game/intro.ogg" "$game/real.ogg"
  real_frames=120
fi

run_headless "$game" --frames 3000
check "the game ends by itself (${OUT})" grep -q "ended by the game" <<<"$OUT"
check "no error" log_lacks $'error\t'
check "every movie started" [ "$(var_values 1001)" = "1|1|1|1|1" ]
IFS='|' read -r avi ogg real_ogg broken mpg <<<"$(var_values 1000)"
near() { [ "$1" -ge $(($2 - 2)) ] && [ "$1" -le $(($2 + 2)) ]; }
check "a 1 s AVI ends after 60 frames ($avi)" near "$avi" 60
check "a 2 s Ogg ends after 120 frames ($ogg)" near "$ogg" 120
check "the real Ogg movie ends after its longer stream ($real_ogg, $real_frames)" \
  near "$real_ogg" "$real_frames"
check "a damaged AVI ends at once ($broken)" [ "$broken" -le 1 ]
check "an MPEG stream ends at once ($mpg)" [ "$mpg" -le 1 ]
finish
