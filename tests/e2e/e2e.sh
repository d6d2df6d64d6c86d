#!/usr/bin/env bash
# e2e.sh CASE PROBE X11HELPER [PROGRAM]
# One end-to-end case against e2e-probe (probe.cpp) in the X server of $DISPLAY
# (run it through with-xvfb), driven with xdotool and read back with xwininfo,
# ImageMagick's import and compare. The no-display case needs no server.
# X11HELPER is e2e-x11 (x11_helper.cpp): the close box, a clipboard owner. PROGRAM is the game, also checked in the no-display case, or, for the
# gallery case, tools/kit-gallery.
set -u
case_name=$1
probe=$2
x11helper=$3
game=${4:-}
board=${5:-}       # e2e-board (board.cpp), for the game cases
gameshot=${6:-}    # tools/game-shot, for the game cases

# xdotool types text through the locale's character set, and under the C
# locale of a plain container it cannot type UTF-8 at all. The tools and the
# game get the one locale that is always there, whatever the caller's.
export LC_ALL=C.UTF-8
unset LANGUAGE

# For a run under LeakSanitizer: what system libraries keep is not ours to fix.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(cd "$(dirname "$0")" && pwd)/lsan.supp:print_suppressions=0"
# A suppression names a library, so a leak's whole stack must be there:
# fontconfig and pango keep no frame pointers for the fast unwinder.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0:malloc_context_size=64"

work=$(mktemp -d "${TMPDIR:-/tmp}/e2e.XXXXXX")
# The game keeps what it found of the fonts here, never in the real home.
export XDG_CACHE_HOME="$work/cache"
probe_pid=
owner_pid=
weston_pid=
cleanup() {
  for pid in $probe_pid $owner_pid $weston_pid; do
    if kill -0 "$pid" 2>/dev/null; then
      kill -KILL "$pid" 2>/dev/null
      wait "$pid" 2>/dev/null
    fi
  done
  rm -rf "$work"
}
trap cleanup EXIT
# A failure inside $(...) ends only that subshell; it tells the case to end too.
trap 'exit 1' USR1

fail() {
  echo "FAIL ($case_name): $*" >&2
  # E2E_SHOTS names a folder to keep the last screenshot of a failed case in,
  # and the program's errors (on Wayland with its wire log).
  local keep="${E2E_SHOTS:-}/$case_name${COMPOSITOR:+-$COMPOSITOR-$COMPOSITOR_SCALE}${LIBDECOR_PLUGIN_DIR:+-no-plugin}-$$"
  if [ -n "${E2E_SHOTS:-}" ]; then
    mkdir -p "$E2E_SHOTS"
    [ -f "$work/shot.ppm" ] && convert "$work/shot.ppm" "$keep.png"
    [ -f "$work/err" ] && cp "$work/err" "$keep.err"
  fi
  if [ -f "$work/log" ]; then
    echo "-- probe output:" >&2; cat "$work/log" >&2
    echo "-- probe errors:" >&2
    if [ -n "${E2E_SHOTS:-}" ]; then tail -n 20 "$work/err" >&2; else cat "$work/err" >&2; fi
  fi
  [ "$BASHPID" = "$$" ] || kill -USR1 "$$"
  exit 1
}

# PICTURE PICTURE [OPTIONS]: prints in how many pixels the two differ, or
# compare's complaint. ImageMagick 6 prints the count alone, 7 the count and
# its share of the whole in brackets ("0 (0)").
pixels_differing() {
  local said
  said=$(compare -metric AE "${@:3}" "$1" "$2" null: 2>&1)
  if [[ $said =~ ^([0-9.e+]+)( \(.*\))?$ ]]; then echo "${BASH_REMATCH[1]}"; else echo "$said"; fi
}

start_probe() {
  # A job started with & in a script ignores SIGINT; the probe gets the default.
  env --default-signal=INT "$probe" "$@" >"$work/log" 2>"$work/err" &
  probe_pid=$!
}

# Waits (up to 10 s) for a line of the probe's output matching the regex.
wait_line() {
  local pattern=$1
  for _ in $(seq 500); do
    grep -qE "$pattern" "$work/log" 2>/dev/null && return 0
    kill -0 "$probe_pid" 2>/dev/null || { grep -qE "$pattern" "$work/log" && return 0; fail "probe ended before '$pattern'"; }
    sleep 0.02
  done
  fail "no line '$pattern'"
}

# Prints the id of the mapped window with the title, waiting up to 10 s. Its
# fail ends only the $(...) it runs in; "|| exit 1" after it ends the case.
# A window manager may give a window of its own the same title (mutter 48
# draws each frame in a client of its own, mutter-x11-frames): of several,
# the one the running program made counts.
window_id() {
  local name=$1 id ids
  for _ in $(seq 500); do
    ids=$(xwininfo -root -tree 2>/dev/null | awk -v name="$name" '$1 ~ /^0x/ && index($0, $1 " \"" name "\":") { print $1 }')
    id=
    for candidate in $ids; do
      xwininfo -id "$candidate" 2>/dev/null | grep -q 'Map State: IsViewable' || continue
      [ -z "$id" ] && id=$candidate
      if [ -n "$probe_pid" ] && xprop -id "$candidate" _NET_WM_PID 2>/dev/null | grep -q "= $probe_pid\$"; then
        id=$candidate
        break
      fi
    done
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.02
  done
  fail "window '$name' was not shown"
}

# The board of the game window whose client area is at $x $y, read off the screen.
board_now() {
  import -window root -depth 8 ppm:"$work/shot.ppm" || fail "import failed"
  "$board" read "$work/shot.ppm" "$x" "$y"
}

# BOARD WHAT: waits up to 2 s for the screen to show BOARD. A case that reads
# the board at another scale defines its own board_now.
wait_board() {
  for _ in $(seq 40); do
    now=$(board_now)
    [ "$now" = "$1" ] && return 0
    sleep 0.05
  done
  fail "$2: the screen shows $now, expected $1"
}

# The dealt board, once the first frame shows: SDL 3 (behind sdl2-compat)
# returns from showing a window some 30 ms after the server mapped it, so the
# window may be viewable, and still black, before the game's first present.
dealt_board() {
  local now
  for _ in $(seq 40); do
    now=$(board_now) || return 1
    case "$now" in *'?'*|*0*) sleep 0.05 ;; *) break ;; esac
  done
  echo "$now"
}

# "X Y W H" of the window's client area on the screen.
geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
                           /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'
}

wm_move() {  # wm_move ID X Y SETTLE: moved the way the window manager moves it
  # No --sync: under a window manager the window never lands exactly where
  # asked, and --sync would wait for that. Then x y w h are where it rests.
  xdotool windowmove "$1" "$2" "$3" || fail "xdotool could not move the window"
  local nx ny
  for _ in $(seq 100); do
    read -r nx ny w h < <(geometry "$1")
    [ "$nx $ny" != "$x $y" ] && break
    sleep 0.02
  done
  [ "$nx $ny" != "$x $y" ] || fail "the window manager did not move the window"
  sleep "$4"
  read -r x y w h < <(geometry "$1")
}

press() {  # press SCREEN_X SCREEN_Y [BUTTON]
  # No --sync: it waits for the pointer to move, forever when it is there already;
  # the move and the click travel in order on one connection anyway.
  xdotool mousemove "$1" "$2" click "${3:-1}" || fail "xdotool could not press"
}

wait_exit() {  # waits for the probe to end; sets status
  for _ in $(seq 500); do
    if ! kill -0 "$probe_pid" 2>/dev/null; then
      wait "$probe_pid"
      status=$?
      probe_pid=
      return 0
    fi
    sleep 0.02
  done
  fail "the probe did not end"
}

# Ends the probe through the normal quit request; it must leave with status 0
# (and, in a sanitizer build, with nothing leaked or raced).
finish() {
  kill -TERM "$probe_pid"
  wait_exit
  [ "$status" = 0 ] || fail "exit status $status after SIGTERM"
}

case "$case_name" in

window)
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
  differing=
  for _ in 1 2 3 4 5; do
    import -window root -crop "300x200+137+91" +repage "$work/screen.png" || fail "import failed"
    differing=$(pixels_differing "$work/screen.png" "$work/surface.png" -alpha off)
    [ "$differing" = "0" ] && break
    sleep 0.1
  done
  [ "$differing" = "0" ] || fail "screen and surface differ in $differing pixels"

  # Sized from outside (no window manager stops it here), the native window
  # gets a new framebuffer: the window, which painted straight into the old
  # one, must go on showing its pixels.
  xdotool windowsize --sync "$id" 320 220 || fail "xdotool could not resize the window"
  xdotool key ctrl+s
  for _ in $(seq 500); do
    [ "$(grep -c '^snapshot$' "$work/log")" -ge 2 ] && break
    sleep 0.02
  done
  [ "$(grep -c '^snapshot$' "$work/log")" -ge 2 ] || fail "no second snapshot"
  for _ in 1 2 3 4 5; do
    import -window root -crop "300x200+137+91" +repage "$work/screen.png" || fail "import failed"
    differing=$(pixels_differing "$work/screen.png" "$work/surface.png" -alpha off)
    [ "$differing" = "0" ] && break
    sleep 0.1
  done
  [ "$differing" = "0" ] || fail "after the resize, screen and surface differ in $differing pixels"

  xdotool key ctrl+j
  wait_line '^moved 152 116$'
  for _ in $(seq 100); do
    read -r x y w h < <(geometry "$id")
    [ "$x $y" = "152 116" ] && break
    sleep 0.02
  done
  [ "$x $y" = "152 116" ] || fail "after MoveBy(15, 25) the window is at $x,$y"
  finish
  ;;

