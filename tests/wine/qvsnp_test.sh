# The compression library is needed at every start: without it the engine names the system's
# error and ends without opening a window.
source "$(dirname "$0")/lib.sh"

dir=$(new_data_folder)
rm "$dir/QVSnp.dll"
run_engine "$dir"
check "exits cleanly without QVSnp.dll" [ "$RC" -eq 0 ]
check "names the missing library and the error number" \
  log_has $'msgbox\tcaption=\ttext=QVSnp.dll エラーです。\\r\\n\\r\\nエラー番号 = 126'
rm -rf "$dir"
finish
