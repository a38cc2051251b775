#!/usr/bin/env bash
# An E-mote character across Direct3D device resets, in a game with our E-mote stand-ins beside
# it. The game loads a character from motion data, tints it, halves its first parameter, sets one
# of its variables and plays a timeline; then it draws the layers at once twice, each time reading
# a block of pixels around the character's marker and one of its body, and its variables. A game
# with E-mote never asks for a reset itself, and Wine never loses a windowed device: the test
# switch makes every drawing find the device lost. With resets the player must be made again from
# the file at each one, be told what the old one was told exactly once, and draw what the same
# game draws without any reset.
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"

# A square client: the marker lands where the layer stands.
dir=$(emote_game_folder "emote reset" 240)
python3 "$QV_REPO/outside/qvemote/make_test_psb.py" "$dir/chara.psb" --colour 0xC08040 \
  --variable eye=0.25 --variable mouth=0 --timeline walk=6000
# Two drawings, each followed by the pixels of the 7 x 7 block around (100, 80) and one of the
# body far from the marker and the timeline bars (pixels[50 * n ..]), and the variables (vars[n]).
cat >"$dir/script/main.txt" <<'SCRIPT'
global int gpu = -1
global int pixels[100] = -2
global string vars[2]
global int playing = -1
global int pass = 0
global int i = 0
global int x = 0
global int y = 0
global string names[1]
global float values[1]
label SYSTEM_START
gpu = sys[113]
cg(name = "frame", file = "clear.png", order = 30, read_back = 1)
cg(name = "chara.1", file = "chara.psb", order = 1, sub_x = 10000, sub_y = 8000, colour = 0x804080, texture = 1)
names[0] = "eye"
values[0] = 0.75
emote(name = "chara", number = 1, param1 = 128, names = names[], values = values[], count = 1)
emote(name = "chara", number = 1, timeline = "walk", start = 1)
loop 2
  cg(name = "frame", render = 1)
  i = pass * 50
  y = 77
  loop 7
    x = 97
    loop 7
      cg_info(name = "frame", pixel_colour = 1, px = x, py = y, out = pixels[i])
      i += 1
      x += 1
    end loop
    y += 1
  end loop
  cg_info(name = "frame", pixel_colour = 1, px = 200, py = 200, out = pixels[i])
  emote_info(name = "chara", number = 1, variables = 1, out = vars[pass])
  pass += 1
end loop
emote_info(name = "chara", number = 1, playing = 1, timeline = "walk", out = playing)
end_program(restart = 0)
SCRIPT

body=$(((0xC0 / 2) << 16 | (0x80 / 2) << 8 | 0x40))
# The game without a reset: what the character looks like.
run_engine "$dir"
check "the game runs to its end without a box" [ "$RC" -eq 0 ]
check "and without any box" log_lacks 'msgbox'
check "layers are drawn by Direct3D (variable 113 is 1)" [ "$(var_values 1000)" = 1 ]
check "the body shows the first parameter halved and the tint" \
  [ "$(cut -d'|' -f50 <<<"$(var_values 1001)")" = "$body" ]
check "and the marker stands in the block read" \
  grep -qvx "$body" <<<"$(var_values 1001 | cut -d'|' -f1-49 | tr '|' '\n')"
check "both drawings read the same" \
  [ "$(var_values 1001 | cut -d'|' -f1-50)" = "$(var_values 1001 | cut -d'|' -f51-100)" ]
pixels=$(var_values 1001)
variables=$(var_values 1002)

rm -f "$dir/emote.log"
QV_TEST_D3D_FAIL=DeviceLost QV_EMOTE_LOG="Z:$dir/emote.log" run_engine "$dir"
CALLS=$(cat "$dir/emote.log" 2>/dev/null || true)
# The players made after the first reset (the first was made when the file loaded).
remade=$(sed -n 's/^119 size=[0-9]* -> \([0-9]*\)$/\1/p' <<<"$CALLS" | tail -n +2)
count_of() { grep -cxF -- "$1" <<<"$CALLS" || true; }
# Each remade player: made after the driver of the new device, told it comes from a file, then
# told once each what the old one was told.
told_once() {
  local player
  [ -n "$remade" ] || return 1
  for player in $remade; do
    [ "$(grep -B3 -x "119 size=[0-9]* -> $player" <<<"$CALLS" | head -n 3 | cut -d' ' -f1 |
      tr '\n' ' ')" = "102 2 3 " ] || { echo "not made anew: $player"; return 1; }
    for call in "205 $player" "214 $player 0.5" "218 $player 1" "216 $player 1" "208 $player 1" \
      "233 $player eye 0.75 0 0" "233 $player mouth 0 0 0" "245 $player walk 1"; do
      [ "$(count_of "$call")" = 1 ] || { echo "not once: $call"; return 1; }
    done
  done
}

check "with a reset at every drawing the game runs to its end" [ "$RC" -eq 0 ]
check "without any box" log_lacks 'msgbox'
check "a player is made again at both drawings" [ "$(wc -w <<<"$remade")" -ge 2 ]
check "each from the file, told once each what the old one was told" told_once
no_empty_names() { ! grep -qE '^(245|246|247|248|251) [0-9]+  |unknown player' <<<"$CALLS"; }
check "no call names an empty timeline or an unknown player" no_empty_names
check "the character after each reset is the one drawn without any" \
  [ "$(var_values 1001)" = "$pixels" ]
check "its variables read as without any reset" [ "$(var_values 1002)" = "$variables" ]
check "and hold the one set" grep -qF 'eye￡750￡' <<<"$variables"
check "its timeline still plays" [ "$(var_values 1003)" = 1 ]
finish