input)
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
  for _ in $(seq 250); do grep -q owned "$work/owner" && break; sleep 0.02; done
  xdotool key End ctrl+v ctrl+t
  wait_line '^text '
  expected='<Grüße! → Zwischenablage'
  grep -qx "text $expected" "$work/log" || fail "the text control holds '$(sed -n 's/^text //p' "$work/log")', expected '$expected'"
  finish
  ;;

modal)
  # While the modal window is shown, presses and keys for the other window are
  # dropped; the modal window gets its own.
  start_probe --at=100,80 --modal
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
  xwininfo -id "$modal" | grep -q 'Map State: IsViewable' || fail "the modal window went"
  # Taken off the screen from outside (as a window manager that heeds no hints
  # minimises it): a press on the window under it brings it back.
  xdotool windowunmap --sync "$modal" || fail "xdotool could not unmap the modal window"
  press 120 110 1
  for _ in $(seq 100); do
    xwininfo -id "$modal" | grep -q 'Map State: IsViewable' && break
    sleep 0.02
  done
  xwininfo -id "$modal" | grep -q 'Map State: IsViewable' || fail "a press did not bring the modal window back"
  finish
  ;;

close)
  # The close box (WM_DELETE_WINDOW) asks the window; the program ends with status 0.
  start_probe
  id=$(window_id "e2e probe")
  "$x11helper" close "$id" || fail "e2e-x11 close failed"
  wait_exit
  [ "$status" = 0 ] || fail "exit status $status after the close request"
  grep -qx 'quit-requested' "$work/log" || fail "the window was not asked to quit"
  ;;

signals)
  # SIGTERM, SIGINT and SIGHUP end the program through the normal quit request, status 0.
  for signal in TERM INT HUP; do
    start_probe
    window_id "e2e probe" >/dev/null
    kill -"$signal" "$probe_pid"
    wait_exit
    [ "$status" = 0 ] || fail "exit status $status after SIG$signal"
    grep -qx 'quit-requested' "$work/log" || fail "SIG$signal did not pass through the quit request"
  done
  ;;

gallery)
  # The gallery in a real window shows exactly what its headless rendering shows,
  # closed and with the File menu opened by a press; File > Quit (Ctrl+Q) ends it.
  gallery=$game
  (cd "$work" && "$gallery" closed.png >/dev/null && "$gallery" open.png --open-menu >/dev/null) ||
    fail "the headless gallery failed"
  probe=$gallery
  start_probe --window
  id=$(window_id "Kit gallery")
  read -r x y w h < <(geometry "$id")
  same_as() {  # PNG: waits up to 1 s for the window to show what the file holds
    for _ in $(seq 20); do
      import -window root -crop "${w}x$h+$x+$y" +repage "$work/screen.png" || fail "import failed"
      differing=$(pixels_differing "$work/screen.png" "$1" -alpha off)
      [ "$differing" = 0 ] && return 0
      sleep 0.05
    done
    fail "the window and $(basename "$1") differ in $differing pixels"
  }
  same_as "$work/closed.png"
  press $((x + 20)) $((y + 10))
  same_as "$work/open.png"
  press $((x + 20)) $((y + 10))   # closes the menu again
  same_as "$work/closed.png"
  xdotool windowfocus "$id" key ctrl+q
  wait_exit
  [ "$status" = 0 ] || fail "exit status $status after File > Quit"
  ;;

no-display)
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
  ;;

game-play)
  # The game as a player meets it: first start at (100, 100), a press on a group
  # changes the board as the rules say, Ctrl+Z takes it back, the language
  # switches through the File menu (its bar then looks as the headless German
  # window's does), and Ctrl+Q ends with 0 and saves.
  export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
  probe=$game
  "$x11helper" startup-messages >"$work/startup" &
  owner_pid=$!
  for _ in $(seq 100); do grep -q listening "$work/startup" && break; sleep 0.02; done
  DESKTOP_STARTUP_ID=e2e-launch_TIME42 start_probe
  id=$(window_id "Ruxel-Ti-Bopp")
  for _ in $(seq 100); do grep -q '^remove' "$work/startup" && break; sleep 0.02; done
  read -r x y w h < <(geometry "$id")
  [ "$x $y $w $h" = "100 100 220 480" ] || fail "first start at $x,$y size ${w}x$h, expected 100,100 220x480"
  # Started by a launcher, the game ends the launcher's startup sequence once
  # its window shows.
  grep -qx 'remove: ID="e2e-launch_TIME42"' "$work/startup" || fail "no startup remove message: $(cat "$work/startup")"
  xprop -id "$id" _NET_STARTUP_ID | grep -q '"e2e-launch_TIME42"' || fail "the window has no _NET_STARTUP_ID"
  # The desktop picks its size of the icon: every one is offered.
  icons=$(xprop -id "$id" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' ')
  [ "$icons" = "Icon (16 x 16) Icon (32 x 32) Icon (48 x 48) Icon (64 x 64) " ] ||
    fail "the window offers the icons $icons, not 16, 32, 48 and 64"
  start=$(dealt_board) || fail "cannot read the board off the screen"
  case "$start" in *'?'*|*0*) fail "the dealt board does not show 200 blocks: $start" ;; esac
  read -r column row next < <("$board" move "$start")
  [ -n "$next" ] || fail "no move on the dealt board"
  press $((x + 22 * column + 11)) $((y + 20 + 22 * row + 11))
  wait_board "$next" "after a press on ($column, $row)"
  xdotool windowfocus --sync "$id" key ctrl+z
  wait_board "$start" "after Ctrl+Z"
  # File menu by its title, then Up twice from the bottom: Quit, Deutsch.
  press $((x + 15)) $((y + 10))
  sleep 0.2
  xdotool key Up Up Return
  (cd "$work" && "$gameshot" german.png --german >/dev/null) || fail "game-shot failed"
  convert "$work/german.png" -crop 220x20+0+0 +repage "$work/bar.png" || fail "convert failed"
  for _ in $(seq 40); do
    import -window root -crop "220x20+$x+$y" +repage "$work/screen-bar.png" || fail "import failed"
    differing=$(pixels_differing "$work/screen-bar.png" "$work/bar.png" -alpha off)
    [ "$differing" = 0 ] && break
    sleep 0.05
  done
  [ "$differing" = 0 ] || fail "the menu bar differs from the German one in $differing pixels"
  xdotool key ctrl+q
  wait_exit
  [ "$status" = 0 ] || fail "exit status $status after Ctrl+Q"
  saved=$("$board" settings "$work/config/Ruxel-Ti-Bopp_prefs") || fail "no settings file"
  [ "$saved" = "100 100 0" ] || fail "saved '$saved', expected '100 100 0'"
  ;;

game-keys)
  # Keyboard play: the first arrow shows the focus cell at the bottom-left,
  # arrows bring it to a group and Space takes the group as a press would.
  export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
  probe=$game
  start_probe
  id=$(window_id "Ruxel-Ti-Bopp")
  read -r x y w h < <(geometry "$id")
  start=$(dealt_board) || fail "cannot read the board off the screen"
  case "$start" in *'?'*|*0*) fail "the dealt board does not show 200 blocks: $start" ;; esac
  read -r column row next < <("$board" move "$start")
  [ -n "$next" ] || fail "no move on the dealt board"
  keys=(Up)
  for _ in $(seq "$column"); do keys+=(Right); done
  for _ in $(seq $((19 - row))); do keys+=(Up); done
  xdotool windowfocus --sync "$id" key "${keys[@]}" space || fail "xdotool could not type"
  for _ in $(seq 40); do
    now=$(board_now)
    [ "$now" = "$next" ] && break
    sleep 0.05
  done
  [ "$now" = "$next" ] || fail "after arrows to ($column, $row) and Space: the screen shows $now, expected $next"
  xdotool key ctrl+q
  wait_exit
  [ "$status" = 0 ] || fail "exit status $status after Ctrl+Q"
  ;;

