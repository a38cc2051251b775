#!/usr/bin/env bash
# Real comma-separated files through the text-array command: the release tables of the
# distro-info-data package, loaded and counted by a game in the headless engine and compared with
# Python's csv reader and a Python rendering of the field scan; and a file of quotes, blanks, line
# ends, double-byte characters and a field too long for the field buffer, compared with the
# rendering alone. The game ends itself with the end command, whose variable dump holds the fields.
# shellcheck source=tests/headless/lib.sh source-path=SCRIPTDIR/../..
source "$(dirname "$0")/lib.sh"

tables=(/usr/share/distro-info/debian.csv /usr/share/distro-info/ubuntu.csv)
for table in "${tables[@]}"; do
  if [ ! -f "$table" ]; then
    echo "SKIPPED: $table is missing (install the distro-info-data package)"
    exit 77
  fi
done

mkdir -p "$work/script" "$work/game"
{
  echo 'global string debian[4000] = "-"'
  echo 'global int debian_count = 0'
  echo 'global string ubuntu[4000] = "-"'
  echo 'global int ubuntu_count = 0'
  echo 'global string mixed[8000] = "-"'
  echo 'global int mixed_count = 0'
  echo 'label SYSTEM_START'
  echo 'text_array(file = "Debian.csv", load = 1, var = debian[])'
  echo 'text_array(file = "debian.csv", count = 1, var = debian_count)'
  echo 'text_array(file = "ubuntu.csv", load = 1, var = ubuntu[])'
  echo 'text_array(file = "ubuntu.csv", count = 1, var = ubuntu_count)'
  echo 'text_array(file = "mixed.txt", load = 1, var = mixed[])'
  echo 'text_array(file = "mixed.txt", count = 1, var = mixed_count)'
  echo 'end_program(restart = 0)'
  echo 'debian_count = -1'
} >"$work/script/main.txt"
compile_game "$work/script" "$work/game"
cp "${tables[@]}" "$work/game/"
python3 - "$work/game/mixed.txt" <<'PY'
import random, sys
random.seed(23)
tokens = ["a", "b1", ",", ",", ",", '"', "'", " ", "\t", "\r", "\n", "\r\n", "あ", "ソ", "|", "\\"]
text = "".join(random.choice(tokens) for _ in range(12000)) + "," + "x" * 5000 + "あ" * 10 + ",\n"
open(sys.argv[1], "wb").write(text.encode("cp932"))
PY
run_headless "$work/game" --frames 10
check "the game ends itself" grep -qF "ended by the game" <<<"$OUT"
check "no error" log_lacks $'error\t'
check "the fields and counts agree with Python" \
  python3 "$QV_REPO/tests/headless/text_array_check.py" "$work/game/headless.log" "${tables[@]}" \
  "scan:$work/game/mixed.txt"
finish
