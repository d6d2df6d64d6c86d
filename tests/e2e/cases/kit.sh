#!/usr/bin/env bash
# The kit's own cases, against e2e-probe (probe.cpp) and the kit gallery:
# a window's place, hints and pixels, input, modal windows, the close box,
# signals, and a start without any display.
source "$(dirname "$0")/../lib.sh"

case_window() {
  # Placement, size, the fixed-size hints, BScreen, the pixels on the screen, a move.
  start_probe --at=137,91 --png="$work/surface.png"
  id=$(window_id "e2e probe")
  read -r x y w h < <(geometry "$id")
  [ "$x $y $w $h" = "137 91 300 200" ] || fail "client area at $x,$y size ${w}x$h, asked 137,91 300x200"
  xprop -id "$id" WM_NORMAL_HINTS | grep -q 'program specified minimum size: 300 by 200' &&
    xprop -id "$id" WM_NORMAL_HINTS | grep -q 'program specified maximum size: 300 by 200' ||
    fail "a B_NOT_RESIZABLE window must have equal minimum and maximum size hints"
  xprop -id "$id" _NET_WM_ICON | grep -q 'Icon (16 x 16)' || fail "the window has no 16 x 16 icon"
  read -r sw sh < <(xdpyinfo | awk '/dimensions:/ {split($2, d, "x"); print d[1], d[2]}')
  wait_line "^screen 0 0 $((sw - 1)) $((sh - 1))$"

  xdotool windowfocus --sync "$id"
  xdotool key ctrl+s
  wait_line '^snapshot$'
  # The present runs in the main thread after the window's update pass; allow it a moment.
  screen_shows 300x200+137+91 "$work/surface.png" 5 0.1 || fail "screen and surface differ in $differing pixels"

  # Sized from outside (no window manager stops it here), the native window
  # gets a new framebuffer: the window, which painted straight into the old
  # one, must go on showing its pixels.
  xdotool windowsize --sync "$id" 320 220 || fail "xdotool could not resize the window"
  xdotool key ctrl+s
  two_snapshots() { [ "$(grep -c '^snapshot$' "$work/log")" -ge 2 ]; }
  retry 500 0.02 two_snapshots || fail "no second snapshot"
  screen_shows 300x200+137+91 "$work/surface.png" 5 0.1 ||
    fail "after the resize, screen and surface differ in $differing pixels"

  xdotool key ctrl+j
  wait_line '^moved 152 116$'
  wait_at "$id" 152 116 100 || fail "after MoveBy(15, 25) the window is at $x,$y"
  finish
}

case_input() {
  # Presses in view coordinates with their buttons, typed UTF-8 through SDL's text
  # input, editing keys, a paste from the desktop's clipboard, a Ctrl shortcut.
  "$x11helper" map-keys udiaeresis ssharp ellipsis || fail "e2e-x11 could not map the keys"
  start_probe --at=100,80
  id=$(window_id "e2e probe")
  press 137 125 1          # window (37, 45): the press view starts at row 20
  wait_line '^down 37 25 1 1$'
  press 300 150 3          # window (200, 70), right button
  wait_line '^down 200 50 2 1$'
  press 210 202 1          # into the text field
  xdotool windowfocus --sync "$id"
  xdotool type --delay 30 'Grüße…' || fail "xdotool could not type"
  xdotool key BackSpace
  xdotool type --delay 30 '!'
  xdotool key Home
  xdotool type --delay 30 '<'
  "$x11helper" own-clipboard ' → Zwischenablage' >"$work/owner" &
  owner_pid=$!
  retry 250 0.02 grep -q owned "$work/owner"
  xdotool key End ctrl+v ctrl+t
  wait_line '^text '
  local expected='<Grüße! → Zwischenablage'
  grep -qx "text $expected" "$work/log" || fail "the text control holds '$(sed -n 's/^text //p' "$work/log")', expected '$expected'"
  finish
}

