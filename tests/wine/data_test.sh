#!/usr/bin/env bash
# Game data in packs: packed configuration skips the script compiler, a damaged set of packs ends
# the start with its number, and the executable's required resource is checked.
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"

src=$(new_temp_folder src)
write_config "$src"
echo "hello" >"$src/qvbin/readme.txt"

# Packed configuration: no compiler is needed, start-up goes on to the steps after it.
dir=$(new_data_folder)
make_pack "$dir/data.qpf" "$src"
run_engine "$dir"
check "a packed configuration needs no compiler" log_lacks 'number=100000'
check "start-up goes past the window to the script data" log_has '[qvbin\\qve.qbn]'

# The same name in two ordinary packs ends the start, naming the file.
mkdir -p "$dir/pac"
make_pack "$dir/pac/more.qpf" "$src"
run_engine "$dir"
check "a duplicate name is reported, not fatal" \
  log_has $'error\tnumber=104150\tfatal=0\tdialog=1\tcaption=DEREZU Debug Info.\ttext=パックファイル内のファイル\\n[qvbin\\\\qvcfg.qbn]が'
check "start-up ends after the duplicate" log_lacks 'qve.qbn'
rm -rf "$dir/pac"

# As an update pack the second copy hides the first.
make_pack "$dir/update3.qpf" "$src"
run_engine "$dir"
check "an update pack may repeat a name" log_lacks 'number=104150'

# The required resource: missing, or larger than 4 bytes.
for variant in qvengine_no_qvbin qvengine_big_qvbin; do
  cp "$QV_VARIANTS/$variant/qvengine.exe" "$dir/"
  run_engine "$dir"
  check "$variant: IDR miss." log_has $'msgbox\tcaption=\ttext=IDR miss.'
  check "$variant: nothing after it" log_lacks 'qve.qbn'
done

finish
