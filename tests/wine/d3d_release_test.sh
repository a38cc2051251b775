#!/usr/bin/env bash
# Pictures give their video memory back: with the E-mote libraries beside the program (so layers
# are drawn by Direct3D), a game makes texture-backed pictures and lets them go many times over:
# deleted, replaced by loading save data, an E-mote character moved onto another and both
# deleted, a folder of them deleted whole, a picture copied over and exchanged. The engine's count of live texture tiles at the end
# (the `textures` record of the headless log) is that of the one picture the game keeps, and never
# grew past what a few pictures hold at once.
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"

dir=$(emote_game_folder "released" 256)
python3 "$QV_REPO/outside/qvemote/make_test_psb.py" "$dir/chara.psb" --colour 0x4080C0
python3 - "$dir/pic.bmp" "$QV_REPO/tests/wine" <<'PY'
import sys
sys.dont_write_bytecode = True  # nothing is written into the source tree
sys.path.insert(0, sys.argv[2])
from bmp_file import write_bmp32
write_bmp32(sys.argv[1], 100, 80, lambda x, y: (x, y, 200, 255))
PY
rounds=30
cat >"$dir/script/main.txt" <<SCRIPT
global int gpu = -1
global int kind = -1
global int rounds = 0
label SYSTEM_START
gpu = sys[113]
// The one picture that stays: its tile is live at the end.
cg(name = "kept", file = "pic.bmp", order = 1, texture = 1)
cg(name = "q", file = "pic.bmp", order = 3)
save(dno = 1, cg = "q", file = "pictures")
loop $rounds
  cg(name = "p", file = "pic.bmp", order = 2, x = 20, texture = 1)
  cg(name = "q", x = 40, texture = 1)
  cg(name = "c", file = "chara.psb", order = 4, texture = 1)
  cg(name = "d", file = "chara.psb", order = 8, texture = 1)
  cg(name = "f/", width = 64, height = 64, order = 5)
  cg(name = "f/a", file = "pic.bmp", order = 1, texture = 1)
  cg(name = "f/b", file = "pic.bmp", order = 2, x = 8, texture = 1)
  cg(name = "s", file = "pic.bmp", order = 6, texture = 1)
  cg(name = "t", file = "pic.bmp", order = 7, texture = 1)
  wait(frames = 1)
  cg_info(name = "c", kind = 1, out = kind)
  cg_delete(name = "p")
  load(file = "pictures", dno = 1, cg = "q")
  cg_process(name = "c", s1 = "d", move = 1)
  cg_delete(name = "c")
  cg_delete(name = "d")
  cg_delete(name = "f/")
  cg_process(name = "kept", s1 = "s", copy = 1)
  cg_process(name = "s", s1 = "t", swap = 1)
  cg_delete(name = "s")
  cg_delete(name = "t")
  rounds += 1
end loop
end_program(restart = 0)
SCRIPT

run_engine "$dir"
record=$(grep -P '^textures\t' <<<"$LOG" || true)
live=$(sed -n 's/.*\tlive=\([0-9-]*\).*/\1/p' <<<"$record")
most=$(sed -n 's/.*\tmost=\([0-9-]*\).*/\1/p' <<<"$record")
echo "textures: live $live, most $most"
check "the game runs to its end without a box" [ "$RC" -eq 0 ]
check "and without any box" log_lacks 'msgbox'
check "layers are drawn by Direct3D (variable 113 is 1)" [ "$(var_values 1000)" = 1 ]
check "the character was an E-mote layer" [ "$(var_values 1001)" = 2 ]
check "every round ran" [ "$(var_values 1002)" = "$rounds" ]
check "the tiles of the pictures let go are released: only the kept picture's tile is live" \
  [ "$live" = 1 ]
# One round holds the kept picture, p, q, the two characters, a and b, s and t: 9 tiles at most.
check "the count never grew past one round's pictures" [ "${most:-999}" -le 9 ]
finish
