#!/usr/bin/env bash
# A 256 x 256 cursor made from a picture under Wine: milliseconds to make it, and to make it the
# window's cursor in place of the last, beside the 60 Hz frame (bench/win/cursor_bench.cpp).
set -euo pipefail
exec bash "$(dirname "$0")/win_bench.sh" cursor_bench
