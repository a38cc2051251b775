# shellcheck shell=bash
# A player's pointer on a game's window, for tests that click and type on the X display. Sourced
# after lib.sh.

# Clicks on the shown window whose name matches NAME_REGEX, at (100, 90) in it, as a player does
# (the button stays down a few frames), until the command SEEN... succeeds: then the game has seen
# the click and its window has the pointer. A window that is still being placed as it shows may
# miss the first ones; Wine learns where the cursor is from its movements, so each try moves it.
# 1 when the game never sees one.
click_until_seen() {
  local name=$1 window _
  shift
  for _ in $(seq 1 30); do
    window=$(xdotool search --onlyvisible --name "$name" 2>/dev/null | head -n 1) || true
    xdotool mousemove --window "${window:-0}" 99 89 mousemove --window "${window:-0}" 100 90 \
      mousedown 1 2>/dev/null || true
    sleep 0.15
    xdotool mouseup 1
    "$@" && return 0
  done
  return 1
}
