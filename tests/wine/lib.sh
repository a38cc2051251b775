# shellcheck shell=bash
# Helpers for end-to-end tests that run the engine exe under Wine on a data folder of their own.
# Sourced by the test scripts; QV_ENGINE and QV_BIN are set by CTest.
# RC, LOG and GAME_SHOWN are results that the test scripts read:
# shellcheck disable=SC2034
set -euo pipefail
QV_REPO=${QV_REPO:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
failures=0
LOG=""
# Tests wait for a state, never for a time. QV_WAIT bounds each wait (far above the normal time, as
# Wine's start-up alone takes 20 s and more on a loaded machine); QV_GAME_TIMEOUT bounds each run of
# a game or tool, so that a hung one ends the test instead of the suite.
QV_WAIT=${QV_WAIT:-120}
QV_GAME_TIMEOUT=${QV_GAME_TIMEOUT:-400}

# Every folder a test makes lies in one temporary folder, removed when the test ends, passed or
# failed; programs it left running in the background are stopped first, and the windows that name
# the folder (the console of a program a game started) are waited for, so that none lies over the
# next test's windows.
QV_TEST_TEMP=$(mktemp -d "${TMPDIR:-/tmp}/qvtest.XXXXXX")
background_pids=()
end_test() {
  local pid end=$((SECONDS + QV_WAIT))
  for pid in "${background_pids[@]}"; do
    if kill "$pid" 2>/dev/null; then wait "$pid" 2>/dev/null || true; fi
  done
  while [ -n "${DISPLAY:-}" ] && ((SECONDS < end)) && window_listed "$(basename "$QV_TEST_TEMP")"; do
    sleep 0.2
  done
  rm -rf "$QV_TEST_TEMP"
}
trap end_test EXIT

# A fresh empty folder for the test's own files.
new_temp_folder() { mktemp -d "$QV_TEST_TEMP/${1:-work}.XXXXXX"; }

# A fresh data folder holding the engine and, unless told otherwise, "QVSnp.dll".
new_data_folder() {
  local dir
  dir=$(new_temp_folder data)
  cp "$QV_ENGINE" "$dir/"
  cp "$QV_BIN/QVSnp.dll" "$dir/"
  echo "$dir"
}

# A data folder for a game whose layers Direct3D draws, with our E-mote stand-ins beside the engine:
# the script compiled at start, a square client of SIZE pixels (there an E-mote character's marker
# lands on the layer's place), settings that choose nothing, and "clear.png", a transparent picture
# of the client's size for the drawing to be read back into.
emote_game_folder() {  # TITLE SIZE
  local dir
  dir=$(new_data_folder)
  mkdir -p "$dir/system/DEDid" "$dir/script"
  cp "$QV_OUTSIDE/DEDid.exe" "$dir/system/DEDid/"
  cp "$QV_OUTSIDE/QVEmote.dll" "$QV_OUTSIDE/emotedriver.dll" "$dir/"
  printf 'title = %s\nwidth = %d\nheight = %d\n' "$1" "$2" "$2" >"$dir/script/project.cfg"
  head -c 128 /dev/zero >"$dir/qvcfg.dat"
  python3 - "$dir/clear.png" "$2" <<'PY'
import struct, sys, zlib
size = int(sys.argv[2])
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
raw = b"".join(b"\0" + bytes(size * 4) for _ in range(size))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
open(sys.argv[1], "wb").write(png + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
PY
  echo "$dir"
}

# Runs the engine in DIR with the headless log on; sets RC and LOG (the log as UTF-8 text).
run_engine() {
  local dir=$1
  shift
  rm -f "$dir/headless.log"
  RC=0
  QV_HEADLESS_LOG="Z:$dir/headless.log" QV_TIMEOUT=${QV_TIMEOUT:-$QV_GAME_TIMEOUT} \
    "$QV_REPO/scripts/wine_run.sh" "$dir/$(basename "$QV_ENGINE")" "$@" </dev/null || RC=$?
  LOG=""
  [ -f "$dir/headless.log" ] && LOG=$(iconv -f CP932 -t UTF-8 "$dir/headless.log")
  return 0
}

check() {
  local what=$1
  shift
  if "$@"; then
    echo "ok: $what"
  else
    echo "FAILED: $what"
    echo "--- log:"
    printf '%s\n' "$LOG"
    failures=$((failures + 1))
  fi
}

# Polls COMMAND until it succeeds; when QV_WAIT seconds pass first, says what never came and returns
# 1 (a check around it, or a later one, counts the failure).
wait_for() {
  local what=$1 end=$((SECONDS + QV_WAIT))
  shift
  until "$@"; do
    if ((SECONDS >= end)); then
      echo "  never came within $QV_WAIT s: $what"
      return 1
    fi
    sleep 0.2
  done
}

log_has() { grep -qF -- "$1" <<<"$LOG"; }
log_lacks() { ! grep -qF -- "$1" <<<"$LOG"; }
# The number of the log's first line holding TEXT (nothing when none does).
line_of() { grep -nF -- "$1" <<<"$LOG" | head -n 1 | cut -d: -f1; }
# FIRST is in the log, and SECOND after it.
log_in_order() {
  local first second
  first=$(line_of "$1")
  second=$(line_of "$2")
  [ -n "$first" ] && [ -n "$second" ] && [ "$second" -gt "$first" ]
}

finish() {
  [ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
}

# Writes an engine configuration file "qvbin\qvcfg.qbn" into FOLDER (client size, title).
write_config() {
  local folder=$1 width=${2:-640} height=${3:-480} title=${4:-demo}
  mkdir -p "$folder/qvbin"
  python3 - "$folder/qvbin/qvcfg.qbn" "$width" "$height" "$title" <<'PY'
import struct, sys
path, width, height, title = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4].encode("cp932")
fields = bytearray(78)
struct.pack_into("<ii", fields, 16, width, height)
fields[24] = 1                       # show after the first frame
fields[28:33] = bytes([1, 2, 3, 4, 5])
fields[36:38] = bytes([1, 2])
fields[48] = 1                       # sound when there is a device
fields[56] = 1                       # framed window
struct.pack_into("<H", fields, 76, len(title))
open(path, "wb").write(bytes(fields) + title)
PY
}

# Builds a pack OUT.qpf from the files below SOURCE with our Windows pack builder.
make_pack() {
  local out=$1 source=$2
  shift 2
  QV_TIMEOUT=$QV_GAME_TIMEOUT "$QV_REPO/scripts/wine_run.sh" "$QV_BIN/qvpack.exe" "Z:$out" "Z:$source" "$@" >/dev/null
}

# Appends PACK (and a preview bitmap, which makes a screen saver) to the engine in DIR.
append_pack() {
  local dir=$1 pack=$2
  shift 2
  local engine
  engine=$(basename "$QV_ENGINE")
  QV_TIMEOUT=$QV_GAME_TIMEOUT "$QV_REPO/scripts/wine_run.sh" "$QV_BIN/qvappend.exe" "Z:$dir/$engine" "Z:$pack" \
    "$@" -o "Z:$dir/appended.exe" >/dev/null
  mv "$dir/appended.exe" "$dir/$engine"
}

# A small 24-bit bitmap file.
write_bitmap() {
  python3 - "$1" <<'PY'
import struct, sys
width, height = 5, 3
stride = (width * 3 + 3) & ~3
pixels = bytes(stride * height)
header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 0, 0, 0, 0)
open(sys.argv[1], "wb").write(header + info + pixels)
PY
}

# Starts the game in DIR in the background with the headless log on and waits until a window whose
# X listing matches PATTERN (default: the program's name) is shown, or the game has ended; sets
# GAME_SHOWN.
start_game() {
  local dir=$1 pattern=${2:-}
  GAME_DIR=$dir
  GAME_ENGINE=$(basename "$QV_ENGINE")
  [ -n "$pattern" ] || pattern="$GAME_ENGINE"
  rm -f "$dir/headless.log"
  QV_HEADLESS_LOG="Z:$dir/headless.log" QV_TIMEOUT=$QV_GAME_TIMEOUT \
    "$QV_REPO/scripts/wine_run.sh" "$dir/$GAME_ENGINE" </dev/null >/dev/null 2>&1 &
  GAME_PID=$!
  background_pids+=("$GAME_PID")
  GAME_SHOWN=0
  wait_for "the game's window ($pattern)" window_listed_or_game_ended "$pattern" || true
  window_listed "$pattern" && GAME_SHOWN=1
  return 0
}
# True when the X listing of windows holds TEXT. The listing is read whole first: xwininfo fails
# when a window goes while it walks the tree, and a pipe would give that failure for the answer.
window_listed() {
  local tree
  tree=$(xwininfo -root -tree 2>/dev/null || true)
  grep -qF -- "$1" <<<"$tree"
}
game_ended() { ! kill -0 "$GAME_PID" 2>/dev/null; }
window_listed_or_game_ended() { window_listed "$1" || game_ended; }

# A game tells its test that it reached a state by a message box of one word,
# `dialog(text = "ready")`, which the headless log records and answers at once.
game_said() { grep -qa "^msgbox"$'\t'".*"$'\t'"text=$1"$'\t' "$GAME_DIR/headless.log" 2>/dev/null; }
game_said_or_ended() { game_said "$1" || game_ended; }
# Waits until the started game has said WORD; 1 when it never does or ends first.
wait_for_game_to_say() {
  wait_for "the game's message \"$1\"" game_said_or_ended "$1" || return 1
  game_said "$1" && return 0
  echo "  the game ended before saying \"$1\""
  return 1
}
# Waits until the started game has ended by itself, or fails after QV_WAIT; sets RC and LOG like
# close_game.
wait_for_game_end() {
  wait_for "the game's end" game_ended || true
  close_game
}

# Closes the started game's window as a player would (WM_CLOSE), unless it has ended by itself,
# and waits for it; sets RC and LOG like run_engine.
close_game() {
  if kill -0 "$GAME_PID" 2>/dev/null; then
    QV_TIMEOUT=$QV_GAME_TIMEOUT "$QV_REPO/scripts/wine_run.sh" taskkill /im "$GAME_ENGINE" >/dev/null 2>&1 || true
  fi
  RC=0
  wait "$GAME_PID" || RC=$?
  LOG=""
  [ -f "$GAME_DIR/headless.log" ] && LOG=$(iconv -f CP932 -t UTF-8 "$GAME_DIR/headless.log")
  return 0
}

# Runs the game in DIR until it has said WORD (default "ready"), then closes it.
run_game_and_close() {
  start_game "$1"
  check "the game says \"${2:-ready}\"" wait_for_game_to_say "${2:-ready}"
  close_game
}

# The values of variable NUMBER in the variable dump of LOG.
var_values() { sed -n "s/^var\tnumber=$1\t.*\tvalues=//p" <<<"$LOG"; }

# Finds the expected frame (EXPECTED: WIDTH x HEIGHT 8-bit RGB rows) in the screenshot SCREEN by its
# first row and prints where, and how many of its rows differ there: "found at X,Y: N rows differ",
# "not found" or "no screenshot".
find_frame_in_screenshot() {
  python3 - "$1" "$2" "$3" "$4" "$QV_REPO/tests/wine" <<'PY'
import sys
sys.dont_write_bytecode = True  # nothing is written into the source tree
sys.path.insert(0, sys.argv[5])
from png_rows import read_rgb_rows
try:
    width, height, screen = read_rgb_rows(sys.argv[1])
except OSError:
    print("no screenshot")
    sys.exit(0)
expected = open(sys.argv[2], "rb").read()
ew, eh = int(sys.argv[3]), int(sys.argv[4])
first = expected[:ew * 3]
for y in range(height - eh + 1):
    x = screen[y].find(first)
    while x >= 0 and x % 3:
        x = screen[y].find(first, x + 1)
    if x < 0:
        continue
    diff = [r for r in range(eh) if screen[y + r][x:x + ew * 3] != expected[r * ew * 3:(r + 1) * ew * 3]]
    print(f"found at {x // 3},{y}: {len(diff)} rows differ {diff[:8]}")
    sys.exit(0)
print("not found")
PY
}

# Photographs the display into SCREEN until the expected frame is on it pixel for pixel (arguments
# as find_frame_in_screenshot), or QV_WAIT passes: the engine presents a frame a little after the
# script made it. Sets FRAME_FOUND to the last answer. Needs qv_screenshot (scripts/wine_env.sh).
screenshot_until_frame() {
  wait_for "the expected frame on screen" frame_on_screen "$@" || true
}
frame_on_screen() {
  qv_screenshot "$1" 2>/dev/null || true
  FRAME_FOUND=$(find_frame_in_screenshot "$@")
  grep -q ': 0 rows differ' <<<"$FRAME_FOUND"
}
