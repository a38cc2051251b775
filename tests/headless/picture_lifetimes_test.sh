#!/usr/bin/env bash
# Pictures let go in every state, many times, under the leak and address checkers: each round makes
# one picture in each state (shown, hidden, holding an animated GIF's frames, playing a frame
# sequence, sharing its picture with a second object, a folder with children, the message text's
# layer), shows them for a frame, then ends every one the same way (deleted, replaced by loading
# save data, copied over, the picture and its player moved over it, loaded again from another
# file, scaled over, exchanged and deleted), shows that for a frame and deletes what is left. A
# leak makes the run fail (the checker's exit code), memory read or written after it was freed
# stops it, and at the end the window shows exactly what a game that never made those pictures
# shows.
# shellcheck source=tests/headless/lib.sh source-path=SCRIPTDIR/../..
source "$(dirname "$0")/lib.sh"

# state|lines that make the picture NAME|the path the endings take (REF)|endings it skips
states=(
  'shown|cg(name = "NAME", file = "pic.bmp", x = 60, y = 40, order = 10)|NAME|'
  'hidden|cg(name = "NAME", file = "pic.bmp", x = 90, y = 40, order = 11, visible = 0)|NAME|'
  'gif|cg(name = "NAME", file = "anim.gif", x = 120, y = 40, order = 12)|NAME|'
  'sequence|cg(name = "NAME", file = "", x = 150, y = 40, order = 13)
frame_sequence(name = "NAME", file = "anim.qfs", frame = 1)|NAME|'
  'shared|cg(name = "NAME", file = "anim.gif", x = 180, y = 40, order = 14)
cg(name = "NAME_twin", share = "NAME", x = 180, y = 80, order = 15)|NAME|'
  'folder|cg(name = "NAME/", width = 48, height = 32, x = 210, y = 40, order = 16)
cg(name = "NAME/a", file = "pic.bmp", order = 1)
cg(name = "NAME/b", file = "anim.gif", x = 10, y = 8, order = 2)|NAME/|copy move reload scale swap'
  'text|cg(name = "NAME", file = "pic.bmp", x = 240, y = 40, order = 17)
text_window(layer = "NAME", speed = 0, wait_at_end = 0, page_at_end = 0, line_at_end = 0)
say "ab"
text_end|NAME|'
)
# ending|lines that end the picture REF
endings=(
  'delete|cg_delete(name = "REF")'
  'load|load(file = "pictures", dno = 1, cg = "REF")'
  'copy|cg_process(name = "src", s1 = "REF", copy = 1)'
  'move|cg_process(name = "src", s1 = "REF", move = 1)'
  'reload|cg(name = "REF", file = "other.bmp")'
  'scale|cg_process(name = "src", s1 = "REF", scale_nearest = 1, width = 30, height = 20)'
  'swap|cg_process(name = "REF", s1 = "spare", swap = 1)
cg_delete(name = "REF")'
)
rounds=3

