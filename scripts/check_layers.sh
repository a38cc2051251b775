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
status=0
for folder in "${!allowed[@]}"; do
  [ -d "$repo/$folder" ] || continue
  while IFS= read -r line; do
    file=${line%%:*}
    target=$(sed -E 's/.*#include "([a-z_]+)\/.*/\1/' <<<"$line")
    [ "$target" = "$folder" ] && continue
    case " ${allowed[$folder]} " in *" $target "*) continue ;; esac
    echo "$file includes $target/: $folder/ may include only: ${allowed[$folder]:-nothing}"
    status=1
  done < <(cd "$repo" && grep -HE '^#include "[a-z_]+/' -r "$folder" --include='*.cpp' --include='*.h' | sed 's/:#/:#/')
done
exit $status
