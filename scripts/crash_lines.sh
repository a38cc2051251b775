#!/usr/bin/env bash
# Turns the crash records of a headless log into source lines:
#   scripts/crash_lines.sh LOG [SYMBOL_FOLDER...]
# Each frame "module+0xoffset" of a module whose symbols lie in one of the folders is printed with
# its function and file:line; other frames are printed as they are. The folders are by default
# out/win64/bin and out/win64/variants ("qvengine.exe.debug", or a program that kept its symbols)
# and Wine's own library folder, whose libraries keep theirs.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
log=${1:?usage: crash_lines.sh LOG [SYMBOL_FOLDER...]}
shift
folders=("$@")
((${#folders[@]})) ||
  folders=("$repo/out/win64/bin" "$repo/out/win64/variants" /usr/lib/x86_64-linux-gnu/wine/x86_64-windows)
tools=${QV_MINGW_PREFIX:-x86_64-w64-mingw32-}

# The file holding the symbols of MODULE, or nothing.
symbols_of() {
  local folder
  for folder in "${folders[@]}"; do
    [ -f "$folder/$1.debug" ] && { echo "$folder/$1.debug"; return; }
    [ -f "$folder/$1" ] && "${tools}objdump" -h "$folder/$1" 2>/dev/null | grep -q '\.debug_info' &&
      { echo "$folder/$1"; return; }
  done
  return 0
}

# The log is Shift-JIS text; crash records are plain ASCII, so they are read as they are.
grep -a $'^crash\t' "$log" | while IFS= read -r record; do
  tr '\t' '\n' <<<"$record" | grep -v '^frames=' | paste -sd' '
  frames=$(tr '\t' '\n' <<<"$record" | sed -n 's/^frames=//p')
  n=0
  for frame in $frames; do
    line="  #$n $frame"
    if [[ $frame == *+0x* ]]; then
      module=${frame%+0x*} offset=$((16#${frame##*+0x}))
      file=$(symbols_of "$module")
      if [ -n "$file" ]; then
        base=$((16#$("${tools}objdump" -p "$file" | awk '$1 == "ImageBase" { print $2 }')))
        # A return address points after its call: the line of the call is one byte earlier.
        ((n == 0)) || offset=$((offset - 1))
        where=$("${tools}addr2line" -f -C -e "$file" "$(printf '0x%x' $((base + offset)))" | paste -sd' ')
        line="$line  $where"
      fi
    fi
    echo "$line"
    n=$((n + 1))
  done
done
