#!/usr/bin/env bash
# How the game's session ends: a signal, the close box, the X server going
# away, and a start with its standard streams closed.
source "$(dirname "$0")/../lib.sh"

case_game_quit() {
  # A window moved on the screen, then SIGTERM: status 0, and the next start
  # comes back where the window was; the close box ends it the same way.
  use_game
  start_game
  move_to "$id" 240 130
  finish
  expect_saved "240 130 1" "after a move to 240,130 and SIGTERM"
  start_game
  [ "$x $y" = "240 130" ] || fail "the next start is at $x,$y, expected 240,130"
  close_box
}

case_session_end() {
  # The X server goes away under the game (the session ends, a remote display
  # drops): the game ends by itself with status 0, at once and without
  # spinning, and saves what a quit saves. The hall of fame is open meanwhile.
  [ -n "${XVFB_PID:-}" ] || fail "with-xvfb passed no XVFB_PID"
  use_game
  start_game
  xdotool windowmove --sync "$id" 240 130 || fail "xdotool could not move the window"
  read -r x y w h < <(geometry "$id")
  choose_german
  sleep 0.2
  xdotool windowfocus --sync "$id" key ctrl+l
  window_id "Ruxel-Fame" >/dev/null
  kill "$XVFB_PID"
  ends_soon "after the server went away"
  expect_saved "240 130 0" "after the server went away"
}

case_closed_output() {
  # Started with standard input, output and error closed, as some launchers
  # start programs: the first line for standard error (a save that fails,
  # because a folder stands where the settings file belongs) must not reach
  # the X connection, and SIGTERM ends the game with 0. --help and --version
  # into a closed or full output fail, as the GNU tools do.
  use_game
  for args in "--version >&-" "--help >&-" "--version >/dev/full" "--help >/dev/full"; do
    eval "\"\$game\" $args 2>/dev/null"
    status=$?
    [ "$status" != 0 ] || fail "$args: exit status 0"
  done
  mkdir -p "$settings"
  env --default-signal=INT "$game" <&- >&- 2>&- &
  probe_pid=$!
  local fame
  id=$(window_id "Ruxel-Ti-Bopp") || exit 1
  xdotool windowfocus --sync "$id" key ctrl+l
  fame=$(window_id "Ruxel-Fame") || exit 1
  xdotool windowfocus --sync "$fame" key Return
  kill -TERM "$probe_pid"
  ends_soon "after SIGTERM"
}

run_case
