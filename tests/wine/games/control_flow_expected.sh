# shellcheck shell=bash
# What the control-flow game leaves in its variable dump; sourced by the tests that run it (the exe
# under Wine and the headless engine), after their run has set LOG.
check "if, else-if and else chains" [ "$(var_values 1000)" = "10|11|0|13" ]
check "a counted loop" [ "$(var_values 1001)" = "4" ]
check "a loop of 0 skips its body" [ "$(var_values 1002)" = "0" ]
check "an endless loop with continue and break" [ "$(var_values 1003)" = "9" ]
check "break out of two loops" [ "$(var_values 1004)" = "5" ]
check "frame waits" [ "$(var_values 1005)" = "3" ]
check "gosub and return with integers" [ "$(var_values 1006)" = "42" ]
check "with doubles" [ "$(var_values 1007)" = "0.5" ]
check "with texts" [ "$(var_values 1008)" = "abcd" ]
check "a jump into another script and back" [ "$(var_values 1009)" = "101" ]
