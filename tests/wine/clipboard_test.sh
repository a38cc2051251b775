#!/usr/bin/env bash
# The clipboard commands against another program's clipboard: a game waits on an empty clipboard
# (held open by the other program for a while, too), reads the 1100 bytes of Japanese text with
# tabs and line breaks that the program puts there, cut to 1024 bytes without the control
# characters, then sets a text of its own that the program reads.
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"
driver() { QV_TIMEOUT=$QV_GAME_TIMEOUT "$QV_REPO/scripts/wine_run.sh" "$QV_VARIANTS/clipboard_driver.exe" "$@"; }

dir=$(new_data_folder)
mkdir -p "$dir/system/DEDid" "$dir/script"
cp "$QV_OUTSIDE/DEDid.exe" "$dir/system/DEDid/"
iconv -f UTF-8 -t CP932 >"$dir/script/main.txt" <<'SCRIPT'
global string got = "-"
global int phase = 0
label SYSTEM_START
dialog(text = "waiting")
clipboard_get(go = 1, out = got)
phase = 1
clipboard_set(go = 1, text = "ゲームから\t送る文字")
phase = 2
label HALT
wait(frames = 1)
jump HALT
SCRIPT
printf 'ゲームから\t送る文字' | iconv -f UTF-8 -t CP932 >"$dir/from_game.txt"
# 1100 bytes whose character at byte 1023 is a double-byte one; "ソ" and "|" end in bytes the
# variable dump escapes.
python3 - "$dir/to_game.txt" <<'PY'
import sys
body = "ソあ|\t漢字テスト\r\n".encode("cp932") * 100
def lead(c): return 0x81 <= c <= 0x9F or 0xE0 <= c <= 0xFC
for pad in range(8):
    text = (b"x" * pad + body)[:1100]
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
check "the game waits for the clipboard" wait_for_game_to_say waiting
check "held open, then filled by the other program" driver hold 1500 put "Z:$dir/to_game.txt"
check "the game's text reaches the other program" driver expect "Z:$dir/from_game.txt" $((QV_WAIT * 1000))
close_game
check "no error" log_lacks $'error\t'
check "the script went past both commands" [ "$(var_values 1001)" = "2" ]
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
line = [l for l in log.split(b"\n") if l.startswith(b"var\tnumber=1000\t")]
sys.exit(0 if line and line[-1].endswith(b"\tvalues=" + escaped) else 1)
PY
finish
