#!/usr/bin/env bash
# The math game run end to end by the seeded variant of the exe (its generator starts from seed
# 5489), checked through the variables written to the log when the player closes the window.
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"

dir=$(new_data_folder)
cp "$QV_VARIANTS/qvengine_seeded/$(basename "$QV_ENGINE")" "$dir/"
mkdir -p "$dir/system/DEDid"
cp "$QV_OUTSIDE/DEDid.exe" "$dir/system/DEDid/"
cp -r "$(dirname "$0")/games/math" "$dir/script"

run_game_and_close "$dir"
check "the run ends cleanly" [ "$RC" -eq 0 ]
check "no error" log_lacks $'error\t'
# shellcheck source=tests/wine/games/math_expected.sh
source "$(dirname "$0")/games/math_expected.sh"

finish
