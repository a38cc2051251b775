#!/usr/bin/env bash
# The file commands end to end: a game saves a picture in each format, caches 513 pictures (the
# first is dropped; one cached again after it changed on disk still shows the old picture), makes
# folders with Japanese names, copies over a file, deletes a save file (a picture beside it stays),
# tries each path outside its folders (nothing there changes), starts a child program of ours with
# and without waiting, and sizes a 5 GB sparse file. The variable dump and the files show it.
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"

dir=$(new_data_folder)
outside="$QV_TEST_TEMP/outside"
mkdir -p "$dir/system/DEDid" "$dir/script" "$dir/c" "$dir/save" "$outside/empty"
cp "$QV_OUTSIDE/DEDid.exe" "$dir/system/DEDid/"
cp "$QV_VARIANTS/file_child.exe" "$dir/"
python3 - "$dir" "$outside" <<'PY'
import struct, sys
data, outside = sys.argv[1], sys.argv[2]
def bmp(path, width, height):
    stride = (width * 3 + 3) & ~3
    pixels = bytes((x * 40) % 256 for x in range(stride * height))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 0, 0, 0, 0)
    open(path, "wb").write(header + info + pixels)
bmp(data + "/pic.bmp", 5, 3)
bmp(data + "/wide.bmp", 7, 2)
for i in range(513):
    bmp("%s/c/f%d.bmp" % (data, i), 5, 3)
open(data + "/src.txt", "w").write("new contents")
open(data + "/save/dst.txt", "w").write("old contents")
open(data + "/save/save.sd", "w").write("save")
open(data + "/save/other.png", "w").write("picture")
open(outside + "/victim.sd", "w").write("victim")
PY
truncate -s 5G "$dir/big.bin"

iconv -f UTF-8 -t CP932 >"$dir/script/main.txt" <<'EOF_SCRIPT'
int big = -1
int waited = -1
int started = -1
int gone = -1
int kept = -1
int i = 0
int jp = -1
label SYSTEM_START
cg(name = "pic", number = 1, file = "pic.bmp")
file(folder = "shots", make_folders = 1)
file(path = "shots/p", cg = "pic", number = 1, bmp = 1)
file(path = "shots/p", cg = "pic", number = 1)
file(path = "shots/p", cg = "pic", number = 1, jpeg = 1)
loop 513
  file(path = "c/f" + str(i) + ".bmp", cache_image = 1)
  i += 1
end loop
file(path = "wide.bmp", to = "c/f1.bmp", copy = 1)
file(path = "c/f1.bmp", cache_image = 1)
file(path = "file_child.exe", start_wait = 1, params = "300 waited.txt c")
file_query(file = "waited.txt", exists = 1, out = waited)
file_query(image = "c/f0", exists = 1, out = gone)
file_query(image = "c/f2", exists = 1, out = kept)
cg(name = "old", number = 1, file = "c/f1.bmp")
file(path = "shots/old", cg = "old", number = 1)
file(path = "file_child.exe", start = 1, params = "1500 started.txt")
file_query(file = "started.txt", exists = 1, out = started)
file(folder = "save/日本語/ソフト", make_folders = 1)
file_query(folder = "save/日本語/ソフト", exists = 1, out = jp)
file(path = "src.txt", to = "save/dst.txt", copy = 1)
file(path = "save/save", delete = 1)
file(path = "save/other.png", delete = 1)
file(path = "../outside/victim", delete = 1)
file(path = "src.txt", to = "../outside/copied.txt", copy = 1)
file(folder = "../outside/made", make_folders = 1)
file(folder = "../outside/empty", delete = 1)
file(path = "file_child.exe:x", to = "save/x.txt", copy = 1)
file(path = "src.txt", to = "save/nul.txt", copy = 1)
file_query(file = "big.bin", size = 1, out = big)
file(path = "../outside/pic", cg = "pic", number = 1)
dialog(text = "ready")
label HALT
wait(frames = 1)
jump HALT
EOF_SCRIPT

run_game_and_close "$dir"
check "the run ends cleanly" [ "$RC" -eq 0 ]
check "no error" log_lacks $'error\t'
check "the 5 GB file's size" [ "$(var_values 1000)" = "5368709120" ]
check "a start with waiting returns when the program has ended" [ "$(var_values 1001)" = "1" ]
check "a start without waiting returns at once" [ "$(var_values 1002)" = "0" ]
check "the first of 513 cached pictures was dropped" [ "$(var_values 1003)" = "0" ]
check "the second is still cached" [ "$(var_values 1004)" = "1" ]
check "the Japanese folders were made" [ "$(var_values 1006)" = "1" ]
check "... and are on disk" [ -d "$dir/save/日本語/ソフト" ]
magic() { head -c "$2" "$1" | od -An -tx1 | tr -d ' \n'; }
check "BMP saved" [ "$(magic "$dir/shots/p.bmp" 2)" = "424d" ]
check "PNG saved" [ "$(magic "$dir/shots/p.png" 8)" = "89504e470d0a1a0a" ]
check "JPEG saved" [ "$(magic "$dir/shots/p.jpg" 3)" = "ffd8ff" ]
# The IHDR's width and height: the cached picture, not the file that replaced it.
check "a picture cached again shows the old picture" \
  [ "$(od -An -tu1 -j16 -N8 "$dir/shots/old.png" | tr -s ' ')" = " 0 0 0 5 0 0 0 3" ]
check "the copy replaced the old file" [ "$(cat "$dir/save/dst.txt")" = "new contents" ]
check "the save file was deleted" [ ! -e "$dir/save/save.sd" ]
check "the picture beside it stays" [ -f "$dir/save/other.png" ]
check "nothing outside was deleted" [ "$(cat "$outside/victim.sd")" = "victim" ]
check "nothing outside was copied" [ ! -e "$outside/copied.txt" ]
check "no folder outside was made" [ ! -e "$outside/made" ]
check "no folder outside was removed" [ -d "$outside/empty" ]
check "no picture outside was saved" [ ! -e "$outside/pic.png" ]
check "a save outside is a file that cannot be made" log_has $'text=File Create Error.'
check "no copy from a stream or to a device" [ ! -e "$dir/save/x.txt" ]
check "the waited program's marker" [ -f "$dir/waited.txt" ]
check "the waited program emptied the cached folder first" [ -z "$(ls "$dir/c")" ]
check "the program started without waiting ran too" wait_for "started.txt" [ -f "$dir/started.txt" ]
finish