# Sets name, make, ref (NAME replaced) and skips from a line of the states.
read_state() {
  local rest
  name=${1%%|*}
  rest=${1#*|}
  make=${rest%%|*}
  rest=${rest#*|}
  ref=${rest%%|*}
  ref=${ref//NAME/$name}
  skips=${rest#*|}
}

mkdir -p "$work/source" "$work/plain_source"
start='label SYSTEM_START
cg(name = "bg", file = "bg.bmp", order = 1)
cg(name = "src", file = "pic.bmp", x = 10, y = 150, order = 2)'
{
  echo 'global int rounds = 0'
  echo "$start"
  echo 'cg(name = "saved", file = "other.bmp", order = 3, visible = 0)'
  echo 'save(dno = 1, cg = "saved", file = "pictures")'
  echo 'cg_delete(name = "saved")'
  echo "loop $rounds"
  for ending in "${endings[@]}"; do
    how=${ending%%|*}
    echo 'cg(name = "spare", file = "other.bmp", x = 10, y = 100, order = 30)'
    for state in "${states[@]}"; do
      read_state "$state"
      echo "${make//NAME/$name}"
    done
    echo 'wait(frames = 1)'
    for state in "${states[@]}"; do
      read_state "$state"
      [[ " $skips " == *" $how "* ]] && continue
      end=${ending#*|}
      echo "${end//REF/$ref}"
    done
    echo 'wait(frames = 1)'
    for state in "${states[@]}"; do
      read_state "$state"
      printf 'cg_delete(name = "%s")\ncg_delete(name = "%s/")\ncg_delete(name = "%s_twin")\n' \
        "$name" "$name" "$name"
    done
    echo 'cg_delete(name = "spare")'
  done
  echo 'rounds += 1'
  echo 'end loop'
  printf '%s\n' 'label IDLE' 'wait(frames = 1)' 'jump IDLE'
} >"$work/source/main.txt"
printf '%s\n' "$start" 'label IDLE' 'wait(frames = 1)' 'jump IDLE' >"$work/plain_source/main.txt"
for source in source plain_source; do
  printf 'title = lifetimes\nwidth = 320\nheight = 240\n' >"$work/$source/project.cfg"
done
compile_game "$work/source" "$work/game"
compile_game "$work/plain_source" "$work/plain"

python3 - "$work/game" "$QV_REPO/tests/wine" <<'PY'
import struct, sys
sys.dont_write_bytecode = True  # nothing is written into the source tree
sys.path.insert(0, sys.argv[2])
from bmp_file import write_bmp32
folder = sys.argv[1]
for name, width, height, pixel in (
        ("bg", 320, 240, lambda x, y: ((x * 3) % 256, (y * 5) % 256, (x + y) % 256, 255)),
        ("pic", 24, 16, lambda x, y: (40 * (x % 6), 255 - 9 * y, 128, 255 if x % 5 else 90)),
        ("other", 20, 12, lambda x, y: (200, 30 + 10 * y, 12 * x, 255))):
    write_bmp32(f"{folder}/{name}.bmp", width, height, pixel)

# An animated GIF of three 16 x 12 frames over a 256-colour table; the LZW codes stay 9 bits wide
# (a clear code before the table would grow), which every decoder reads.
def lzw(indices):
    bits, count, out, since = 0, 0, bytearray(), 0
    def put(code):
        nonlocal bits, count
        bits |= code << count
        count += 9
        while count >= 8:
            out.append(bits & 255)
            bits >>= 8
            count -= 8
    put(256)
    for index in indices:
        if since == 250:
            put(256)
            since = 0
        put(index)
        since += 1
    put(257)
    if count:
        out.append(bits & 255)
    return bytes(out)
def blocks(data):
    return b"".join(bytes([len(data[i:i + 255])]) + data[i:i + 255]
                    for i in range(0, len(data), 255)) + b"\0"
palette = b"".join(bytes((i, 255 - i, (i * 7) % 256)) for i in range(256))
gif = b"GIF89a" + struct.pack("<HHBBB", 16, 12, 0xF7, 0, 0) + palette
gif += b"\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00"
for frame in range(3):
    gif += b"\x21\xf9\x04" + struct.pack("<BHBB", 0x04, 10, 0, 0)
    gif += b"\x2c" + struct.pack("<HHHHB", 0, 0, 16, 12, 0)
    gif += b"\x08" + blocks(lzw([(x * 16 + y * 3 + frame * 40) % 256
                                 for y in range(12) for x in range(16)]))
open(f"{folder}/anim.gif", "wb").write(gif + b"\x3b")
PY
for i in 0 1; do
  printf 'P6\n16 12\n255\n' >"$work/f$i.ppm"
  head -c $((16 * 12 * 3)) </dev/zero | tr '\0' "\\$((100 + 50 * i))" >>"$work/f$i.ppm"
  pnmtojpeg "$work/f$i.ppm" >"$work/f$i.jpg"
done
"$QV_TOOLS/qvframes" "$work/game/anim.qfs" "$work/f0.jpg" "$work/f1.jpg" >/dev/null
cp "$work/game/"{bg,pic}.bmp "$work/plain/"

# Two frames an ending, a third when the text block takes one to be typed, and idle frames after.
frames=$((rounds * ${#endings[@]} * 3 + 10))
run_headless "$work/game" --frames "$frames" --png "$frames=$work/end.png"
check "the run ends at the frame limit, nothing leaked and nothing touched freed memory" \
  [ "$RC" -eq 0 ]
check "every round ran" [ "$(var_values 1000)" = "$rounds" ]
check "no error" log_lacks $'error\t'
check "no box" log_lacks $'msgbox\t'
run_headless "$work/plain" --frames 2 --png 2="$work/plain.png"
check "the last frame is that of a game that never made the pictures" \
  cmp -s "$work/end.png" "$work/plain.png"
finish
