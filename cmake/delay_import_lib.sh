#!/usr/bin/env bash
# Makes a delay-import library from a mingw-w64 import library, so that the system library it names
# is loaded at the first call into it instead of before the program starts:
#   delay_import_lib.sh TRIPLET IMPORT_LIB DLL_NAME OUTPUT
# The export names come from the import library's __imp_ symbols; on i686 they carry the stdcall
# decoration (_Name@bytes), which the linker needs and the library's export table lacks.
set -euo pipefail
triplet=$1 import_lib=$2 dll=$3 out=$4
def=$out.def
{
  echo "LIBRARY $dll"
  echo "EXPORTS"
  "$triplet-nm" -g "$import_lib" | awk -v i686="$([[ $triplet == i686-* ]] && echo 1)" '
    $2 == "I" && $3 ~ /^__imp_/ { name = substr($3, 7); if (i686) sub(/^_/, "", name); print "  " name }' |
    sort -u
} >"$def"
kill_at=()
[[ $triplet == i686-* ]] && kill_at=(--kill-at)
"$triplet-dlltool" --input-def "$def" --output-delaylib "$out" --dllname "$dll" "${kill_at[@]}"
