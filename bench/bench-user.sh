# Sourced by the display runners. The programs run as a player's do, not as
# root (display/bench_user.h): as root, hand_to_player HOMES BIN hands them to
# the account RUXEL_BENCH_USER names (nobody when unset; set empty, they stay
# root) with HOMES as their home, or says why they stay root.
hand_to_player() {
  local homes=$1 bin=$2 user
  [ "$(id -u)" = 0 ] && [ -n "${RUXEL_BENCH_USER-nobody}" ] || return 0
  user=${RUXEL_BENCH_USER-nobody}
  if runuser -u "$user" -- test -x "$bin/bare-window" 2>/dev/null && chown "$user" "$homes"; then
    export RUXEL_BENCH_USER=$user HOME=$homes
  else
    echo "$(basename "$0"): $user cannot reach $bin, so the programs run as root (where Xlib keeps no compose table)" >&2
    export RUXEL_BENCH_USER=
  fi
}
