#!/usr/bin/env bash
# The game under X11 window managers (with-xvfb --wm NAME): frames, places,
# the focus around modal windows, and what the window managers offer them.
source "$(dirname "$0")/../lib.sh"

# ID: the window manager's actions for the window, without their prefix.
offered() {
  xprop -id "$1" _NET_WM_ALLOWED_ACTIONS | sed -n 's/.*= //p' | sed 's/_NET_WM_ACTION_//g; s/,//g'
}

# TITLE OTHER: the modal window OTHER lies above the game ($id).
above_game() {
  local stacking
  stacking=$(above_in_stacking "$id" "$2") || fail "$1 ($2) is not above the game ($id): $stacking"
}

case_wm_game() {
  # Under a window manager that decorates (openbox): the client area lands at
  # the saved place with the frame outside it; the hall of fame and the about
  # window open beside the game window's client area, above it, framed by a
  # border without a title bar, and stay on a close request; when they close,
  # the game has the focus back and takes the next shortcut; the first press on
  # a window without focus counts; a move by the window manager is saved in
  # client-area coordinates, through the close box, which ends the game with 0,
  # and the next start comes back there.
  local probe_program=$probe other border
  use_game
  start_game
  xprop -id "$id" _NET_FRAME_EXTENTS | grep -q '= 1, 1, 20, 1' || fail "no openbox frame: $(xprop -id "$id" _NET_FRAME_EXTENTS)"
  wait_at "$id" 100 100  # the frame's extents are known only after mapping
  [ "$x $y $w $h" = "100 100 220 480" ] || fail "first start at $x,$y size ${w}x$h, expected 100,100 220x480"

  # No --sync: xdotool would wait for ever where openbox does not oblige at once.
  focus() {
    for _ in $(seq 100); do
      xdotool windowfocus "$1" 2>/dev/null
      focus_is "$(printf '%d' "$1")" && return 0
      sleep 0.02
    done
    fail "window $1 took no focus"
  }
  border=$(xprop -id "$id" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,.*//')  # the left one
  above() {  # TITLE EXPECTED_X EXPECTED_Y: the modal window is there, above the game, without a title bar
    local ox oy ow oh extents
    other=$(window_id "$1") || exit 1
    for _ in $(seq 50); do  # moved again once the frame's extents are known
      read -r ox oy ow oh < <(geometry "$other")
      [ "$ox $oy" = "$2 $3" ] && break
      sleep 0.02
    done
    [ "$ox $oy" = "$2 $3" ] || fail "$1 at $ox,$oy, expected $2,$3"
    above_game "$1" "$other"
    # The platform's modal look: a border as wide on top as at the sides, so no
    # title bar and no close box in it.
    extents=$(xprop -id "$other" _NET_FRAME_EXTENTS)
    [ "$extents" = "_NET_FRAME_EXTENTS(CARDINAL) = $border, $border, $border, $border" ] ||
      fail "$1 has a title bar: $extents"
    xprop -id "$other" _MOTIF_WM_HINTS | grep -q '= 0x3, 0x4, 0x2, ' || fail "$1 asks for a close box or a title"
    # A close request that comes all the same (Alt+F4) is ignored. Tab, sent
    # after it, moves the focus to a button: once that shows, the window has
    # had the request and is still there.
    focus "$other"
    import -window "$other" "$work/modal.png" || fail "import failed"
    "$x11helper" close "$other" || fail "e2e-x11 close failed"
    xdotool key Tab
    changed() {
      import -window "$other" "$work/modal-now.png" 2>/dev/null &&
        [ "$(pixels_differing "$work/modal.png" "$work/modal-now.png")" != 0 ]
    }
    retry 100 0.02 changed
    viewable "$other" || fail "$1 went on a close request"
    [ "$(pixels_differing "$work/modal.png" "$work/modal-now.png")" != 0 ] ||
      fail "$1 did not take Tab after the close request"
  }
  gone_to_game() {  # TITLE: the modal window closed, and its owner has the focus back
    # A deadline, not a pause: a loaded machine under a sanitizer may take seconds.
    wait_gone "$other" "$1"
    focused "$id" || fail "the game window has no focus after $1 closed: $(xdotool getwindowfocus)"
  }
  focus "$id"
  xdotool key ctrl+l
  above "Ruxel-Fame" 50 130
  xdotool key Return   # its default button, OK, whichever button has the focus
  gone_to_game "Ruxel-Fame"
  # The next shortcut reaches the game: no retry, a key lost is a failure.
  xdotool key ctrl+b
  above "About" 130 130
  # Its OK button, bottom right of the 311 x 201 window; a press sooner than
  # the double-click time after the window appeared is not taken.
  sleep 0.5
  press $((130 + 270)) $((130 + 177))
  gone_to_game "About"

  # Another program's window takes the focus; then one press on a group of the
  # game changes the board.
  "$probe_program" --at=500,100 >/dev/null 2>&1 &
  owner_pid=$!
  other=$(window_id "e2e probe") || exit 1
  focus "$other"
  start=$(board_now) || fail "cannot read the board off the screen"
  next_move "$start"
  press_cell "$column" "$row"
  wait_board "$next" "the first press on the window without focus did not count"

  # Moved by the window manager: the frame's corner goes to 240,130.
  wm_move "$id" 240 130 0.3
  close_box
  expect_saved "$x $y 1" "through the close box, as the client area's place"
  local saved_x=$x saved_y=$y
  start_game
  wait_at "$id" "$saved_x" "$saved_y" || fail "the next start is at $x,$y, expected $saved_x,$saved_y"
  finish
}

case_wm_moves() {
  # Under a compositing window manager (mutter): 30 moves right after the start,
  # each read back from the screen as composited, not from the window's own
  # pixels. Every press comes from outside the window, as a player's first one
  # does, so the window manager redraws its frame (the pointer enters it) just
  # as the game draws the move: a frame that never reaches the screen shows as
  # the old board there.
  use_game
  start_game
  wait_at "$id" 100 100 100  # placed again once the frame's extents are known
  [ "$x $y $w $h" = "100 100 220 480" ] || fail "first start at $x,$y size ${w}x$h, expected 100,100 220x480"
  dealt_board 100
  now=$start
  for move in $(seq 30); do
    read -r column row next < <("$board" move "$now")
    [ -n "$next" ] || fail "no move left on the board after $((move - 1)) moves"
    xdotool mousemove 700 700 || fail "xdotool could not move the pointer"
    press_cell "$column" "$row"
    # A compositor under load may take its time; a lost frame never comes.
    for _ in $(seq 50); do
      now=$(board_now)
      [ "$now" = "$next" ] && break
      sleep 0.05
    done
    if [ "$now" != "$next" ]; then
      import -window "$id" -depth 8 ppm:"$work/own.ppm" || fail "import failed"
      own=$("$board" read "$work/own.ppm" 0 0)
      [ "$own" = "$next" ] && fail "move $move on ($column, $row): the window shows it, the screen still shows $now"
      fail "move $move on ($column, $row): the screen shows $now, expected $next"
    fi
  done
  finish
}

case_wm_row() {
  # The game under one of the desktop's window managers (with-xvfb --wm names
  # it), at scale 1 and then 2, in one run of the window manager: the window
  # maps where asked and shows its board; a press changes the board as the
  # rules say; the rules alert, the hall of fame and the about window each open
  # above the game, marked as modal dialogs that offer no maximise (nor
  # minimise or close where the window manager heeds that), and come back when
  # minimised all the same; the keyboard reaches the game after each; fullscreen
  # is refused; the close box quits with 0 and saves the client area's place,
  # which comes back start after start at either scale.
  local wm=${WITH_XVFB_WM:-} modal_may starts=0 other
  [ -n "$wm" ] || fail "with-xvfb ran no window manager"
  use_game
  # What a window manager offers a modal dialog whatever its hints say: openbox
  # lets every window be closed and minimised (a modal one with the window it
  # belongs to), xfwm4 every window be closed, kwin a modal dialog be
  # minimised with its window. Maximise is never offered.
  case "$wm" in
    openbox) modal_may="MINIMIZE CLOSE" ;;
    xfwm4) modal_may="CLOSE" ;;
    kwin_x11) modal_may="MINIMIZE" ;;
    *) modal_may="" ;;
  esac
  start_at() {  # X Y: starts the game and waits (2 s) for its client area there
    starts=$((starts + 1))
    start_game
    wait_at "$id" "$1" "$2" 100 ||
      fail "start $starts at scale $scale: the client area is at $x $y, expected $1,$2"
    echo "$wm, scale $scale, start $starts: asked $1,$2, got $1,$2"
  }
  close_game() {  # the close box: status 0, and the settings hold the client area's place
    close_box
    # In units, exactly: an odd pixel at scale 2 is half a unit.
    expect_saved "$(awk -v x="$x" -v y="$y" -v s="$scale" 'BEGIN { printf "%g %g 1", x / s, y / s }')" \
      "with the client area at $x,$y at scale $scale"
  }
  # Starts the game at the place it saved, twice, closing it each time.
  two_more_starts() {
    local i
    for i in 1 2; do
      start_at "$x" "$y"
      close_game
    done
  }
  game_focused() {  # [WHAT]
    focused "$id" || fail "the game window has no focus${1:+ after $1}: $(xdotool getwindowfocus)"
  }
  modal() {  # KEYS TITLE: opens a modal window with KEYS (sent to the X focus) and checks it
    local title=$2
    xdotool key "$1"
    other=$(window_id "$title") || exit 1
    above_game "$title" "$other"
    xprop -id "$other" _NET_WM_WINDOW_TYPE | grep -q '= _NET_WM_WINDOW_TYPE_DIALOG$' ||
      fail "$title: $(xprop -id "$other" _NET_WM_WINDOW_TYPE)"
    xprop -id "$other" _NET_WM_STATE | grep -q '_NET_WM_STATE_MODAL' || fail "$title: $(xprop -id "$other" _NET_WM_STATE)"
    xprop -id "$other" WM_TRANSIENT_FOR | grep -q "# $id\$" || fail "$title: $(xprop -id "$other" WM_TRANSIENT_FOR)"
    xprop -id "$other" _MOTIF_WM_HINTS | grep -q '= 0x3, 0x4, 0x2, ' ||
      fail "$title asks for more than moving, or for a title: $(xprop -id "$other" _MOTIF_WM_HINTS)"
    for action in $(offered "$other"); do
      case "$action" in
        MAXIMIZE*) fail "$title is offered $action" ;;
        MINIMIZE | CLOSE) case " $modal_may " in *" $action "*) ;; *) fail "$title is offered $action" ;; esac ;;
      esac
    done
    # Minimised all the same: the window manager refuses, takes the game along
    # (then the task bar brings the game back), or minimises the modal window
    # alone; then a press on the game (its status line) brings it back, and
    # with it the keyboard.
    xdotool windowminimize "$other" 2>/dev/null
    sleep 0.2
    if ! viewable "$id"; then
      xdotool windowactivate "$id" 2>/dev/null
      retry 100 0.02 viewable "$id"
      # A press within 0.15 s of the restore leaves openbox's focus with
      # nobody, whatever the windows ask (the game did so before it marked
      # its modal windows, too); a player's hand is slower.
      sleep 0.3
    fi
    press_status
    both_shown() { viewable "$other" && viewable "$id"; }
    retry 100 0.02 both_shown
    viewable "$other" || fail "$title stayed minimised"
    viewable "$id" || fail "the game window stayed minimised with $title"
    above_game "$title" "$other"
    focused "$other" || fail "$title has no focus: $(xdotool getwindowfocus)"
    # Its default button; then the game has the keyboard again.
    xdotool key Return
    wait_gone "$other" "$title on Return"
    game_focused "$title closed"
  }

  # Scale 1, first start: the default place.
  start_at 100 100
  for action in $(offered "$id"); do
    case "$action" in MAXIMIZE*) fail "the game window is offered $action" ;; esac
  done
  first_move 60  # a compositor shows the first frame a moment late
  press_cell "$column" "$row"
  wait_board "$next" "after a press on ($column, $row)"
  game_focused
  modal ctrl+r "Info"
  modal ctrl+l "Ruxel-Fame"
  modal ctrl+b "About"
  xdotool key ctrl+z
  wait_board "$start" "Ctrl+Z after the modal windows"
  # Fullscreen (a window manager's shortcut) is taken back at once.
  "$x11helper" add-state "$id" FULLSCREEN || fail "e2e-x11 add-state failed"
  sleep 0.3
  left_fullscreen() { ! xprop -id "$id" _NET_WM_STATE | grep -q FULLSCREEN && [ "$(geometry "$id")" = "$x $y 220 480" ]; }
  retry 100 0.02 left_fullscreen
  xprop -id "$id" _NET_WM_STATE | grep -q FULLSCREEN && fail "the game window stayed in fullscreen"
  [ "$(geometry "$id")" = "$x $y 220 480" ] || fail "after fullscreen the window is at $(geometry "$id")"
  wait_board "$start" "after fullscreen"
  # Moved by the window manager (its frame's corner, or for i3 the client area).
  wm_move "$id" 300 150 0.2
  close_game
  two_more_starts

  # Scale 2: the saved place in units, the window at twice its pixels.
  set_dpi 192
  scale=2
  start_at $((x * 2)) $((y * 2))
  dealt_board 60
  # The hall of fame opens 50 left of and 30 below the game's client area.
  game_focused
  xdotool key ctrl+l
  other=$(window_id "Ruxel-Fame") || exit 1
  local game_x=$x game_y=$y
  wait_at "$other" $((game_x - 100)) $((game_y + 60)) 100 ||
    fail "at scale 2 the hall of fame is at $x $y, expected $((game_x - 100)),$((game_y + 60))"
  x=$game_x y=$game_y
  xdotool key Return
  retry 500 0.02 gone "$other"
  game_focused "the hall of fame"
  # Moved to an odd pixel: saved as half a unit, and every next start comes
  # back to that very pixel.
  wm_move "$id" 481 263 0.2
  close_game
  two_more_starts
}

run_case