case_modal() {
  # While the modal window is shown, presses and keys for the other window are
  # dropped; the modal window gets its own.
  start_probe --at=100,80 --modal
  local main modal order hints
  main=$(window_id "e2e probe")
  modal=$(window_id "e2e modal")
  press 120 110 1          # the main window's press view, beside the modal window
  xdotool windowfocus --sync "$main"
  xdotool key ctrl+t
  press 200 180 1          # the modal window (160, 140) at window (40, 40)
  wait_line '^modal-down 40 40 1 1$'
  if grep -qE '^(down|text)' "$work/log"; then
    fail "input reached the window under the modal one"
  fi
  # The modal window lies above the other (xwininfo lists the topmost first).
  order=$(xwininfo -root -children | grep -oE '"e2e (probe|modal)"' | tr '\n' ' ')
  [ "$order" = '"e2e modal" "e2e probe" ' ] || fail "stacking order, top first: $order"
  # The modal window asks for no close box (Motif hints: functions and
  # decorations given, move only, a border without a title bar) and is typed
  # as a modal dialog; the other window, of fixed size, asks for moving,
  # minimising and closing only, and leaves its frame to the window manager.
  hints=$(xprop -id "$modal" _MOTIF_WM_HINTS)
  [ "$hints" = '_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x3, 0x4, 0x2, 0x0, 0x0' ] ||
    fail "the modal window's Motif hints: $hints"
  xprop -id "$modal" _NET_WM_WINDOW_TYPE | grep -q '= _NET_WM_WINDOW_TYPE_DIALOG$' ||
    fail "the modal window's type: $(xprop -id "$modal" _NET_WM_WINDOW_TYPE)"
  xprop -id "$modal" _NET_WM_STATE | grep -q '_NET_WM_STATE_MODAL' ||
    fail "the modal window's state: $(xprop -id "$modal" _NET_WM_STATE)"
  hints=$(xprop -id "$main" _MOTIF_WM_HINTS)
  [ "$hints" = '_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x1, 0x2c, 0x0, 0x0, 0x0' ] ||
    fail "the main window's Motif hints: $hints"
  # A close request that comes all the same is ignored: the modal window stays
  # and still takes its presses.
  "$x11helper" close "$modal" || fail "e2e-x11 close failed"
  press 210 190 1
  wait_line '^modal-down 50 50 1 [0-9]+$'
  grep -qx 'quit-requested' "$work/log" && fail "the close request reached a window"
  viewable "$modal" || fail "the modal window went"
  # Taken off the screen from outside (as a window manager that heeds no hints
  # minimises it): a press on the window under it brings it back.
  xdotool windowunmap --sync "$modal" || fail "xdotool could not unmap the modal window"
  press 120 110 1
  retry 100 0.02 viewable "$modal" || fail "a press did not bring the modal window back"
  finish
}

case_close() {
  # The close box (WM_DELETE_WINDOW) asks the window; the program ends with status 0.
  start_probe
  id=$(window_id "e2e probe")
  "$x11helper" close "$id" || fail "e2e-x11 close failed"
  exits_cleanly "after the close request"
  grep -qx 'quit-requested' "$work/log" || fail "the window was not asked to quit"
}

case_signals() {
  # SIGTERM, SIGINT and SIGHUP end the program through the normal quit request, status 0.
  for signal in TERM INT HUP; do
    start_probe
    window_id "e2e probe" >/dev/null
    kill -"$signal" "$probe_pid"
    exits_cleanly "after SIG$signal"
    grep -qx 'quit-requested' "$work/log" || fail "SIG$signal did not pass through the quit request"
  done
}

