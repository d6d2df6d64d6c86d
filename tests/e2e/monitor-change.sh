#!/usr/bin/env bash
# monitor-change.sh GAME BOARD
# Run through with-xorg-dummy: two monitors of 1280 x 1024, DUMMY1 from
# x = 1280. With no window manager to do it, the game itself must move its
# window onto a monitor when a change of the monitors leaves it on none,
# by the least distance, and save that place. Each row places the game,
# changes DUMMY1 with xrandr while the game runs, and puts DUMMY1 back.
set -u
game=$1
board=$2

export LC_ALL=C.UTF-8
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(cd "$(dirname "$0")" && pwd)/lsan.supp:print_suppressions=0"
work=$(mktemp -d "${TMPDIR:-/tmp}/monitor-change.XXXXXX")
export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
pid=
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' USR1

row=
fail() {
  echo "FAIL (monitor-change${row:+, $row}): $*" >&2
  [ -f "$work/err" ] && { echo "-- game errors:" >&2; cat "$work/err" >&2; }
  [ "$BASHPID" = "$$" ] || kill -USR1 "$$"
  exit 1
}

start_game() {
  env --default-signal=INT "$game" >"$work/log" 2>"$work/err" &
  pid=$!
}

# The id of the game's mapped window, waiting up to 10 s.
window_id() {
  local id
  for _ in $(seq 500); do
    id=$(xwininfo -root -tree 2>/dev/null | awk '$1 ~ /^0x/ && index($0, $1 " \"Ruxel-Ti-Bopp\":") { print $1; exit }')
    if [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable'; then
      echo "$id"
      return 0
    fi
    sleep 0.02
  done
  fail "the game window was not shown"
}

# "X Y" of the window's client area on the screen.
place() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} END {print x, y}'
}

# Ends the game through the normal quit request, which saves its place.
finish() {
  kill -TERM "$pid"
  for _ in $(seq 500); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.02
  done
  wait "$pid"
  local status=$?
  pid=
  [ "$status" = 0 ] || fail "exit status $status after SIGTERM"
}

restore() {
  xrandr --output DUMMY1 --mode 1280x1024 --pos 1280x0 || fail "xrandr could not put DUMMY1 back"
}

# name | the game's place | what changes | where the game must be after it
rows=(
  "a smaller mode leaves the window below the monitor|1501 500|--output DUMMY1 --mode 1024x768|1501 288"
  "the monitor turned off leaves the window on none|1501 500|--output DUMMY1 --off|1060 500"
  "the monitor moved left leaves the window beside it|2000 220|--output DUMMY1 --pos 640x0|1700 220"
)

for line in "${rows[@]}"; do
  IFS='|' read -r row at change expected <<<"$line"
  rm -rf "$XDG_CONFIG_HOME"
  start_game
  id=$(window_id) || exit 1
  # shellcheck disable=SC2086
  xdotool windowmove --sync "$id" $at || fail "xdotool could not move the window"
  sleep 0.3
  finish
  start_game
  id=$(window_id) || exit 1
  now=$(place "$id")
  [ "$now" = "$at" ] || fail "the game started at $now, expected $at"
  # shellcheck disable=SC2086
  xrandr $change || fail "xrandr $change failed"
  for _ in $(seq 100); do
    now=$(place "$id")
    [ "$now" = "$expected" ] && break
    sleep 0.02
  done
  [ "$now" = "$expected" ] || { restore; fail "after xrandr $change the game is at $now, expected $expected"; }
  finish
  restore
  saved=$("$board" settings "$XDG_CONFIG_HOME/Ruxel-Ti-Bopp_prefs") || fail "no settings file"
  [ "$saved" = "$expected 1" ] || fail "saved '$saved', expected '$expected 1'"
done
echo "monitor-change: ${#rows[@]} rows passed"
