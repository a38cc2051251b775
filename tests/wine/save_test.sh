#!/usr/bin/env bash
# Save data end to end: for each save-folder choice of the save-location file, a game saves its
# variables and a second run of the same folder loads them back (seen in the variable dump). The
# file equals the one the headless engine writes for the same script.
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"

save_script='global int score = 0
global string hero = ""
global float speed[2] = 0
label SYSTEM_START
score = 42
hero = "alice"
speed[1] = 2.5
save(dno = 1, var = score)
save(dno = 2, var = hero)
save(dno = 3, var = speed[], file = "Game")
dialog(text = "ready")
label HALT
wait(frames = 1)
jump HALT'
load_script='global int score = 0
global string hero = ""
global float speed[2] = 0
label SYSTEM_START
load(file = "game", dno = 1, var = score)
load(file = "game", dno = 2, var = hero)
load(file = "game", dno = 3, var = speed[])
dialog(text = "ready")
label HALT
wait(frames = 1)
jump HALT'

# Word 21 of "qvsfs.dat" chooses the save folder.
write_save_location() {
  python3 -c 'import struct, sys; w = [0] * 32; w[21] = int(sys.argv[2]); open(sys.argv[1], "wb").write(struct.pack("<32I", *w))' "$1/qvsfs.dat" "$2"
}

for code in 0 1 2 3; do
  dir=$(new_data_folder)
  mkdir -p "$dir/system/DEDid" "$dir/script"
  cp "$QV_OUTSIDE/DEDid.exe" "$dir/system/DEDid/"
  write_save_location "$dir" "$code"
  printf '%s\n' "$save_script" >"$dir/script/main.txt"
  run_game_and_close "$dir"
  check "save folder $code: the saving run ends cleanly" [ "$RC" -eq 0 ]
  check "save folder $code: no error while saving" log_lacks $'error\t'
  printf '%s\n' "$load_script" >"$dir/script/main.txt"
  run_game_and_close "$dir"
  check "save folder $code: no error while loading" log_lacks $'error\t'
  check "save folder $code: the integer came back" [ "$(var_values 1000)" = "42" ]
  check "save folder $code: the text came back" [ "$(var_values 1001)" = "alice" ]
  check "save folder $code: the array came back" [ "$(var_values 1002)" = "0|2.5" ]
  if [ "$code" -eq 0 ]; then
    file="$dir/save/game.sd"
  else
    # The user's folders of the Wine prefix may be links to folders outside it.
    file=$(find -L "${WINEPREFIX:-$HOME/.wine}/drive_c/users" -path '*MySoftware_SaveData/MyGame/save/game.sd' -newer "$dir/qvsfs.dat" 2>/dev/null | head -n 1)
    [ "$code" -ne 3 ] || check "save folder 3: below My Games" grep -q "My Games" <<<"$file"
  fi
  check "save folder $code: the file is there" [ -f "$file" ]
  headless="$QV_REPO/out/native/qvheadless"
  if [ "$code" -eq 0 ] && [ -x "$headless" ] && [ -x "$QV_REPO/out/native/tools/qvscript" ]; then
    native=$(new_temp_folder native)
    mkdir -p "$native/script"
    printf '%s\n' "$save_script" >"$native/script/main.txt"
    "$QV_REPO/out/native/tools/qvscript" "$native/script" "$native" >/dev/null
    "$headless" --frames 2 --log "$native/run.log" "$native" >/dev/null
    check "the file equals the headless engine's" cmp -s "$file" "$native/save/game.sd"
  fi
  [ "$code" -eq 0 ] || rm -f "$file"
done

finish
