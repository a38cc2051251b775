#!/usr/bin/env bash
# Development use: without packed data the engine starts the script compiler and takes the files
# it hands over; a compiler that fails, exits early or hands over damaged records ends the start.
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"

dir=$(new_data_folder)
mkdir -p "$dir/system/DEDid"
cp "$QV_VARIANTS/link_compiler.exe" "$dir/system/DEDid/DEDid.exe"

QV_LINK_MODE=ok run_engine "$dir"
check "the compiler's configuration is used" log_lacks 'qvcfg.qbn'
check "start-up goes past the window to the script data" log_has '[qvbin\\qve.qbn]'

QV_LINK_MODE=fail run_engine "$dir"
check "a failed compile ends without a message of the engine" [ -z "$LOG" ]
check "and exits" [ "$RC" -eq 0 ]

QV_LINK_MODE="exit" run_engine "$dir"
check "a compiler that exits early ends without a message" [ -z "$LOG" ]

QV_LINK_MODE=damaged run_engine "$dir"
check "damaged records are refused with 104010" \
  log_has $'error\tnumber=104010\tfatal=1\tdialog=1\tcaption=DEREZU Debug Info.\ttext=[DEREZUCompilerFileMapObject2]'

finish
