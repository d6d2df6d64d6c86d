#!/usr/bin/env bash
# The hall of fame that the last move of a game opens.
source "$(dirname "$0")/../lib.sh"

case_game_held() {
  # A held key auto-repeats, as a player's does: Space held on a group makes
  # one move, not one per repeat. The game is played by presses up to its last
  # move, which Enter held makes; its repeats then reach the hall of fame that
  # the move opens, and must not confirm it with an empty name.
  use_game
  xset r on r rate 300 40 || fail "xset could not set the auto-repeat"
  start_game
  arrows_to() {  # COLUMN ROW from the bottom-left cell, where the first arrow shows the frame
    local keys=(Up Home)
    for _ in $(seq 19); do keys+=(Down); done
    for _ in $(seq "$1"); do keys+=(Right); done
    for _ in $(seq $((19 - $2))); do keys+=(Up); done
    xdotool key "${keys[@]}" || fail "xdotool could not type"
  }
  hold() {  # KEY: held for 0.7 s, some ten repeats
    xdotool keydown "$1" && sleep 0.7 && xdotool keyup "$1" || fail "xdotool could not hold $1"
  }
  first_move
  arrows_to "$column" "$row"
  hold space
  sleep 0.3
  wait_board "$next" "after Space held on ($column, $row)"
  # The moves up to the last one, worked out ahead and pressed in one go.
  local now=$next presses=() after other
  for _ in $(seq 150); do
    read -r column row next < <("$board" move "$now")
    read -r _ _ after < <("$board" move "$next")
    [ -n "$after" ] || break
    presses+=(mousemove $(cell_point "$column" "$row") click --delay 0 1)
    now=$next
  done
  [ ${#presses[@]} = 0 ] || xdotool "${presses[@]}" || fail "xdotool could not press"
  wait_board "$now" "after $((${#presses[@]} / 5)) presses"
  arrows_to "$column" "$row"
  hold Return
  other=$(window_id "Ruxel-Fame") || exit 1
  sleep 0.3
  viewable "$other" || fail "the held Enter that ended the game confirmed the hall of fame"
  xdotool key Return
  retry 500 0.02 gone "$other"
  quit_by_keys
}

run_case
