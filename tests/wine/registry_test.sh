#!/usr/bin/env bash
# The registry read command against the session's Wine registry: keys made by Wine's reg tool
# (Japanese names and texts, read back as Shift-JIS through a path written with '/'), the 32-bit
# view that both builds read, values of 1024 bytes and longer, missing keys and values, and Wine's
# own values compared with what the reg tool answers.
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"
reg() { QV_TIMEOUT=$QV_GAME_TIMEOUT "$QV_REPO/scripts/wine_run.sh" reg "$@"; }
# reg_add VIEW KEY ARGS...: adds a value in the 32-bit or 64-bit view.
reg_add() {
  local view=$1
  shift
  reg add "$@" "/reg:$view" /f >/dev/null
}

# The value NAME of KEY in the 32-bit view as the reg tool prints it (UTF-8); nothing when the
# tool finds no such value.
reg_value() {
  local out
  out=$(reg query "$1" /v "$2" /reg:32 2>/dev/null | iconv -f CP932 -t UTF-8) || return 0
  python3 - "$2" "$out" <<'PY'
import re, sys
for line in sys.argv[2].splitlines():
    m = re.match(r"^    (.*?)    (REG_[A-Z_]+)    ?(.*)$", line)
    if m and m.group(1) == sys.argv[1]:
        print(m.group(3), end="")
        break
PY
}

test_key='HKCU\Software\QvRegTest'
check "a key with Japanese names and texts" \
  reg_add 32 "$test_key\\表示\\ソフト" /v 名前 /t REG_SZ /d 'C:\ゲーム\表'
check "its default value" reg_add 32 "$test_key\\表示\\ソフト" /ve /d '既定'
check "a number" reg_add 32 "$test_key" /v Count /t REG_DWORD /d 305419896
check "a text of 1023 bytes and its NUL" reg_add 32 "$test_key" /v Full /d "$(printf 'x%.0s' {1..1023})"
check "a text too long to read" reg_add 32 "$test_key" /v Long /d "$(printf 'y%.0s' {1..1100})"
check "1024 bytes without a NUL" \
  reg_add 32 "$test_key" /v Bytes /t REG_BINARY /d "$(printf '61%.0s' {1..1024})"
check "a key in the 32-bit view" reg_add 32 'HKLM\Software\QvRegTest' /v View /d 32
check "a key in the 64-bit view only" reg_add 64 'HKLM\Software\QvRegTest64' /v View /d 64

# Wine's own values: their expected texts are what the reg tool reads in the same view.
wine_key='HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion'
wine_values=(ProductName CurrentVersion CurrentBuildNumber SystemRoot)
fonts_key="$wine_key\\Fonts"
fonts_values=(Courier 'Small Fonts' '@IPAゴシック (TrueType)')

dir=$(new_data_folder)
mkdir -p "$dir/system/DEDid" "$dir/script"
cp "$QV_OUTSIDE/DEDid.exe" "$dir/system/DEDid/"
{
  cat <<'SCRIPT'
global string texts[9] = "-"
global int numbers[4] = -1
global string wine[7] = "-"
label SYSTEM_START
registry_read(key = "HKEY_CURRENT_USER/Software/QvRegTest/表示/ソフト", name = "名前", out = texts[0])
registry_read(key = "HKEY_CURRENT_USER\\Software\\QvRegTest\\表示\\ソフト", out = texts[1])
registry_read(key = "hkey_current_user/Software/QvRegTest/表示/ソフト", name = "名前", out = texts[2])
registry_read(key = "HKEY_CURRENT_USER/Software/QvRegTest/なし", name = "名前", out = texts[3])
registry_read(key = "HKEY_CURRENT_USER/Software/QvRegTest", name = "Full", out = texts[4])
registry_read(key = "HKEY_CURRENT_USER/Software/QvRegTest", name = "Long", out = texts[5])
registry_read(key = "HKEY_CURRENT_USER/Software/QvRegTest", name = "Bytes", out = texts[6])
registry_read(key = "HKEY_LOCAL_MACHINE/Software/QvRegTest", name = "View", out = texts[7])
registry_read(key = "HKEY_LOCAL_MACHINE/Software/QvRegTest64", name = "View", out = texts[8])
registry_read(key = "HKEY_CURRENT_USER/Software/QvRegTest", name = "Count", out = numbers[0])
registry_read(key = "HKEY_CURRENT_USER/Software/QvRegTest", name = "None", out = numbers[1])
registry_read(key = "HKEY_CURRENT_USER/Software/QvRegTest", name = "Full", out = numbers[2])
registry_read(key = "HKEY_CURRENT_USER/Software/QvRegTest", name = "Count")
SCRIPT
  i=0
  for name in "${wine_values[@]}"; do
    echo "registry_read(key = \"${wine_key//\\//}\", name = \"$name\", out = wine[$i])"
    i=$((i + 1))
  done
  for name in "${fonts_values[@]}"; do
    echo "registry_read(key = \"${fonts_key//\\//}\", name = \"$name\", out = wine[$i])"
    i=$((i + 1))
  done
  cat <<'SCRIPT'
dialog(text = "ready")
label HALT
wait(frames = 1)
jump HALT
SCRIPT
} | iconv -f UTF-8 -t CP932 >"$dir/script/main.txt"

run_game_and_close "$dir"
check "the run ends cleanly" [ "$RC" -eq 0 ]
check "no error" log_lacks $'error\t'
texts=$(var_values 1000)
IFS='|' read -r -a got <<<"$texts|"
check "Japanese names through '/': the text in Shift-JIS" [ "${got[0]}" = 'C:\\ゲーム\\表' ]
check "the key's default value" [ "${got[1]}" = '既定' ]
check "a lower-case root writes nothing" [ "${got[2]}" = '-' ]
check "a missing key reads the empty text" [ "${got[3]}" = '' ]
check "1023 bytes and a NUL are read whole" [ "${got[4]}" = "$(printf 'x%.0s' {1..1023})" ]
check "a longer text reads as missing" [ "${got[5]}" = '' ]
check "1024 bytes without a NUL end at the buffer" [ "${got[6]}" = "$(printf 'a%.0s' {1..1024})" ]
check "the 32-bit view is read" [ "${got[7]}" = '32' ]
check "the 64-bit view is not" [ "${got[8]}" = '' ]
check "numbers: the value, 0 for a missing value and for a text" [ "$(var_values 1001)" = '305419896|0|0|-1' ]

expected=()
for name in "${wine_values[@]}"; do expected+=("$(reg_value "$wine_key" "$name")"); done
for name in "${fonts_values[@]}"; do expected+=("$(reg_value "$fonts_key" "$name")"); done
IFS='|' read -r -a got <<<"$(var_values 1002)|"
found=0
for i in "${!expected[@]}"; do
  [ -n "${expected[$i]}" ] && found=$((found + 1))
  check "Wine's own value $i is what the reg tool reads (${expected[$i]})" \
    [ "${got[$i]:-}" = "${expected[$i]//\\/\\\\}" ]
done
check "some of Wine's own values exist in the 32-bit view" [ "$found" -gt 0 ]
finish
