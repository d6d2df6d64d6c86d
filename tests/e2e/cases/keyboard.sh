#!/usr/bin/env bash
# Playing by keys, and the keys finding their way back to the game after each
# of its modal windows, with no window manager to hand them over.
source "$(dirname "$0")/../lib.sh"

case_game_keys() {
  # The first arrow shows the focus cell at the bottom-left, arrows bring it
  # to a group and Space takes the group as a press would.
  use_game
  start_game
  first_move
  local keys=(Up)
  for _ in $(seq "$column"); do keys+=(Right); done
  for _ in $(seq $((19 - row))); do keys+=(Up); done
  xdotool windowfocus --sync "$id" key "${keys[@]}" space || fail "xdotool could not type"
  wait_board "$next" "after arrows to ($column, $row) and Space"
  quit_by_keys
}

case_game_focus() {
  # No window manager: the keys come back to the game after each modal window
  # closes. Keys go to wherever the X focus is, as a player's would, never to
  # a window named; a lost key is a failure. Then, with the focus on no one,
  # a press on the board gives the game its keys back.
  use_game
  start_game
  first_move
  press_cell "$column" "$row"
  wait_board "$next" "after a press on ($column, $row)"
  local other
  xdotool key ctrl+r
  other=$(window_id "Info") || exit 1
  xdotool key Return
  wait_gone "$other" "the rules alert"
  xdotool key ctrl+z
  wait_board "$start" "Ctrl+Z after the rules alert"
  for modal in "ctrl+l Ruxel-Fame the hall of fame" "ctrl+b About the about window"; do
    read -r key title what <<<"$modal"
    xdotool key "$key"
    other=$(window_id "$title") || exit 1
    xdotool key Return
    wait_gone "$other" "$what"
  done
  "$x11helper" unfocus || fail "e2e-x11 unfocus failed"
  press_cell "$column" "$row"
  wait_board "$next" "after a press on ($column, $row) with the focus on no one"
  xdotool key ctrl+z
  wait_board "$start" "Ctrl+Z after a press with the focus on no one"
  quit_by_keys
}

run_case