game-held)
  # A held key auto-repeats, as a player's does: Space held on a group makes
  # one move, not one per repeat. The game is played by presses up to its last
  # move, which Enter held makes; its repeats then reach the hall of fame that
  # the move opens, and must not confirm it with an empty name.
  export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
  xset r on r rate 300 40 || fail "xset could not set the auto-repeat"
  probe=$game
  start_probe
  id=$(window_id "Ruxel-Ti-Bopp") || exit 1
  read -r x y w h < <(geometry "$id")
  arrows_to() {  # COLUMN ROW from the bottom-left cell, where the first arrow shows the frame
    keys=(Up Home)
    for _ in $(seq 19); do keys+=(Down); done
    for _ in $(seq "$1"); do keys+=(Right); done
    for _ in $(seq $((19 - $2))); do keys+=(Up); done
    xdotool key "${keys[@]}" || fail "xdotool could not type"
  }
  hold() {  # KEY: held for 0.7 s, some ten repeats
    xdotool keydown "$1" && sleep 0.7 && xdotool keyup "$1" || fail "xdotool could not hold $1"
  }
  now=$(dealt_board) || fail "cannot read the board off the screen"
  read -r column row next < <("$board" move "$now")
  arrows_to "$column" "$row"
  hold space
  sleep 0.3
  wait_board "$next" "after Space held on ($column, $row)"
  # The moves up to the last one, worked out ahead and pressed in one go.
  now=$next
  presses=()
  for _ in $(seq 150); do
    read -r column row next < <("$board" move "$now")
    read -r _ _ after < <("$board" move "$next")
    [ -n "$after" ] || break
    presses+=(mousemove $((x + 22 * column + 11)) $((y + 20 + 22 * row + 11)) click --delay 0 1)
    now=$next
  done
  [ ${#presses[@]} = 0 ] || xdotool "${presses[@]}" || fail "xdotool could not press"
  wait_board "$now" "after $((${#presses[@]} / 5)) presses"
  arrows_to "$column" "$row"
  hold Return
  other=$(window_id "Ruxel-Fame") || exit 1
  sleep 0.3
  xwininfo -id "$other" 2>/dev/null | grep -q 'Map State: IsViewable' ||
    fail "the held Enter that ended the game confirmed the hall of fame"
  xdotool key Return
  for _ in $(seq 500); do
    xwininfo -id "$other" >/dev/null 2>&1 || break
    sleep 0.02
  done
  xdotool key ctrl+q
  wait_exit
  [ "$status" = 0 ] || fail "exit status $status after Ctrl+Q"
  ;;

game-focus)
  # No window manager: the keys come back to the game after each modal window
  # closes. Keys go to wherever the X focus is, as a player's would, never to
  # a window named; a lost key is a failure. Then, with the focus on no one,
  # a press on the board gives the game its keys back.
  export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
  probe=$game
  start_probe
  id=$(window_id "Ruxel-Ti-Bopp") || exit 1
  read -r x y w h < <(geometry "$id")
  closed() {  # WINDOW TITLE: waits up to 10 s for the window to go
    for _ in $(seq 500); do
      xwininfo -id "$1" >/dev/null 2>&1 || return 0
      sleep 0.02
    done
    fail "$2 did not close"
  }
  start=$(dealt_board) || fail "cannot read the board off the screen"
  read -r column row next < <("$board" move "$start")
  [ -n "$next" ] || fail "no move on the dealt board"
  press $((x + 22 * column + 11)) $((y + 20 + 22 * row + 11))
  wait_board "$next" "after a press on ($column, $row)"
  xdotool key ctrl+r
  other=$(window_id "Info") || exit 1
  xdotool key Return
  closed "$other" "the rules alert"
  xdotool key ctrl+z
  wait_board "$start" "Ctrl+Z after the rules alert"
  xdotool key ctrl+l
  other=$(window_id "Ruxel-Fame") || exit 1
  xdotool key Return
  closed "$other" "the hall of fame"
  xdotool key ctrl+b
  other=$(window_id "About") || exit 1
  xdotool key Return
  closed "$other" "the about window"
  "$x11helper" unfocus || fail "e2e-x11 unfocus failed"
  press $((x + 22 * column + 11)) $((y + 20 + 22 * row + 11))
  wait_board "$next" "after a press on ($column, $row) with the focus on no one"
  xdotool key ctrl+z
  wait_board "$start" "Ctrl+Z after a press with the focus on no one"
  xdotool key ctrl+q
  wait_exit
  [ "$status" = 0 ] || fail "exit status $status after Ctrl+Q"
  ;;

game-drop)
  # The game takes no drops: its window says so to drag sources (no
  # XdndAware), and files dropped on it all the same are let go, so the game
  # runs on and ends cleanly (under LeakSanitizer: with nothing leaked).
  export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
  probe=$game
  start_probe
  id=$(window_id "Ruxel-Ti-Bopp") || exit 1
  xprop -id "$id" XdndAware | grep -q 'not found' || fail "the window takes drops: $(xprop -id "$id" XdndAware)"
  "$x11helper" drop "$id" 20 1000 >/dev/null || fail "e2e-x11 drop failed"
  xdotool key ctrl+q
  wait_exit
  [ "$status" = 0 ] || fail "exit status $status after Ctrl+Q"
  ;;

game-quit)
  # A window moved on the screen, then SIGTERM: status 0, and the next start
  # comes back where the window was; the close box ends it the same way.
  export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
  probe=$game
  start_probe
  id=$(window_id "Ruxel-Ti-Bopp")
  xdotool windowmove --sync "$id" 240 130 || fail "xdotool could not move the window"
  sleep 0.3
  finish
  saved=$("$board" settings "$work/config/Ruxel-Ti-Bopp_prefs") || fail "no settings file"
  [ "$saved" = "240 130 1" ] || fail "saved '$saved' after a move to 240,130 and SIGTERM"
  start_probe
  id=$(window_id "Ruxel-Ti-Bopp")
  read -r x y w h < <(geometry "$id")
  [ "$x $y" = "240 130" ] || fail "the next start is at $x,$y, expected 240,130"
  "$x11helper" close "$id" || fail "e2e-x11 close failed"
  wait_exit
  [ "$status" = 0 ] || fail "exit status $status after the close box"
  ;;

two-monitors)
  # Two monitors side by side (with-xorg-dummy: 1280 x 1024 each, the right one
  # from x = 1280). A place on the right-hand monitor is saved through the close
  # box and comes back at the next start; the hall of fame opens beside the game
  # on that monitor, and near its right edge the hall of fame and the about
  # window are moved onto it; the rules alert is centred on it. Each of them
  # is on the screen as its own pixels say.
  export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
  probe=$game
  # The window's own pixels against the screen where it is.
  on_screen() {  # on_screen ID X Y W H
    local differing=
    for _ in 1 2 3 4 5; do
      import -window "$1" "$work/own.png" && import -window root -crop "${4}x${5}+${2}+${3}" +repage "$work/screen.png" ||
        fail "import failed"
      differing=$(pixels_differing "$work/screen.png" "$work/own.png" -alpha off)
      [ "$differing" = 0 ] && return 0
      sleep 0.1
    done
    fail "the screen at $2,$3 differs from the window's pixels in $differing pixels"
  }
  expect_at() {  # expect_at TITLE X Y W H: prints the window's id
    local id x y w h
    id=$(window_id "$1") || exit 1
    read -r x y w h < <(geometry "$id")
    [ "$x $y $w $h" = "$2 $3 $4 $5" ] || fail "'$1' at $x,$y size ${w}x$h, expected $2,$3 ${4}x$5"
    on_screen "$id" "$2" "$3" "$4" "$5"
    echo "$id"
  }
  start_probe
  id=$(window_id "Ruxel-Ti-Bopp") || exit 1
  xdotool windowmove --sync "$id" 1501 220 || fail "xdotool could not move the window"
  sleep 0.3
  "$x11helper" close "$id" || fail "e2e-x11 close failed"
  wait_exit
  [ "$status" = 0 ] || fail "exit status $status after the close box"
  saved=$("$board" settings "$work/config/Ruxel-Ti-Bopp_prefs") || fail "no settings file"
  [ "$saved" = "1501 220 1" ] || fail "saved '$saved' after a move to 1501,220"

  start_probe
  id=$(expect_at "Ruxel-Ti-Bopp" 1501 220 220 480) || exit 1
  xdotool windowfocus --sync "$id" key ctrl+l
  fame=$(expect_at "Ruxel-Fame" 1451 250 371 211) || exit 1
  xdotool windowfocus --sync "$fame" key Return

  # 9 pixels from the right edge: the hall of fame and the about window would
  # reach 91 and 31 pixels beyond it.
  xdotool windowmove --sync "$id" 2330 220 || fail "xdotool could not move the window"
  sleep 0.3
  on_screen "$id" 2330 220 220 480
  xdotool windowfocus --sync "$id" key ctrl+l
  fame=$(expect_at "Ruxel-Fame" 2189 250 371 211) || exit 1
  xdotool windowfocus --sync "$fame" key Return
  for _ in $(seq 100); do
    xwininfo -name "Ruxel-Fame" >/dev/null 2>&1 || break
    sleep 0.02
  done
  xdotool windowfocus --sync "$id" key ctrl+b
  about=$(expect_at "About" 2249 250 311 201) || exit 1
  xdotool windowfocus --sync "$about" key Return
  for _ in $(seq 100); do
    xwininfo -name "About" >/dev/null 2>&1 || break
    sleep 0.02
  done
  # The rules alert, 310 units wide, centred on the right-hand monitor.
  xdotool windowfocus --sync "$id" key ctrl+r
  info=$(window_id "Info") || exit 1
  read -r x y w h < <(geometry "$info")
  [ "$x $y $w" = "1765 $(((1024 - h) / 2)) 310" ] ||
    fail "the rules alert at $x,$y size ${w}x$h, expected centred on the right monitor"
  on_screen "$info" "$x" "$y" "$w" "$h"
  xdotool windowfocus --sync "$info" key Return
  "$x11helper" close "$id" || fail "e2e-x11 close failed"
  wait_exit
  [ "$status" = 0 ] || fail "exit status $status after the close box"
  saved=$("$board" settings "$work/config/Ruxel-Ti-Bopp_prefs") || fail "no settings file"
  [ "$saved" = "2330 220 1" ] || fail "saved '$saved' after a move to 2330,220"
  ;;

