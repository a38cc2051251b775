#!/usr/bin/env bash
# The clipboard commands against another program's clipboard: a game reads the empty clipboard and
# goes on, reads it while the other program holds it open (with text on it) and goes on, in both
# cases keeping its string; then it polls until it reads the 2 MiB of Japanese text with tabs and
# line breaks that the program put there, cut to 1024 bytes without the control characters, and
# sets a text of its own that the program reads.
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"
driver() { QV_TIMEOUT=$QV_GAME_TIMEOUT "$QV_REPO/scripts/wine_run.sh" "$QV_VARIANTS/clipboard_driver.exe" "$@"; }

dir=$(new_data_folder)
mkdir -p "$dir/system/DEDid" "$dir/script"
cp "$QV_OUTSIDE/DEDid.exe" "$dir/system/DEDid/"
iconv -f UTF-8 -t CP932 >"$dir/script/main.txt" <<'SCRIPT'
global string empty_read = "-"
global string held_read = "-"
global string got = "-"
global int held = 0
global int phase = 0
label SYSTEM_START
clipboard_get(go = 1, out = empty_read)
phase = 1
dialog(text = "empty")
label WAIT_HELD
file_query(file = "held.txt", exists = 1, out = held)
if held == 0
  wait(frames = 1)
  jump WAIT_HELD
end if
clipboard_get(go = 1, out = held_read)
phase = 2
dialog(text = "went_on")
label POLL
clipboard_get(go = 1, out = got)
if got == "-"
  jump POLL
end if
phase = 3
clipboard_set(go = 1, text = "ゲームから\t送る文字")
phase = 4
label HALT
wait(frames = 1)
jump HALT
SCRIPT
printf 'ゲームから\t送る文字' | iconv -f UTF-8 -t CP932 >"$dir/from_game.txt"
# 2 MiB whose character at byte 1023 is a double-byte one; "ソ" and "|" end in bytes the
# variable dump escapes.
python3 - "$dir/to_game.txt" <<'PY'
import sys
body = "ソあ|\t漢字テスト\r\n".encode("cp932") * 100
def lead(c): return 0x81 <= c <= 0x9F or 0xE0 <= c <= 0xFC
for pad in range(8):
    text = (b"x" * pad + body * 1200)[:2 << 20]
    pos = 0
    while pos < 1023:
        pos += 2 if lead(text[pos]) else 1
    if pos == 1023 and lead(text[1023]):
        break
open(sys.argv[1], "wb").write(text)
PY

check "the clipboard starts empty" driver empty
start_game "$dir"
check "the game's window is shown" [ "$GAME_SHOWN" -eq 1 ]
check "the game went past the empty clipboard" wait_for_game_to_say empty
check "the other program puts its text" driver put "Z:$dir/to_game.txt"
# The other program holds the clipboard open until the game has gone past its read.
driver hold_until "Z:$dir/held.txt" "Z:$dir/release.txt" $((QV_WAIT * 1000)) &
holder=$!
background_pids+=("$holder")
check "the game went past the held clipboard" wait_for_game_to_say went_on
touch "$dir/release.txt"
check "the other program held the clipboard until told" wait "$holder"
check "the game's text reaches the other program" driver expect "Z:$dir/from_game.txt" $((QV_WAIT * 1000))
close_game
check "no error" log_lacks $'error\t'
check "both reads without text kept the strings" [ "$(var_values 1000)|$(var_values 1001)" = "-|-" ]
check "the script went past every command" [ "$(var_values 1004)" = "4" ]
check "the script read the cut text" python3 - "$dir/headless.log" "$dir/to_game.txt" <<'PY'
import sys
log, sent = open(sys.argv[1], "rb").read(), open(sys.argv[2], "rb").read()
def lead(c): return 0x81 <= c <= 0x9F or 0xE0 <= c <= 0xFC
kept, pos = bytearray(), 0
while pos < min(len(sent), 1024):
    step = 2 if lead(sent[pos]) and pos + 1 < len(sent) else 1
    if step == 2 or sent[pos] >= 0x20:
        kept += sent[pos:pos + step]
    pos += step
assert len(kept) < 1024 and kept[-2:] == sent[1023:1025], kept[-4:]
# The dump escapes a single-byte backslash or '|', never the second byte of a character.
escaped, pos = bytearray(), 0
while pos < len(kept):
    step = 2 if lead(kept[pos]) else 1
    escaped += b"\\" + kept[pos:pos + 1] if step == 1 and kept[pos] in b"\\|" else kept[pos:pos + step]
    pos += step
escaped = bytes(escaped)
line = [l for l in log.split(b"\n") if l.startswith(b"var\tnumber=1002\t")]
sys.exit(0 if line and line[-1].endswith(b"\tvalues=" + escaped) else 1)
PY
finish
