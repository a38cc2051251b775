#!/usr/bin/env bash
# The variable operation and query commands through the headless engine: a table of cases, each a
# game of its own (conversions, cuts, width and case, resizing, inserting, deleting, resetting,
# the queries and searches, texts of system variables, and the error or box of every bad
# argument), checked through the variable dump, the error records and the message boxes.
# shellcheck source=tests/headless/lib.sh source-path=SCRIPTDIR/../..
source "$(dirname "$0")/lib.sh"

check "every case gives what it should" \
  python3 "$QV_REPO/tests/headless/var_commands_cases.py" "$QV_TOOLS/qvscript" "$QV_HEADLESS" "$work"
finish
