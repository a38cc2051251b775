#!/usr/bin/env bash
# A game shipped as one program: its pack appended to the engine hides loose files and packs, and
# a preview bitmap makes the program a screen saver with its own command line.
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"

work=$(new_temp_folder src)
mkdir -p "$work/src" "$work/loose"
write_config "$work/src"
echo "loose" >"$work/loose/other.txt"
make_pack "$work/game.qpf" "$work/src"
make_pack "$work/loose.qpf" "$work/loose"
write_bitmap "$work/preview.bmp"

# The appended pack holds the configuration, so no compiler is needed. A loose pack and an update
# pack beside the program are ignored: an update pack repeating the configuration would otherwise
# be fine, and a second ordinary copy an error.
dir=$(new_data_folder)
append_pack "$dir" "$work/game.qpf"
cp "$work/game.qpf" "$dir/copy.qpf"
run_engine "$dir"
check "the appended configuration is used" log_lacks 'number=100000'
check "loose packs beside the program are ignored" log_lacks 'number=104150'
check "start-up goes past the window to the script data" log_has '[qvbin\\qve.qbn]'

# With a preview bitmap the program is a screen saver.
dir=$(new_data_folder)
append_pack "$dir" "$work/game.qpf" --preview "Z:$work/preview.bmp"
run_engine "$dir"
check "no argument shows the version box" \
  log_has $'msgbox\tcaption=情報\ttext=スクリーンセーバー\\n\\nVersion 1.00'
check "and ends there" log_lacks 'qve.qbn'
run_engine "$dir" /c:1234
check "/c shows the version box" log_has 'Version 1.00'
run_engine "$dir" -a 5678
check "/a ends at once" [ -z "$LOG" ]
check "/a exits cleanly" [ "$RC" -eq 0 ]
run_engine "$dir" /S
check "/s runs the screen saver" log_has '[qvbin\\qve.qbn]'

finish
