# shellcheck shell=bash
# What the task and variable game leaves in its variable dump; sourced by the tests that run it (the
# exe under Wine and the headless engine), after their run has set LOG.
check "declarations resize and refill" \
  [ "$(var_values 1000);$(var_values 1011)" = "7|7|7|7|7|7|7|7;2.5" ]
check "delete, resize by 2 and insert at 1" [ "$(var_values 1001)" = "7|0|7|0|0" ]
check "the label exists" [ "$(var_values 1002)" = "1" ]
# search from 2, from the size; 0x10, 1.5; characters; key 5 - 10 floored at 1; exists; loop
# depth; missing task; deleted task; restored loop depth; the quitter gone
check "queries and conversions" [ "$(var_values 1004)" = "2|-1|16|1|2|1|1|1|0|0|1|0" ]
check "cut, widen, narrow, full-width upper case" \
  [ "$(var_values 1009)" = "いう|アイＡ１ｂ|ｱｲA1b|ＡBＣD" ]
check "the size after resize; only the restored task counts (100 a frame); the quitter stops" \
  [ "$(var_values 1010)" = "5|1000|1" ]
check "the message block's text and op codes are written as they are" \
  [ "$(var_values 1012)" = "あいa|221XC" ]