game-hidpi)
  # A desktop that asks for 192 dpi through the X resource database: the game
  # draws at scale 2. Its window is 440 x 960 pixels at twice its place; the
  # board is made of doubled pixels, the status text is not; a press on a
  # tile's last pixel reaches that tile; the window moved on the screen is
  # saved in the game's units.
  printf 'Xft.dpi:\t192\n' | xrdb -nocpp -merge || fail "xrdb could not set Xft.dpi"
  export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
  probe=$game
  start_probe
  id=$(window_id "Ruxel-Ti-Bopp")
  read -r x y w h < <(geometry "$id")
  [ "$x $y $w $h" = "200 200 440 960" ] || fail "at $x,$y size ${w}x$h, expected 200,200 440x960"
  shot() { import -window root -depth 8 ppm:"$work/shot.ppm" || fail "import failed"; }
  board_now() { shot; "$board" read "$work/shot.ppm" "$x" "$y" 2; }
  start=$(dealt_board) || fail "cannot read the board off the screen"
  case "$start" in *'?'*|*0*) fail "the dealt board does not show 200 blocks: $start" ;; esac
  mixed=$("$board" blocks "$work/shot.ppm" "$x" $((y + 40)) 440 880 2)
  [ "$mixed" = 0 ] || fail "$mixed squares of 2 x 2 on the board are not one doubled pixel"
  mixed=$("$board" blocks "$work/shot.ppm" "$x" $((y + 924)) 440 36 2)
  [ "$mixed" -gt 20 ] || fail "the status text looks like doubled pixels ($mixed mixed squares)"
  read -r column row next < <("$board" move "$start")
  [ -n "$next" ] || fail "no move on the dealt board"
  # The tile's last pixel, one short of where the next tile (drawn above it) begins.
  press $((x + 2 * (22 * column + 21) + 1)) $((y + 2 * (20 + 22 * row + 21) + 1))
  for _ in $(seq 40); do
    now=$(board_now)
    [ "$now" = "$next" ] && break
    sleep 0.05
  done
  [ "$now" = "$next" ] || fail "after a press on ($column, $row) the screen shows $now, expected $next"
  xdotool windowmove --sync "$id" 480 260 || fail "xdotool could not move the window"
  sleep 0.3
  finish
  saved=$("$board" settings "$work/config/Ruxel-Ti-Bopp_prefs") || fail "no settings file"
  [ "$saved" = "240 130 1" ] || fail "saved '$saved' after a move to 480,260 pixels, expected '240 130 1'"
  start_probe
  id=$(window_id "Ruxel-Ti-Bopp")
  read -r x y w h < <(geometry "$id")
  [ "$x $y $w $h" = "480 260 440 960" ] || fail "the next start is at $x,$y size ${w}x$h, expected 480,260 440x960"
  # An odd pixel is half a unit: the next start comes back to that pixel.
  xdotool windowmove --sync "$id" 481 261 || fail "xdotool could not move the window"
  sleep 0.3
  finish
  start_probe
  id=$(window_id "Ruxel-Ti-Bopp")
  read -r x y w h < <(geometry "$id")
  [ "$x $y" = "481 261" ] || fail "after a move to 481,261 pixels the next start is at $x,$y"
  finish
  ;;

game-fits)
  # A screen on which the usual place would cut the window (XVFB_SCREEN, and
  # FIT_DPI for the desktop's density): on a first start the window moves onto
  # the screen by the least distance, its client area at FIT_AT, and with a
  # panel of 24 pixels on top (_NET_WORKAREA, as a desktop sets it) at
  # FIT_PANEL_AT: below the panel, even where the window is taller than the rest.
  [ -n "${FIT_DPI:-}" ] && { printf 'Xft.dpi:\t%s\n' "$FIT_DPI" | xrdb -nocpp -merge || fail "xrdb could not set Xft.dpi"; }
  export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
  probe=$game
  read -r sw sh < <(xdpyinfo | awk '/dimensions:/ {split($2, d, "x"); print d[1], d[2]}')
  for at in "$FIT_AT" "$FIT_PANEL_AT"; do
    rm -rf "$work/config"
    start_probe
    id=$(window_id "Ruxel-Ti-Bopp") || exit 1
    read -r x y w h < <(geometry "$id")
    [ "$x $y" = "$at" ] || fail "on ${sw}x$sh the first start put the window at $x,$y size ${w}x$h, expected $at"
    [ "$at" = "$FIT_PANEL_AT" ] || [ $((y + h)) -le "$sh" ] ||
      fail "the window at $x,$y size ${w}x$h reaches below the screen"
    finish
    xprop -root -format _NET_WORKAREA 32c -set _NET_WORKAREA "0, 24, $sw, $((sh - 24))" ||
      fail "xprop could not set _NET_WORKAREA"
  done
  ;;

game-absurd-dpi)
  # A desktop that asks for an absurd density (Xft.dpi 1e9) on a monitor of
  # 1024 x 768: the scale stays one at which the monitor holds 640 x 480
  # units, here 1, not the 4 the density would give.
  printf 'Xft.dpi:\t1e9\n' | xrdb -nocpp -merge || fail "xrdb could not set Xft.dpi"
  export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
  probe=$game
  start_probe
  id=$(window_id "Ruxel-Ti-Bopp")
  read -r x y w h < <(geometry "$id")
  [ "$w $h" = "220 480" ] || fail "at Xft.dpi 1e9 on 1024 x 768 the window is ${w}x$h, expected 220x480"
  finish
  ;;

wayland)
  # The game under a Wayland compositor: weston draws its output into a window of
  # the case's Xvfb and forwards the presses it gets there. The game finds it
  # through WAYLAND_DISPLAY, shows its first frame at once (with libdecor's
  # cairo plugin too, which decorates it), at the output's scale (WESTON_SCALE,
  # crisp: the board of doubled pixels), takes a press, and on SIGTERM ends with
  # 0 and saves the place it asked for, as a Wayland client learns none.
  # WESTON_DECOR=none hides libdecor's plugins, so no title bar is drawn.
  command -v weston >/dev/null || fail "weston is not installed (scripts/install-deps installs it)"
  scale=${WESTON_SCALE:-1}
  runtime="$work/runtime"
  mkdir -m 700 "$runtime"
  if [ "${WESTON_DECOR:-plugin}" = none ]; then
    mkdir "$work/no-plugins"
    export LIBDECOR_PLUGIN_DIR="$work/no-plugins"
  fi
  # No panel: weston may place a window under it. No on-screen keyboard: weston
  # shows its own over the windows once a client takes text input, as the game
  # does, and it takes the presses meant for the board.
  printf '[shell]\npanel-position=none\n[input-method]\npath=\n' >"$work/weston.ini"
  # weston's x11 backend learns where the pointer is when it enters the output's
  # window (see with-compositor): the pointer waits outside the window, in the
  # screen's last corner, so that the first move into it places it.
  read -r root_width root_height < <(xwininfo -root | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')
  [ "${root_width:-0}" -gt $((640 * scale)) ] && [ "${root_height:-0}" -gt $((640 * scale)) ] ||
    fail "the X screen (${root_width}x$root_height) leaves no pixel outside weston's window; set XVFB_SCREEN"
  xdotool mousemove $((root_width - 1)) $((root_height - 1)) || fail "xdotool could not move the pointer"
  XDG_RUNTIME_DIR="$runtime" weston --backend=x11-backend.so --socket=wayland-e2e --width=640 \
    --height=640 --scale="$scale" --config="$work/weston.ini" --idle-time=0 >"$work/weston.log" 2>&1 &
  weston_pid=$!
  for _ in $(seq 500); do
    [ -S "$runtime/wayland-e2e" ] && break
    kill -0 "$weston_pid" 2>/dev/null || break
    sleep 0.02
  done
  [ -S "$runtime/wayland-e2e" ] || { cat "$work/weston.log" >&2; fail "weston did not start"; }
  # weston's window on the X screen: its output, at the root's origin. weston
  # draws its pointer into the output; in its last corner the pointer hides
  # no more than a pixel of what is there.
  window_id "Weston Compositor - screen0" >/dev/null
  edge=$((640 * scale - 1))
  rest_pointer() { xdotool mousemove "$edge" "$edge" || fail "xdotool could not move the pointer"; }
  rest_pointer
  (cd "$work" && "$gameshot" english.png --scale "$scale" >/dev/null) || fail "game-shot failed"
  convert "$work/english.png" -crop $((220 * scale))x$((20 * scale))+0+0 +repage -depth 8 ppm:"$work/bar.ppm" \
    || fail "convert failed"
  export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
  # DISPLAY stays set, as in a Wayland session with Xwayland: the game prefers
  # the compositor.
  env -u SDL_VIDEODRIVER WAYLAND_DISPLAY=wayland-e2e XDG_RUNTIME_DIR="$runtime" \
    "$game" >"$work/log" 2>"$work/err" &
  probe_pid=$!
  # The compositor places the window: find it by its menu bar. It shows within
  # a second or two, not once the pointer passes over its title bar.
  place=
  deadline=$((SECONDS + 5))
  while [ "$SECONDS" -lt "$deadline" ]; do
    import -window root -depth 8 ppm:"$work/shot.ppm" || fail "import failed"
    place=$("$board" find "$work/shot.ppm" "$work/bar.ppm" 2>/dev/null) && break
    kill -0 "$probe_pid" 2>/dev/null || fail "the game ended before its window showed"
    sleep 0.04
  done
  [ -n "$place" ] || fail "the game's window did not show on weston"
  ! xwininfo -name "Ruxel-Ti-Bopp" >/dev/null 2>&1 || fail "the game opened on X11, not on weston"
  read -r x y <<<"$place"
  board_now() {
    import -window root -depth 8 ppm:"$work/shot.ppm" || fail "import failed"
    "$board" read "$work/shot.ppm" "$x" "$y" "$scale"
  }
  start=$(board_now)
  case "$start" in *'?'*|*0*) fail "the window at $x,$y does not show 200 blocks: $start" ;; esac
  if [ "$scale" -gt 1 ]; then
    mixed=$("$board" blocks "$work/shot.ppm" "$x" $((y + 20 * scale)) $((220 * scale)) $((440 * scale)) "$scale")
    [ "$mixed" = 0 ] || fail "$mixed squares on the board are not one pixel drawn $scale times as large"
  fi
  read -r column row next < <("$board" move "$start")
  [ -n "$next" ] || fail "no move on the dealt board"
  press $((x + scale * (22 * column + 11))) $((y + scale * (20 + 22 * row + 11)))
  rest_pointer
  for _ in $(seq 50); do
    now=$(board_now)
    [ "$now" = "$next" ] && break
    sleep 0.04
  done
  [ "$now" = "$next" ] || fail "after a press on ($column, $row) the screen shows $now, expected $next"
  if [ "${WESTON_DECOR:-plugin}" != none ]; then
    # The hall of fame opens and closes again and again: libdecor kept the
    # frame of a closed window and the game crashed on its next configure.
    # The window's content only: its title bar may show it inactive afterwards.
    shot_sum() { import -window root -crop $((220 * scale))x$((480 * scale))+$x+$y -depth 8 ppm:- | md5sum; }
    for cycle in $(seq 8); do
      # A press on the status line gives the game the keyboard.
      press $((x + 100 * scale)) $((y + 470 * scale))
      sleep 0.1
      base=$(shot_sum)
      xdotool key ctrl+l || fail "xdotool could not type"
      for _ in $(seq 60); do [ "$(shot_sum)" != "$base" ] && break; sleep 0.05; done
      [ "$(shot_sum)" != "$base" ] || fail "the hall of fame did not open (time $cycle)"
      xdotool key Return || fail "xdotool could not type"
      for _ in $(seq 60); do [ "$(shot_sum)" = "$base" ] && break; sleep 0.05; done
      [ "$(shot_sum)" = "$base" ] || fail "the hall of fame did not close (time $cycle)"
      kill -0 "$probe_pid" 2>/dev/null || fail "the game ended after the hall of fame closed (time $cycle)"
    done
  fi
  finish
  saved=$("$board" settings "$work/config/Ruxel-Ti-Bopp_prefs") || fail "no settings file"
  [ "$saved" = "100 100 1" ] || fail "saved '$saved', expected the asked place: '100 100 1'"
  ;;

