#!/usr/bin/env bash
# The desktop's density: the game at scale 2, on screens where its usual
# place would cut it, and at a density no monitor has.
source "$(dirname "$0")/../lib.sh"

case_game_hidpi() {
  # A desktop that asks for 192 dpi through the X resource database: the game
  # draws at scale 2. Its window is 440 x 960 pixels at twice its place; the
  # board is made of doubled pixels, the status text is not; a press on a
  # tile's last pixel reaches that tile; the window moved on the screen is
  # saved in the game's units.
  set_dpi 192
  use_game
  scale=2
  start_game
  [ "$x $y $w $h" = "200 200 440 960" ] || fail "at $x,$y size ${w}x$h, expected 200,200 440x960"
  first_move
  local mixed
  mixed=$("$board" blocks "$work/shot.ppm" "$x" $((y + 40)) 440 880 2)
  [ "$mixed" = 0 ] || fail "$mixed squares of 2 x 2 on the board are not one doubled pixel"
  mixed=$("$board" blocks "$work/shot.ppm" "$x" $((y + 924)) 440 36 2)
  [ "$mixed" -gt 20 ] || fail "the status text looks like doubled pixels ($mixed mixed squares)"
  press_cell "$column" "$row" last
  wait_board "$next" "after a press on ($column, $row)"
  move_to "$id" 480 260
  finish
  expect_saved "240 130 1" "after a move to 480,260 pixels"
  start_game
  [ "$x $y $w $h" = "480 260 440 960" ] || fail "the next start is at $x,$y size ${w}x$h, expected 480,260 440x960"
  # An odd pixel is half a unit: the next start comes back to that pixel.
  move_to "$id" 481 261
  finish
  start_game
  [ "$x $y" = "481 261" ] || fail "after a move to 481,261 pixels the next start is at $x,$y"
  finish
}

case_game_fits() {
  # A screen on which the usual place would cut the window (XVFB_SCREEN, and
  # FIT_DPI for the desktop's density): on a first start the window moves onto
  # the screen by the least distance, its client area at FIT_AT, and with a
  # panel of 24 pixels on top (_NET_WORKAREA, as a desktop sets it) at
  # FIT_PANEL_AT: below the panel, even where the window is taller than the rest.
  [ -n "${FIT_DPI:-}" ] && set_dpi "$FIT_DPI"
  use_game
  local sw sh
  read -r sw sh < <(xdpyinfo | awk '/dimensions:/ {split($2, d, "x"); print d[1], d[2]}')
  for at in "$FIT_AT" "$FIT_PANEL_AT"; do
    rm -rf "$work/config"
    start_game
    [ "$x $y" = "$at" ] || fail "on ${sw}x$sh the first start put the window at $x,$y size ${w}x$h, expected $at"
    [ "$at" = "$FIT_PANEL_AT" ] || [ $((y + h)) -le "$sh" ] ||
      fail "the window at $x,$y size ${w}x$h reaches below the screen"
    finish
    xprop -root -format _NET_WORKAREA 32c -set _NET_WORKAREA "0, 24, $sw, $((sh - 24))" ||
      fail "xprop could not set _NET_WORKAREA"
  done
}

case_game_absurd_dpi() {
  # A desktop that asks for an absurd density (Xft.dpi 1e9) on a monitor of
  # 1024 x 768: the scale stays one at which the monitor holds 640 x 480
  # units, here 1, not the 4 the density would give.
  set_dpi 1e9
  use_game
  start_game
  [ "$w $h" = "220 480" ] || fail "at Xft.dpi 1e9 on 1024 x 768 the window is ${w}x$h, expected 220x480"
  finish
}

run_case
