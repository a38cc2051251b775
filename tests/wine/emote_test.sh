#!/usr/bin/env bash
# E-mote characters in a game, with our stand-in library beside the program: on a 256 x 256
# client a character is shown at (100, 60) and drawn by its player into the picture that Direct3D
# draws the layers into; the game reads that picture's pixels after each step. The stand-in paints
# the model colour times the parameters and the set colour, with a white marker where the model's
# origin lands and a bar along the top for a playing timeline, and logs every call with its
# arguments. A second, hidden character stands beside it for the commands that reach every
# player; then the game loads characters until one is too many.
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"

dir=$(emote_game_folder emote 256)
python3 "$QV_REPO/outside/qvemote/make_test_psb.py" "$dir/chara.psb" --colour 0x4080C0 \
  --timeline walk=120
# Each shot reads the 5 x 5 pixels around the character's place (98..102, 58..62, row by row)
# and the body at (200, 200) and (20, 220): 27 values a shot.
cat >"$dir/script/main.txt" <<'SCRIPT'
global int gpu = -1
global int px[164] = -2
global int shot = 0
global int at = 0
global int dx = 0
global int dy = 0
global int more = 2
global int loaded = 0
global int bar = 0
global int bx = 0
global int bc = 0
label SYSTEM_START
gpu = sys[113]
cg(name = "frame", file = "clear.png", order = 30, read_back = 1)
cg(name = "chara", number = 1, file = "chara.psb", order = 1, x = 100, y = 60, texture = 1)
cg(name = "chara", number = 2, file = "chara.psb", order = 2, visible = 0, texture = 1)
cg(name = "frame", render = 1)
gosub SHOT
cg(name = "chara", number = 1, emote_x = 2000, emote_y = -2000, render = 1)
gosub SHOT
cg(name = "chara", number = 1, emote_x = -3000, emote_y = 1500, render = 1)
gosub SHOT
cg(name = "chara", number = 1, colour = 0x804080, render = 1)
gosub SHOT
cg(name = "chara", number = 1, colour = 0x808080, render = 1)
gosub SHOT
emote(option = 0, param1 = 128)
emote(name = "chara", number = 2, param2 = 512)
cg(name = "frame", render = 1)
gosub SHOT
emote(name = "chara", number = 1, timeline = "walk", start = 2, ratio = 50, time = 1000)
// About half a second of the 2-second timeline; the player's clock, not the frames, says how far
// its bar along the top reaches: the test reads the clock from the call log.
wait(frames = 30)
cg(name = "frame", render = 1)
cg_info(name = "frame", pixel_colour = 1, px = 10, py = 0, out = px[162])
cg_info(name = "frame", pixel_colour = 1, px = 250, py = 0, out = px[163])
loop 256
  cg_info(name = "frame", pixel_colour = 1, px = bx, py = 0, out = bc)
  if bc == 0
    bar = bx + 1
  end if
  bx += 1
end loop
// 126 more characters make 128 players; the next one is one too many.
loop 126
  more += 1
  cg(name = "chara", number = more, file = "chara.psb", visible = 0)
end loop
loaded = more
cg(name = "extra", file = "chara.psb", order = 3, visible = 0)
loaded = -1
end_program(restart = 0)

label SHOT
dy = 0
loop 5
  dx = 0
  loop 5
    cg_info(name = "frame", pixel_colour = 1, px = 98 + dx, py = 58 + dy, out = px[at])
    at += 1
    dx += 1
  end loop
  dy += 1
end loop
cg_info(name = "frame", pixel_colour = 1, px = 200, py = 200, out = px[at])
cg_info(name = "frame", pixel_colour = 1, px = 20, py = 220, out = px[at + 1])
at += 2
shot += 1
return
SCRIPT

QV_EMOTE_LOG="Z:$dir/emote.log" run_engine "$dir"
CALLS=$(cat "$dir/emote.log" 2>/dev/null || true)
calls_lack() { ! grep -qF -- "$1" <<<"$CALLS"; }
# The call log holds the lines given, one after the other.
calls_in_a_row() { python3 -c 'import sys; sys.exit(sys.argv[1] not in sys.argv[2])' \
  "$(printf '%s\n' "$@")" "$CALLS"$'\n'; }

check "Direct3D draws the layers (sys[113] is 1)" [ "$(var_values 1000)" = 1 ]
check "the game reads every shot" [ "$(var_values 1002)" = 6 ]