wl-game)
  # The game on a Wayland compositor nested in the case's X server, as a player
  # meets it there (run through with-compositor, which names the compositor,
  # its scale and its socket). The game gets WAYLAND_DISPLAY and no DISPLAY; the
  # compositor places its windows itself, so each is found on the screen by
  # what it shows, drawn at the output's scale. In one session: the first frame
  # shows soon after the start; a press changes the board as the rules say;
  # the rules, the hall of fame and the about window each show in full above
  # the game, and while one is open a press on the game changes nothing; after
  # each closes, the next shortcut reaches the game; the language switches
  # through the File menu; the compositor's close request ends the game with 0,
  # which saves the language, keeps the hall of fame and leaves the place in
  # the settings alone (the compositor owns it).
  [ -n "${COMPOSITOR:-}" ] || fail "run it through with-compositor"
  s=$COMPOSITOR_SCALE
  size=$((640 * s))
  shot() { import -window root -crop "${size}x$size+0+0" -depth 8 ppm:"$work/shot.ppm" || fail "import failed"; }
  # Where no window goes: no compositor places one in its output's last pixels.
  rest_pointer() { xdotool mousemove $((size - 2)) $((size - 2)) || fail "xdotool could not move the pointer"; }
  rest_pointer
  # What the windows look like at this scale, drawn headless.
  (cd "$work" && "$gameshot" english.png --scale "$s" >/dev/null && "$gameshot" german.png --german --scale "$s" >/dev/null &&
    "$gameshot" rules.png --open rules --scale "$s" >/dev/null && "$gameshot" about.png --open about --scale "$s" >/dev/null &&
    "$gameshot" fame.png --open fame --scale "$s" >/dev/null) || fail "game-shot failed"
  for name in english german; do
    convert "$work/$name.png" -crop "$((220 * s))x$((20 * s))+0+0" +repage -depth 8 ppm:"$work/$name-bar.ppm" || fail "convert failed"
  done
  convert "$work/rules.png" -depth 8 ppm:"$work/rules.ppm" || fail "convert failed"
  convert "$work/about.png" -depth 8 ppm:"$work/about.ppm" || fail "convert failed"
  # The hall of fame's table holds the seeded result: its head row finds it.
  convert "$work/fame.png" -crop "x$((24 * s))+0+0" +repage -depth 8 ppm:"$work/fame.ppm" || fail "convert failed"

  export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
  mkdir -p "$work/config"
  settings="$work/config/Ruxel-Ti-Bopp_prefs"
  "$board" seed "$settings" 60 40 1 || fail "cannot write the settings"
  fame_before=$("$board" fame "$settings")
  started=$(date +%s%N)
  env -u DISPLAY -u SDL_VIDEODRIVER ${E2E_SHOTS:+WAYLAND_DEBUG=1} "$game" >"$work/log" 2>"$work/err" &
  probe_pid=$!
  place=
  while [ $(($(date +%s%N) - started)) -lt 5000000000 ]; do
    shot
    place=$("$board" find "$work/shot.ppm" "$work/english-bar.ppm" 2>/dev/null) && break
    kill -0 "$probe_pid" 2>/dev/null || fail "the game ended before its window showed"
    sleep 0.02
  done
  [ -n "$place" ] || fail "no frame of the game's window within 5 s on $COMPOSITOR at scale $s"
  echo "$COMPOSITOR at scale $s: the first frame showed $((($(date +%s%N) - started) / 1000000)) ms after the start"
  read -r x y <<<"$place"
  board_now() { shot; "$board" read "$work/shot.ppm" "$x" "$y" "$s"; }
  start=$(board_now)
  case "$start" in *'?'*|*0*) fail "the window at $x,$y does not show 200 blocks: $start" ;; esac
  if [ "$s" -gt 1 ]; then
    mixed=$("$board" blocks "$work/shot.ppm" "$x" $((y + 20 * s)) $((220 * s)) $((440 * s)) "$s")
    [ "$mixed" = 0 ] || fail "the board is not drawn at scale $s: $mixed squares of $s x $s pixels hold more than one colour"
  fi
  wait_screen() {  # WHAT COMMAND...: up to 3 s for COMMAND to succeed on a new screenshot
    local what=$1
    shift
    for _ in $(seq 60); do
      shot
      "$@" && return 0
      sleep 0.05
    done
    fail "$what (the board there reads $("$board" read "$work/shot.ppm" "$x" "$y" "$s"))"
  }
  # A compositor hands the keyboard back to the game once it has taken the
  # game's request for it, on a loaded machine maybe after the window before is
  # gone: a key typed until then reaches no window, so it is typed again. A
  # second one changes nothing here: the game takes no key while a modal
  # window is open, and an Undo with nothing left to undo does nothing.
  key_until() {  # KEY WHAT COMMAND...: KEY, typed up to 3 times, until COMMAND succeeds on a new screenshot
    local key=$1 what=$2
    shift 2
    for _ in 1 2 3; do
      xdotool key "$key" || fail "xdotool could not type"
      for _ in $(seq 20); do
        shot
        "$@" && return 0
        sleep 0.05
      done
    done
    fail "$what (the board there reads $("$board" read "$work/shot.ppm" "$x" "$y" "$s"))"
  }
  shows() { "$board" find "$work/shot.ppm" "$1" >/dev/null 2>&1; }
  hidden() { ! shows "$1"; }
  at_place() { [ "$("$board" find "$work/shot.ppm" "$1" 2>/dev/null)" = "$x $y" ]; }
  board_is() { [ "$("$board" read "$work/shot.ppm" "$x" "$y" "$s")" = "$1" ]; }
  # A B: the boards agree in every cell both show. The compositor may move a
  # dialog over its parent, or draw a larger shadow round the active one.
  visible_same() {
    local a=$1 b=$2 i
    [ ${#a} = ${#b} ] || return 1
    for ((i = 0; i < ${#a}; i++)); do
      [ "${a:i:1}" = '?' ] || [ "${b:i:1}" = '?' ] || [ "${a:i:1}" = "${b:i:1}" ] || return 1
    done
  }
  cell() { echo $((x + s * (22 * $1 + 11))) $((y + s * (20 + 22 * $2 + 11))); }
  # KWin 6 calls its windows windows: workspace.windowList() and activeWindow
  # where KWin 5 has clientList() and activeClient. The scripts take either.
  kwin_script() {  # prints what a KWin script (on standard input) prints after "@NAME@: "
    # A name of its own each time: a loaded script keeps its name.
    local name="e2e-$(date +%s%N)"
    { sed "s/@NAME@/$name/g"; printf 'print("%s end");\n' "$name"; } >"$work/$name.js"
    dbus-send --session --print-reply --dest=org.kde.KWin /Scripting org.kde.kwin.Scripting.loadScript \
      string:"$work/$name.js" string:"$name" >/dev/null &&
      dbus-send --session --print-reply --dest=org.kde.KWin /Scripting org.kde.kwin.Scripting.start >/dev/null ||
      fail "kwin did not take a script"
    for _ in $(seq 100); do
      grep -q "^js: $name end\$" "$COMPOSITOR_LOG" && break
      sleep 0.02
    done
    grep -q "^js: $name end\$" "$COMPOSITOR_LOG" || fail "kwin did not run a script"
    sed -n "s/^js: $name: //p" "$COMPOSITOR_LOG"
  }
  # A window of fixed size says so: kwin offers no maximise and no resizing, and
  # sway floats it instead of tiling it. A modal window is its owner's child.
  fixed_size() {  # TITLE CHILD(yes|no)
    local seen
    case "$COMPOSITOR" in
      kwin)
        seen=$(kwin_script <<EOF
var list = workspace.windowList ? workspace.windowList() : workspace.clientList();
for (var i = 0; i < list.length; i++)
  if (list[i].caption == "$1")
    print("@NAME@: maximizable=" + list[i].maximizable + " resizeable=" + list[i].resizeable + " transient=" + list[i].transient);
EOF
)
        [ "$seen" = "maximizable=false resizeable=false transient=$([ "$2" = yes ] && echo true || echo false)" ] ||
          fail "kwin says of '$1': ${seen:-no such window}"
        ;;
      sway)
        swaymsg "[title=\"^$1\$\" floating] nop" >/dev/null || fail "sway tiles '$1' instead of floating it"
        ;;
    esac
  }
  fixed_size Ruxel-Ti-Bopp no

  read -r column row next < <("$board" move "$start")
  [ -n "$next" ] || fail "no move on the dealt board"
  press $(cell "$column" "$row")
  rest_pointer
  wait_screen "after a press on ($column, $row) the board is not $next" board_is "$next"

  modal() {  # SHORTCUT IMAGE WHAT TITLE WINDOW: the window (WINDOW the whole of it,
    # IMAGE its top-left part) opens, shows in full, is modal, closes on Return
    local modal_x modal_y modal_w modal_h seen point px py column row image=$2 what=$3 title=$4
    key_until "$1" "$3 did not show in full after $1" shows "$2"
    fixed_size "$4" yes
    read -r modal_x modal_y < <("$board" find "$work/shot.ppm" "$2")
    read -r modal_w modal_h < <(identify -format '%w %h\n' "$5")
    uncovered() { [ "$1" -lt "$modal_x" ] || [ "$1" -ge $((modal_x + modal_w)) ] ||
                  [ "$2" -lt "$modal_y" ] || [ "$2" -ge $((modal_y + modal_h)) ]; }
    # A press on the game where the window leaves it uncovered: the window
    # stays above the game (a compositor raises the window it is pressed on,
    # unless it is the parent of the one in front), and what shows of the
    # board stays as it is.
    seen=$("$board" read "$work/shot.ppm" "$x" "$y" "$s")
    for point in "2 470" "218 470" "200 10" "2 30" "218 30"; do
      read -r px py <<<"$point"
      px=$((x + s * px)) py=$((y + s * py))
      uncovered "$px" "$py" && break
    done
    # sway raises any floating window that takes the focus, a dialog's parent
    # too, and turns a client's request to activate a window into urgency (its
    # default focus_on_window_activation): there the window must have asked for
    # the keys back, and a press on its margin, which the game leaves
    # uncovered, brings it to the front.
    still_above() {  # WHAT: after a press on the game
      rest_pointer
      sleep 0.3
      if [ "$COMPOSITOR" = sway ]; then
        # Once only: sway may still count the window as urgent from the last
        # time, and then takes no new request.
        [ "$1" != "the game" ] || swaymsg "[title=\"^$title\$\" urgent=latest] nop" >/dev/null ||
          fail "$what did not ask for the focus back after a press on $1"
        press $((modal_x + 3 * s)) $((modal_y + modal_h / 2))
        rest_pointer
        sleep 0.3
      fi
      shot
      shows "$image" || fail "$what is no longer shown in full after a press on $1"
    }
    press "$px" "$py"
    still_above "the game"
    # A press on a group the window leaves uncovered takes nothing.
    while read -r column row; do
      read -r px py < <(cell "$column" "$row")
      uncovered "$px" "$py" || continue
      press "$px" "$py"
      still_above "a group of the game"
      now=$("$board" read "$work/shot.ppm" "$x" "$y" "$s")
      visible_same "$seen" "$now" || fail "a press on the game changed its board while $3 was open: $seen -> $now"
      break
    done < <("$board" groups "$next")
    # Which window has the keyboard now is the compositor's choice: a press on
    # the window's margin gives it back for the Return below.
    press $((modal_x + 3 * s)) $((modal_y + modal_h / 2))
    rest_pointer
    xdotool key Return || fail "xdotool could not type"
    wait_screen "$3 did not close on Return" hidden "$2"
  }
  modal ctrl+r "$work/rules.ppm" "the rules alert" Info "$work/rules.png"
  modal ctrl+l "$work/fame.ppm" "the hall of fame" Ruxel-Fame "$work/fame.png"
  modal ctrl+b "$work/about.ppm" "the about window" About "$work/about.png"
  # The hide trap: the compositor hides the open about window (mutter's
  # Super+H, KWin's minimise), and the game, which takes no input meanwhile,
  # would stay locked with nothing to unlock it. A press on the game brings
  # the window back (the game asks the compositor to activate it), and a key
  # then closes it.
  if [ "$COMPOSITOR" = mutter ] || [ "$COMPOSITOR" = kwin ]; then
    key_until ctrl+b "the about window did not show again" shows "$work/about.ppm"
    read -r modal_x modal_y < <("$board" find "$work/shot.ppm" "$work/about.ppm")
    read -r modal_h < <(identify -format '%h\n' "$work/about.png")
    press $((modal_x + 3 * s)) $((modal_y + modal_h / 2))
    rest_pointer
    sleep 0.3
    case "$COMPOSITOR" in
      mutter) xdotool key super+h || fail "xdotool could not type" ;;
      kwin) echo '(workspace.activeWindow || workspace.activeClient).minimized = true;' | kwin_script >/dev/null ;;
    esac
    # Some keep a modal dialog with its parent (mutter 48 with xdg-dialog):
    # then there is no trap to get out of.
    hid=
    for _ in $(seq 40); do
      shot
      hidden "$work/about.ppm" && { hid=1; break; }
      sleep 0.05
    done
    game_gone=
    if [ -n "$hid" ] && [ "$COMPOSITOR" = kwin ]; then
      case $("$board" read "$work/shot.ppm" "$x" "$y" "$s") in *'?'*) game_gone=1 ;; esac
    fi
    if [ -n "$game_gone" ]; then
      # KWin 6 minimises the main window with its modal one: both leave
      # together and come back together from the task bar, so there is no
      # trap. The script brings them back as the task bar would.
      echo "$COMPOSITOR hides the game with its modal window; no hide trap to check"
      kwin_script >/dev/null <<'EOF2'
