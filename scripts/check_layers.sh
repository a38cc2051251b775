#!/usr/bin/env bash
# Checks which folder may include which: each floor includes only the floors under it, so the
# portable core keeps its shape as subsystems land. Prints every include that breaks the rule.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
# folder: the project folders its files may include (besides its own).
declare -A allowed=(
  [foundation]=""
  [script]="foundation"
  [graphics]="foundation"
  [media]="foundation graphics"
  [render]="foundation graphics media"
  [commands]="foundation script graphics media render"
  [app]="foundation script graphics media render commands outside"
)
folders=()
rules=
for folder in "${!allowed[@]}"; do
  [ -d "$repo/$folder" ] || continue
  folders+=("$folder")
  rules+="$folder:${allowed[$folder]}"$'\n'
done
# One pass over every include line of every folder.
cd "$repo"
grep -HE '^#include "[a-z_]+/' -r "${folders[@]}" --include='*.cpp' --include='*.h' |
  awk -v rules="$rules" '
    BEGIN {
      n = split(rules, lines, "\n")
      for (i = 1; i <= n; i++) {
        if (lines[i] == "") continue
        split(lines[i], rule, ":")
        allowed[rule[1]] = rule[2]
      }
    }
    {
      file = substr($0, 1, index($0, ":") - 1)
      folder = file
      sub(/\/.*/, "", folder)
      match($0, /#include "[a-z_]+\//)
      target = substr($0, RSTART + 10, RLENGTH - 11)
      if (target == folder || index(" " allowed[folder] " ", " " target " ")) next
      print file " includes " target "/: " folder "/ may include only: " \
        (allowed[folder] == "" ? "nothing" : allowed[folder])
      status = 1
    }
    END { exit status }'
