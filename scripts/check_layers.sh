#!/usr/bin/env bash
# Checks which folder may include which: each floor includes only the floors under it (floors.txt,
# whose lines the build also makes its libraries from), and the programs beside the engine only
# the folders named below, so the source tree keeps its shape as subsystems land. Prints every
# include that breaks the rule. One grep over every folder and one awk over its lines: a process
# per include line took minutes on a busy machine.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
# folder: the project folders its files may include (besides its own).
rules="$(grep -E '^[a-z]+:' "$repo/floors.txt")
tools: foundation input script graphics
outside: foundation media app tools
"
folders=()
while IFS=: read -r folder _; do
  [ -n "$folder" ] && [ -d "$repo/$folder" ] && folders+=("$folder")
done <<<"$rules"
cd "$repo"
# grep finds nothing: status 1, which is no error here.
{ grep -rHE '^#include "[a-z_]+/' --include='*.cpp' --include='*.h' "${folders[@]}" || [ $? -eq 1 ]; } |
  awk -v rules="$rules" '
    BEGIN {
      n = split(rules, lines, "\n")
      for (i = 1; i <= n; i++) {
        if (lines[i] == "") continue
        colon = index(lines[i], ":")
        folder = substr(lines[i], 1, colon - 1)
        list = substr(lines[i], colon + 1)
        sub(/^ +/, "", list)
        shown[folder] = list == "" ? "nothing" : list
        m = split(list, names, " ")
        for (j = 1; j <= m; j++) ok[folder, names[j]] = 1
      }
    }
    {
      file = substr($0, 1, index($0, ":") - 1)
      folder = substr(file, 1, index(file, "/") - 1)
      target = $0
      sub(/^[^:]*:#include "/, "", target)
      sub(/\/.*/, "", target)
      if (target == folder || (folder, target) in ok) next
      printf "%s includes %s/: %s/ may include only: %s\n", file, target, folder, shown[folder]
      bad = 1
    }
    END { exit bad }'