var list = workspace.windowList ? workspace.windowList() : workspace.clientList();
for (var i = 0; i < list.length; i++)
  list[i].minimized = false;
EOF2
      wait_screen "the about window did not come back with the game" shows "$work/about.ppm"
      # The keyboard stays where KWin left it: a press on the window's margin
      # gives it to the about window for the Return below.
      press $((modal_x + 3 * s)) $((modal_y + modal_h / 2))
      rest_pointer
    elif [ -n "$hid" ]; then
      # On a loaded machine the press may come before the compositor has
      # given the game the focus that the hide left it, and then it turns
      # the press's activation down: the press is made again, up to 3 times.
      back=
      for _ in 1 2 3; do
        press $((x + 100 * s)) $((y + 470 * s))
        rest_pointer
        for _ in $(seq 30); do
          shot
          shows "$work/about.ppm" && { back=1; break; }
          sleep 0.05
        done
        [ -n "$back" ] && break
      done
      [ -n "$back" ] || wait_screen "the hidden about window did not come back after a press on the game" shows "$work/about.ppm"
    else
      echo "$COMPOSITOR keeps the about window shown; no hide trap to check"
    fi
    key_until Return "the about window did not close on Return" hidden "$work/about.ppm"
  fi
  key_until ctrl+z "Ctrl+Z after the about window closed did not bring back $start" board_is "$start"

  # File menu by its title, then Up twice from the bottom: Quit, Deutsch.
  press $((x + 15 * s)) $((y + 10 * s))
  sleep 0.3
  xdotool key Up Up Return || fail "xdotool could not type"
  rest_pointer
  wait_screen "the menu bar did not turn German" at_place "$work/german-bar.ppm"

  # The compositor's own close request, each the way its users give it.
  case "$COMPOSITOR" in
    sway) swaymsg kill >/dev/null || fail "swaymsg could not ask the window to close" ;;
    mutter) xdotool key alt+F4 || fail "xdotool could not type" ;;
    kwin) echo '(workspace.activeWindow || workspace.activeClient).closeWindow();' | kwin_script >/dev/null ;;
    weston)
      # weston offers no close request of its own: the close box of libdecor's
      # frame where there is one, the end of the session where there is none.
      if [ -n "${LIBDECOR_PLUGIN_DIR:-}" ]; then
        kill -TERM "$probe_pid"
      else
        press $((x + s * (220 - 16))) $((y - 12 * s))
      fi
      ;;
  esac
  wait_exit
  [ "$status" = 0 ] || fail "exit status $status after the close request"
  saved=$("$board" settings "$settings") || fail "no settings file"
  [ "$saved" = "60 40 0" ] || fail "saved '$saved', expected the place left alone and German: '60 40 0'"
  [ "$("$board" fame "$settings")" = "$fame_before" ] || fail "the hall of fame changed: $("$board" fame "$settings")"
  ;;

