#!/usr/bin/env bash
# The game as a player meets it on a bare X server: its first start, a move
# and its undo, the language, drops, and the game as the package installs it.
source "$(dirname "$0")/../lib.sh"

case_game_play() {
  # First start at (100, 100), a press on a group changes the board as the
  # rules say, Ctrl+Z takes it back, the language switches through the File
  # menu (its bar then looks as the headless German window's does), and
  # Ctrl+Q ends with 0 and saves.
  use_game
  "$x11helper" startup-messages >"$work/startup" &
  owner_pid=$!
  retry 100 0.02 grep -q listening "$work/startup"
  DESKTOP_STARTUP_ID=e2e-launch_TIME42 start_game
  retry 100 0.02 grep -q '^remove' "$work/startup"
  read -r x y w h < <(geometry "$id")
  [ "$x $y $w $h" = "100 100 220 480" ] || fail "first start at $x,$y size ${w}x$h, expected 100,100 220x480"
  # Started by a launcher, the game ends the launcher's startup sequence once
  # its window shows.
  grep -qx 'remove: ID="e2e-launch_TIME42"' "$work/startup" || fail "no startup remove message: $(cat "$work/startup")"
  xprop -id "$id" _NET_STARTUP_ID | grep -q '"e2e-launch_TIME42"' || fail "the window has no _NET_STARTUP_ID"
  # The desktop picks its size of the icon: every one is offered.
  local icons
  icons=$(xprop -id "$id" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' ')
  [ "$icons" = "Icon (16 x 16) Icon (32 x 32) Icon (48 x 48) Icon (64 x 64) " ] ||
    fail "the window offers the icons $icons, not 16, 32, 48 and 64"
  first_move
  press_cell "$column" "$row"
  wait_board "$next" "after a press on ($column, $row)"
  xdotool windowfocus --sync "$id" key ctrl+z
  wait_board "$start" "after Ctrl+Z"
  choose_german
  (cd "$work" && "$gameshot" german.png --german >/dev/null) || fail "game-shot failed"
  convert "$work/german.png" -crop 220x20+0+0 +repage "$work/bar.png" || fail "convert failed"
  screen_shows "220x20+$x+$y" "$work/bar.png" 40 0.05 ||
    fail "the menu bar differs from the German one in $differing pixels"
  quit_by_keys
  expect_saved "100 100 0" "after German and Ctrl+Q"
}

case_game_drop() {
  # The game takes no drops: its window says so to drag sources (no
  # XdndAware), and files dropped on it all the same are let go, so the game
  # runs on and ends cleanly (under LeakSanitizer: with nothing leaked).
  use_game
  start_game
  xprop -id "$id" XdndAware | grep -q 'not found' || fail "the window takes drops: $(xprop -id "$id" XdndAware)"
  "$x11helper" drop "$id" 20 1000 >/dev/null || fail "e2e-x11 drop failed"
  quit_by_keys
}

case_installed() {
  # The game as the Debian package installs it, unpacked into a folder of its
  # own: it starts, shows its window with its icon and the class its desktop
  # entry names, and SIGTERM ends it with 0 after it wrote the settings of a
  # first start.
  [ -x "$game" ] || fail "no game at $game"
  use_game
  start_game
  xprop -id "$id" _NET_WM_ICON | grep -q 'Icon (' || fail "the packaged game's window has no icon"
  # A shell ties the window to its desktop entry by StartupWMClass.
  local entry class
  entry="${game%/games/ruxel-ti-bopp}/share/applications/org.example.RuxelTiBopp.desktop"
  class=$(sed -n 's/^StartupWMClass=//p' "$entry")
  [ -n "$class" ] || fail "no StartupWMClass in $entry"
  xprop -id "$id" WM_CLASS | grep -qF "\"$class\"" || fail "WM_CLASS is not $class: $(xprop -id "$id" WM_CLASS)"
  finish
  expect_saved "100 100 1" "after a first start"
}

run_case