case_gallery() {
  # The gallery in a real window shows exactly what its headless rendering shows,
  # closed and with the File menu opened by a press; File > Quit (Ctrl+Q) ends it.
  local gallery=$game
  (cd "$work" && "$gallery" closed.png >/dev/null && "$gallery" open.png --open-menu >/dev/null) ||
    fail "the headless gallery failed"
  probe=$gallery
  start_probe --window
  id=$(window_id "Kit gallery")
  read -r x y w h < <(geometry "$id")
  screen_shows "${w}x$h+$x+$y" "$work/closed.png" 20 0.05 ||
    fail "the window and closed.png differ in $differing pixels"
  # A press on the menu's title opens the menu, the next closes it again.
  for picture in open closed; do
    press_at 20 10
    screen_shows "${w}x$h+$x+$y" "$work/$picture.png" 20 0.05 ||
      fail "the window and $picture.png differ in $differing pixels"
  done
  xdotool windowfocus "$id" key ctrl+q
  exits_cleanly "after File > Quit"
}

case_no_display() {
  # No X server and no compositor: one line on stderr, status 1, no settings written.
  # SDL's stand-in drivers count only when asked for by SDL_VIDEODRIVER.
  check_refusal() {  # LABEL PROGRAM [-u NAME]... [NAME=VALUE]...
    local label=$1 program=$2
    shift 2
    mkdir -p "$work/config"
    env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$@" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" HOME="$work" \
      "$program" >"$work/out" 2>"$work/errors" </dev/null
    local status=$?
    [ "$status" = 1 ] || fail "$label: exit status $status, expected 1"
    [ "$(wc -l <"$work/errors")" = 1 ] || fail "$label: stderr holds $(wc -l <"$work/errors") lines: $(cat "$work/errors")"
    grep -qE '^Ruxel-Ti-Bopp: cannot open a display: .+$' "$work/errors" ||
      fail "$label: stderr says: $(cat "$work/errors")"
    [ -z "$(ls -A "$work/config")" ] || fail "$label: wrote $(ls -A "$work/config")"
    [ ! -s "$work/out" ] || fail "$label: wrote to stdout: $(cat "$work/out")"
  }
  for program in "$probe" ${game:+"$game"}; do
    check_refusal "$(basename "$program"), no DISPLAY" "$program" -u XDG_RUNTIME_DIR
    check_refusal "$(basename "$program"), no server at DISPLAY" "$program" -u XDG_RUNTIME_DIR DISPLAY=:9973
    check_refusal "$(basename "$program"), no DISPLAY, runtime dir set" "$program" XDG_RUNTIME_DIR="$work"
  done
  if [ -n "$game" ]; then
    # The command line works without a display, and writes no settings.
    run_game() { env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" "$game" "$@" >"$work/out" 2>"$work/errors"; }
    run_game --help
    status=$?
    [ "$status" = 0 ] && head -1 "$work/out" | grep -q '^usage: ruxel-ti-bopp' && [ ! -s "$work/errors" ] ||
      fail "--help: status $status, printed: $(cat "$work/out" "$work/errors")"
    run_game --version
    status=$?
    [ "$status" = 0 ] && [ "$(cat "$work/out")" = "Ruxel-Ti-Bopp 1.1" ] ||
      fail "--version: status $status, printed: $(cat "$work/out" "$work/errors")"
    run_game --bogus
    status=$?
    [ "$status" = 2 ] && [ "$(head -1 "$work/errors")" = "ruxel-ti-bopp: unknown option '--bogus'" ] &&
      sed -n 2p "$work/errors" | grep -q '^usage:' && [ ! -s "$work/out" ] ||
      fail "--bogus: status $status, printed: $(cat "$work/out" "$work/errors")"
    [ -z "$(ls -A "$work/config")" ] || fail "the command line wrote $(ls -A "$work/config")"
  fi
  env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen "$probe" --quit-when-shown \
    >"$work/out" 2>"$work/errors"
  status=$?
  [ "$status" = 0 ] || fail "SDL_VIDEODRIVER=offscreen was asked for, yet exit status $status: $(cat "$work/errors")"
}

run_case