session-end)
  # The X server goes away under the game (the session ends, a remote display
  # drops): the game ends by itself with status 0, at once and without
  # spinning, and saves what a quit saves. The hall of fame is open meanwhile.
  [ -n "${XVFB_PID:-}" ] || fail "with-xvfb passed no XVFB_PID"
  export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
  probe=$game
  start_probe
  id=$(window_id "Ruxel-Ti-Bopp")
  xdotool windowmove --sync "$id" 240 130 || fail "xdotool could not move the window"
  read -r x y w h < <(geometry "$id")
  press $((x + 15)) $((y + 10))   # File menu, then Deutsch
  sleep 0.2
  xdotool key Up Up Return
  sleep 0.2
  xdotool windowfocus --sync "$id" key ctrl+l
  window_id "Ruxel-Fame" >/dev/null
  kill "$XVFB_PID"
  for _ in $(seq 100); do
    kill -0 "$probe_pid" 2>/dev/null || break
    sleep 0.02
  done
  if kill -0 "$probe_pid" 2>/dev/null; then
    fail "still running 2 s after the server went away, at $(ps -o pcpu= -p "$probe_pid")% CPU"
  fi
  wait "$probe_pid"
  status=$?
  probe_pid=
  [ "$status" = 0 ] || fail "exit status $status after the server went away"
  saved=$("$board" settings "$work/config/Ruxel-Ti-Bopp_prefs") || fail "no settings file"
  [ "$saved" = "240 130 0" ] || fail "saved '$saved', expected '240 130 0'"
  ;;

wm-game)
  # Under a window manager that decorates (openbox): the client area lands at
  # the saved place with the frame outside it; the hall of fame and the about
  # window open beside the game window's client area, above it, framed by a
  # border without a title bar, and stay on a close request; when they close,
  # the game has the focus back and takes the next shortcut; the first press on
  # a window without focus counts; a move by the window manager is saved in
  # client-area coordinates, through the close box, which ends the game with 0,
  # and the next start comes back there.
  export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
  probe_program=$probe
  probe=$game
  start_probe
  id=$(window_id "Ruxel-Ti-Bopp") || exit 1
  xprop -id "$id" _NET_FRAME_EXTENTS | grep -q '= 1, 1, 20, 1' || fail "no openbox frame: $(xprop -id "$id" _NET_FRAME_EXTENTS)"
  for _ in $(seq 50); do  # the frame's extents are known only after mapping
    read -r x y w h < <(geometry "$id")
    [ "$x $y" = "100 100" ] && break
    sleep 0.02
  done
  [ "$x $y $w $h" = "100 100 220 480" ] || fail "first start at $x,$y size ${w}x$h, expected 100,100 220x480"

  # No --sync: xdotool would wait for ever where openbox does not oblige at once.
  focus() {
    for _ in $(seq 100); do
      xdotool windowfocus "$1" 2>/dev/null
      [ "$(xdotool getwindowfocus)" = "$(printf '%d' "$1")" ] && return 0
      sleep 0.02
    done
    fail "window $1 took no focus"
  }
  border=$(xprop -id "$id" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,.*//')  # the left one
  above() {  # TITLE EXPECTED_X EXPECTED_Y: the modal window is there, above the game, without a title bar
    other=$(window_id "$1") || exit 1
    local ox oy ow oh
    for _ in $(seq 50); do  # moved again once the frame's extents are known
      read -r ox oy ow oh < <(geometry "$other")
      [ "$ox $oy" = "$2 $3" ] && break
      sleep 0.02
    done
    [ "$ox $oy" = "$2 $3" ] || fail "$1 at $ox,$oy, expected $2,$3"
    # Bottom to top; the window ids as xwininfo prints them.
    stacking=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/, / /g')
    case " $stacking " in
      *" $id "*"$other "*) ;;
      *) fail "$1 ($other) is not above the game ($id): $stacking" ;;
    esac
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
    for _ in $(seq 100); do
      import -window "$other" "$work/modal-now.png" 2>/dev/null &&
        [ "$(pixels_differing "$work/modal.png" "$work/modal-now.png")" != 0 ] && break
      sleep 0.02
    done
    xwininfo -id "$other" 2>/dev/null | grep -q 'Map State: IsViewable' || fail "$1 went on a close request"
    [ "$(pixels_differing "$work/modal.png" "$work/modal-now.png")" != 0 ] ||
      fail "$1 did not take Tab after the close request"
  }
  gone() {  # TITLE: the modal window closed, and its owner has the focus back
    # A deadline, not a pause: a loaded machine under a sanitizer may take seconds.
    for _ in $(seq 500); do
      xwininfo -id "$other" >/dev/null 2>&1 || break
      sleep 0.02
    done
    xwininfo -id "$other" >/dev/null 2>&1 && fail "$1 did not close"
    for _ in $(seq 100); do
      [ "$(xdotool getwindowfocus)" = "$(printf '%d' "$id")" ] && return 0
      sleep 0.02
    done
    fail "the game window has no focus after $1 closed: $(xdotool getwindowfocus)"
  }
  focus "$id"
  xdotool key ctrl+l
  above "Ruxel-Fame" 50 130
  xdotool key Return   # its default button, OK, whichever button has the focus
  gone "Ruxel-Fame"
  # The next shortcut reaches the game: no retry, a key lost is a failure.
  xdotool key ctrl+b
  above "About" 130 130
  # Its OK button, bottom right of the 311 x 201 window; a press sooner than
  # the double-click time after the window appeared is not taken.
  sleep 0.5
  press $((130 + 270)) $((130 + 177))
  gone "About"

  # Another program's window takes the focus; then one press on a group of the
  # game changes the board.
  "$probe_program" --at=500,100 >/dev/null 2>&1 &
  owner_pid=$!
  other=$(window_id "e2e probe") || exit 1
  focus "$other"
  import -window root -depth 8 ppm:"$work/shot.ppm" || fail "import failed"
  start=$("$board" read "$work/shot.ppm" "$x" "$y") || fail "cannot read the board off the screen"
  read -r column row next < <("$board" move "$start")
  [ -n "$next" ] || fail "no move on the dealt board"
  press $((x + 22 * column + 11)) $((y + 20 + 22 * row + 11))
  for _ in $(seq 40); do
    import -window root -depth 8 ppm:"$work/shot.ppm" || fail "import failed"
    now=$("$board" read "$work/shot.ppm" "$x" "$y")
    [ "$now" = "$next" ] && break
    sleep 0.05
  done
  [ "$now" = "$next" ] || fail "the first press on the window without focus did not count: $now"

  # Moved by the window manager: the frame's corner goes to 240,130.
  wm_move "$id" 240 130 0.3
  "$x11helper" close "$id" || fail "e2e-x11 close failed"
  wait_exit
  [ "$status" = 0 ] || fail "exit status $status after the close box"
  saved=$("$board" settings "$work/config/Ruxel-Ti-Bopp_prefs") || fail "no settings file"
  [ "$saved" = "$x $y 1" ] || fail "saved '$saved', expected the client area's '$x $y 1'"
  start_probe
  id=$(window_id "Ruxel-Ti-Bopp") || exit 1
  for _ in $(seq 50); do
    read -r nx ny w h < <(geometry "$id")
    [ "$nx $ny" = "$x $y" ] && break
    sleep 0.02
  done
  [ "$nx $ny" = "$x $y" ] || fail "the next start is at $nx,$ny, expected $x,$y"
  finish
  ;;

wm-moves)
  # Under a compositing window manager (mutter): 30 moves right after the start,
  # each read back from the screen as composited, not from the window's own
  # pixels. Every press comes from outside the window, as a player's first one
  # does, so the window manager redraws its frame (the pointer enters it) just
  # as the game draws the move: a frame that never reaches the screen shows as
  # the old board there.
  export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
  probe=$game
  start_probe
  id=$(window_id "Ruxel-Ti-Bopp") || exit 1
  for _ in $(seq 100); do  # placed again once the frame's extents are known
    read -r x y w h < <(geometry "$id")
    [ "$x $y" = "100 100" ] && break
    sleep 0.02
  done
  [ "$x $y $w $h" = "100 100 220 480" ] || fail "first start at $x,$y size ${w}x$h, expected 100,100 220x480"
  for _ in $(seq 100); do
    now=$(board_now)
    case "$now" in *'?'* | *0*) sleep 0.05 ;; *) break ;; esac
  done
  case "$now" in *'?'* | *0*) fail "the dealt board does not show 200 blocks: $now" ;; esac
  for move in $(seq 30); do
    read -r column row next < <("$board" move "$now")
    [ -n "$next" ] || fail "no move left on the board after $((move - 1)) moves"
    xdotool mousemove 700 700 || fail "xdotool could not move the pointer"
    press $((x + 22 * column + 11)) $((y + 20 + 22 * row + 11))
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
  ;;