# The pixels of shot SHOT: the body in RRGGBB at both places, and the brightest of the 25 pixels
# around the character's place the near-white marker at (100, 59). The view the engine gives the
# player puts the model's origin at (100.5, 59.5) of the target, whatever the E-mote origin: the
# centre of the stand-in's pixel (100, 59), half a pixel from the layer's (100, 60) each way.
shot_shows() {  # SHOT RRGGBB
  python3 - "$1" "$2" "$(var_values 1001)" <<'PY'
import sys
shot, body, values = int(sys.argv[1]), int(sys.argv[2], 16), [int(v) for v in sys.argv[3].split("|")]
block, bodies = values[27 * shot:27 * shot + 25], values[27 * shot + 25:27 * shot + 27]
brightest = max(range(25), key=lambda i: sum((block[i] >> s) & 255 for s in (0, 8, 16)))
marker = (98 + brightest % 5, 58 + brightest // 5)
white = all((block[brightest] >> s) & 255 >= 0xE0 for s in (0, 8, 16))
print(f"shot {shot}: body {[f'{b:06X}' for b in bodies]}, marker {marker} {block[brightest]:06X}")
sys.exit(0 if bodies == [body, body] and marker == (100, 59) and white else 1)
PY
}
while read -r shot body what; do
  check "$what: the body $body and the marker at the layer's place" shot_shows "$shot" "$body"
done <<'SHOTS'
0 4080C0 the model colour as loaded
1 4080C0 the E-mote origin at (20, -20)
2 4080C0 the E-mote origin at (-30, 15)
3 4040C0 the colour 0x804080 halves green
4 4080C0 the neutral colour 0x808080 gives the model colour back
5 2080C0 parameter 1 at 128 halves red
SHOTS
# The player's clock at the read-back: the frames handed to player 1 (254) after its timeline
# started (245), up to its drawing (256) that the game read, the last before the next loads (119).
# The 120-frame timeline's bar is as long as that share of the 256 pixels, and gone once it ended.
check "the frames move the timeline on, and its bar follows the player's clock" \
  python3 - "$CALLS" "$(var_values 1008)" "$(var_values 1001)" <<'PY'
import sys
lines, bar = sys.argv[1].splitlines(), int(sys.argv[2])
start = lines.index("245 1 walk 3")
end = next(i for i in range(start, len(lines)) if lines[i].startswith("119 "))
drawn = max(i for i in range(start, end) if lines[i] == "256 1")
clock = sum(float(l.split()[2]) for l in lines[start:drawn] if l.startswith("254 1 "))
expected = int(256 * clock / 120) if clock < 120 else 0
top = [int(v) for v in sys.argv[3].split("|")][162:164]
print(f"player clock {clock:.1f} of 120 frames: bar {bar} pixels, {expected} expected; top row {top[0]:06X} {top[1]:06X}")
ends_right = abs(bar - expected) <= 1 and (bar >= 250 or top[1] == 0x2080C0)
sys.exit(0 if clock > 0 and ends_right and (bar <= 10 or top[0] == 0) else 1)
PY
check "the colour goes out on each change, back to neutral too, and only then" \
  [ "$(grep '^226 ' <<<"$CALLS" | tr '\n' '|')" = "226 1 804080FF 0 0|226 1 808080FF 0 0|" ]

check "each player is made known (205) right after it is made (119)" python3 - "$CALLS" <<'PY'
import sys
lines = sys.argv[1].splitlines()
made = [(i, l.split()[-1]) for i, l in enumerate(lines) if l.startswith("119 ") and "-> 0" not in l]
late = [h for i, h in made[:128] if lines[i + 1] != f"205 {h}"]
print(f"{len(made)} players made; without 205 next: {late}")
sys.exit(0 if len(made) == 129 and not late else 1)
PY
check "option and parameter without an object number reach both players" \
  calls_in_a_row "208 1 0" "208 2 0" "214 1 0.5" "214 2 0.5"
check "with a number, only that player (512 clamped to 1)" calls_in_a_row "218 2 1"
check "and not the other" calls_lack "218 1"
check "a blend timeline at 50 % over 1000 ms: 248 twice, 0.0 then 0.5, over 60 frames" \
  calls_in_a_row "245 1 walk 3" "248 1 walk 0 60 0 0" "248 1 walk 0.5 60 0 0"

# The 129th character: the library made its player, the engine has no slot for it and deletes
# it at once; the failed load is an error like any failed picture load, so the game ends there,
# in order, every player and the driver released.
check "the 129th player is deleted at once" calls_in_a_row "119 size=30 -> 129" "202 129"
check "with its box" log_has $'msgbox\tcaption=\ttext=EmotePlayer最大読込数をオーバーしました.'
check "and the load's" log_has $'msgbox\tcaption=\ttext=E-mote 読込に失敗しました. = chara.psb'
check "the failed load ends the game: 128 loaded, nothing after" [ "$(var_values 1007)" = 128 ]
check "the program ends normally" [ "$RC" -eq 0 ]
check "releasing the 128 players and then the driver" python3 - "$CALLS" <<'PY'
import sys
tail = sys.argv[1].splitlines()[-129:]
sys.exit(0 if tail == [f"202 {h}" for h in range(1, 129)] + ["102 driver=set"] else 1)
PY
finish
