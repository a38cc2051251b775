#!/usr/bin/env bash
# Ending and restarting, as a new user tries it, in a folder whose name holds a blank and "ソ"
# (whose second byte is '\'): started with an argument, the game asks for a restart; the second
# process, started without arguments, is the same program; it ends when the test puts "go.txt"
# beside it and writes its variable dump after the first one's. A start while it runs brings its
# window forward and exits at once; the low byte decides, so 256 ends without a restart. Nothing
# after the end command runs.
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"

dir="$(new_temp_folder restart)/ゲーム ソフト"
mkdir -p "$dir/system/DEDid" "$dir/script"
cp "$QV_ENGINE" "$QV_BIN/QVSnp.dll" "$dir/"
cp "$QV_OUTSIDE/DEDid.exe" "$dir/system/DEDid/"
engine=$(basename "$QV_ENGINE")
iconv -f UTF-8 -t CP932 >"$dir/script/main.txt" <<'SCRIPT'
global string program = "-"
global string arg = "-"
global int after = 0
int go = 0
label SYSTEM_START
program = sys[12][0]
arg = sys[12][1]
if num(arg) == 0
  loop -1
    file_query(file = "go.txt", exists = 1, out = go)
    if go == 1
      end_program(restart = 0)
    end if
    wait(frames = 1)
  end loop
  after = 2
end if
end_program(restart = num(arg))
after = 1
label HALT
wait(frames = 1)
jump HALT
SCRIPT

# Starts the engine in the folder without clearing the log the running one writes to.
start_engine() {
  RC=0
  QV_HEADLESS_LOG="Z:$dir/headless.log" QV_TIMEOUT=$QV_GAME_TIMEOUT \
    "$QV_REPO/scripts/wine_run.sh" "$dir/$engine" "$@" </dev/null >/dev/null 2>&1 || RC=$?
}
window_shown() { window_listed "$engine"; }
dumps() { grep -c $'^var\tnumber=1000\t' "$dir/headless.log" 2>/dev/null || true; }
two_dumps() { [ "$(dumps)" -ge 2 ]; }
no_window() { ! window_shown; }

start_engine 1
check "the first run ends cleanly" [ "$RC" -eq 0 ]
check "the restarted program shows its window" wait_for "the restarted window" window_shown
start_engine
check "a start meanwhile exits 0" [ "$RC" -eq 0 ]
# The restarted program runs until told: a start that returned while it runs did not wait for it.
check "... at once, while the restarted program runs" wait_for "the restarted window" window_shown
touch "$dir/go.txt"
check "the restarted program writes its dump when it ends" wait_for "two dumps" two_dumps
wait_for "the restarted program's end" no_window || true
LOG=$(iconv -f CP932 -t UTF-8 "$dir/headless.log")
mapfile -t programs < <(var_values 1000)
mapfile -t args < <(var_values 1001)
check "no error" log_lacks $'error\t'
check "two runs and no third" [ "${#programs[@]}" -eq 2 ]
# The restart names the program by its lower-cased path.
check "the same program both times" [ "${programs[0],,}" = "${programs[1],,}" ]
check "the program lies in the folder" grep -qF "ゲーム ソフト" <<<"${programs[0]}"
check "the first run had the argument, the second none" [ "${args[*]}" = "1 " ]
check "nothing ran after the end command" [ "$(var_values 1002 | tr '\n' ' ')" = "0 0 " ]

rm -f "$dir/headless.log"
start_engine 256
check "256 ends cleanly" [ "$RC" -eq 0 ]
# A restart would show a window: what must not happen is given a moment to show; a slow machine
# makes this check less sharp, never wrong.
sleep 3
check "256 does not restart" no_window
check "256 leaves one dump" [ "$(dumps)" -eq 1 ]
finish