wm-row)
  # The game under one of the desktop's window managers (with-xvfb --wm names
  # it), at scale 1 and then 2, in one run of the window manager: the window
  # maps where asked and shows its board; a press changes the board as the
  # rules say; the rules alert, the hall of fame and the about window each open
  # above the game, marked as modal dialogs that offer no maximise (nor
  # minimise or close where the window manager heeds that), and come back when
  # minimised all the same; the keyboard reaches the game after each; fullscreen
  # is refused; the close box quits with 0 and saves the client area's place,
  # which comes back start after start at either scale.
  wm=${WITH_XVFB_WM:-}
  [ -n "$wm" ] || fail "with-xvfb ran no window manager"
  export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
  probe=$game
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
  scale=1
  starts=0
  at() {  # ID X Y: waits up to 2 s for the client area to be at X,Y
    local nx ny nw nh
    for _ in $(seq 100); do
      read -r nx ny nw nh < <(geometry "$1")
      [ "$nx $ny" = "$2 $3" ] && return 0
      sleep 0.02
    done
    echo "$nx $ny"
    return 1
  }
  start_game() {  # X Y: starts the game and waits for its client area there
    starts=$((starts + 1))
    start_probe
    id=$(window_id "Ruxel-Ti-Bopp") || exit 1
    got=$(at "$id" "$1" "$2") || fail "start $starts at scale $scale: the client area is at $got, expected $1,$2"
    echo "$wm, scale $scale, start $starts: asked $1,$2, got $1,$2"
    x=$1 y=$2
  }
  close_game() {  # the close box: status 0, and the settings hold the client area's place
    "$x11helper" close "$id" || fail "e2e-x11 close failed"
    wait_exit
    [ "$status" = 0 ] || fail "exit status $status after the close box"
    saved=$("$board" settings "$work/config/Ruxel-Ti-Bopp_prefs") || fail "no settings file"
    # In units, exactly: an odd pixel at scale 2 is half a unit.
    [ "$saved" = "$(awk -v x="$x" -v y="$y" -v s="$scale" 'BEGIN { printf "%g %g 1", x / s, y / s }')" ] ||
      fail "saved '$saved' with the client area at $x,$y at scale $scale"
  }
  board_now() {
    import -window root -depth 8 ppm:"$work/shot.ppm" || fail "import failed"
    "$board" read "$work/shot.ppm" "$x" "$y" "$scale"
  }
  first_board() {  # waits up to 3 s for a board of 200 blocks (a compositor shows it a moment late)
    for _ in $(seq 60); do
      start=$(board_now)
      case "$start" in *'?'*|*0*) ;; *) return 0 ;; esac
      sleep 0.05
    done
    fail "start $starts at scale $scale: the first frame does not show 200 blocks: $start"
  }
  focused() {  # ID: waits up to 2 s for the X focus to be there
    for _ in $(seq 100); do
      [ "$(xdotool getwindowfocus)" = "$(printf '%d' "$1")" ] && return 0
      sleep 0.02
    done
    return 1
  }
  viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
  above_game() {  # ID
    stacking=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/, / /g')
    case " $stacking " in
      *" $id "*"$1 "*) ;;
      *) fail "$title ($1) is not above the game ($id): $stacking" ;;
    esac
  }
  offered() {  # ID: the window manager's actions for the window, without their prefix
    xprop -id "$1" _NET_WM_ALLOWED_ACTIONS | sed -n 's/.*= //p' | sed 's/_NET_WM_ACTION_//g; s/,//g'
  }
  modal() {  # KEYS TITLE: opens a modal window with KEYS (sent to the X focus) and checks it
    title=$2
    xdotool key "$1"
    other=$(window_id "$title") || exit 1
    above_game "$other"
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
      for _ in $(seq 100); do
        viewable "$id" && break
        sleep 0.02
      done
      # A press within 0.15 s of the restore leaves openbox's focus with
      # nobody, whatever the windows ask (the game did so before it marked
      # its modal windows, too); a player's hand is slower.
      sleep 0.3
    fi
    press $((x + 100 * scale)) $((y + 470 * scale))
    for _ in $(seq 100); do
      viewable "$other" && viewable "$id" && break
      sleep 0.02
    done
    viewable "$other" || fail "$title stayed minimised"
    viewable "$id" || fail "the game window stayed minimised with $title"
    above_game "$other"
    focused "$other" || fail "$title has no focus: $(xdotool getwindowfocus)"
    # Its default button; then the game has the keyboard again.
    xdotool key Return
    for _ in $(seq 500); do
      xwininfo -id "$other" >/dev/null 2>&1 || break
      sleep 0.02
    done
    xwininfo -id "$other" >/dev/null 2>&1 && fail "$title did not close on Return"
    focused "$id" || fail "the game window has no focus after $title closed: $(xdotool getwindowfocus)"
  }

  # Scale 1, first start: the default place.
  start_game 100 100
  for action in $(offered "$id"); do
    case "$action" in MAXIMIZE*) fail "the game window is offered $action" ;; esac
  done
  first_board
  read -r column row next < <("$board" move "$start")
  [ -n "$next" ] || fail "no move on the dealt board"
  press $((x + 22 * column + 11)) $((y + 20 + 22 * row + 11))
  wait_board "$next" "after a press on ($column, $row)"
  focused "$id" || fail "the game window has no focus: $(xdotool getwindowfocus)"
  modal ctrl+r "Info"
  modal ctrl+l "Ruxel-Fame"
  modal ctrl+b "About"
  xdotool key ctrl+z
  wait_board "$start" "Ctrl+Z after the modal windows"
  # Fullscreen (a window manager's shortcut) is taken back at once.
  "$x11helper" add-state "$id" FULLSCREEN || fail "e2e-x11 add-state failed"
  sleep 0.3
  for _ in $(seq 100); do
    ! xprop -id "$id" _NET_WM_STATE | grep -q FULLSCREEN && [ "$(geometry "$id")" = "$x $y 220 480" ] && break
    sleep 0.02
  done
  xprop -id "$id" _NET_WM_STATE | grep -q FULLSCREEN && fail "the game window stayed in fullscreen"
  [ "$(geometry "$id")" = "$x $y 220 480" ] || fail "after fullscreen the window is at $(geometry "$id")"
  wait_board "$start" "after fullscreen"
  # Moved by the window manager (its frame's corner, or for i3 the client area).
  wm_move "$id" 300 150 0.2
  close_game
  start_game "$x" "$y"
  close_game
  start_game "$x" "$y"
  close_game

  # Scale 2: the saved place in units, the window at twice its pixels.
  printf 'Xft.dpi:\t192\n' | xrdb -nocpp -merge || fail "xrdb could not set Xft.dpi"
  scale=2
  start_game $((x * 2)) $((y * 2))
  first_board
  # The hall of fame opens 50 left of and 30 below the game's client area.
  focused "$id" || fail "the game window has no focus: $(xdotool getwindowfocus)"
  xdotool key ctrl+l
  other=$(window_id "Ruxel-Fame") || exit 1
  got=$(at "$other" $((x - 100)) $((y + 60))) ||
    fail "at scale 2 the hall of fame is at $got, expected $((x - 100)),$((y + 60))"
  xdotool key Return
  for _ in $(seq 500); do
    xwininfo -id "$other" >/dev/null 2>&1 || break
    sleep 0.02
  done
  focused "$id" || fail "the game window has no focus after the hall of fame: $(xdotool getwindowfocus)"
  # Moved to an odd pixel: saved as half a unit, and every next start comes
  # back to that very pixel.
  xdotool windowmove "$id" 481 263 || fail "xdotool could not move the window"
  for _ in $(seq 100); do
    read -r nx ny w h < <(geometry "$id")
    [ "$nx $ny" != "$x $y" ] && break
    sleep 0.02
  done
  sleep 0.2
  read -r x y w h < <(geometry "$id")
  close_game
  start_game "$x" "$y"
  close_game
  start_game "$x" "$y"
  close_game
  ;;

installed)
  # The game as the Debian package installs it, unpacked into a folder of its
  # own: it starts, shows its window with its icon and the class its desktop
  # entry names, and SIGTERM ends it with 0 after it wrote the settings of a
  # first start.
  export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
  [ -x "$game" ] || fail "no game at $game"
  probe=$game
  start_probe
  id=$(window_id "Ruxel-Ti-Bopp")
  xprop -id "$id" _NET_WM_ICON | grep -q 'Icon (' || fail "the packaged game's window has no icon"
  # A shell ties the window to its desktop entry by StartupWMClass.
  entry="${game%/games/ruxel-ti-bopp}/share/applications/org.example.RuxelTiBopp.desktop"
  class=$(sed -n 's/^StartupWMClass=//p' "$entry")
  [ -n "$class" ] || fail "no StartupWMClass in $entry"
  xprop -id "$id" WM_CLASS | grep -qF "\"$class\"" || fail "WM_CLASS is not $class: $(xprop -id "$id" WM_CLASS)"
  finish
  saved=$("$board" settings "$work/config/Ruxel-Ti-Bopp_prefs") || fail "no settings file"
  [ "$saved" = "100 100 1" ] || fail "saved '$saved', expected '100 100 1'"
  ;;

closed-output)
  # Started with standard input, output and error closed, as some launchers
  # start programs: the first line for standard error (a save that fails,
  # because a folder stands where the settings file belongs) must not reach
  # the X connection, and SIGTERM ends the game with 0. --help and --version
  # into a closed or full output fail, as the GNU tools do.
  export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
  for args in "--version >&-" "--help >&-" "--version >/dev/full" "--help >/dev/full"; do
    eval "\"\$game\" $args 2>/dev/null"
    status=$?
    [ "$status" != 0 ] || fail "$args: exit status 0"
  done
  mkdir -p "$work/config/Ruxel-Ti-Bopp_prefs"
  env --default-signal=INT "$game" <&- >&- 2>&- &
  probe_pid=$!
  id=$(window_id "Ruxel-Ti-Bopp") || exit 1
  xdotool windowfocus --sync "$id" key ctrl+l
  fame=$(window_id "Ruxel-Fame") || exit 1
  xdotool windowfocus --sync "$fame" key Return
  kill -TERM "$probe_pid"
  for _ in $(seq 100); do
    kill -0 "$probe_pid" 2>/dev/null || break
    sleep 0.02
  done
  kill -0 "$probe_pid" 2>/dev/null && fail "still running 2 s after SIGTERM"
  wait "$probe_pid"
  status=$?
  probe_pid=
  [ "$status" = 0 ] || fail "exit status $status after SIGTERM"
  ;;

*)
  echo "e2e.sh: unknown case $case_name" >&2
  exit 2
  ;;
esac
exit 0
