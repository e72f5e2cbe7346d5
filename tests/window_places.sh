#!/usr/bin/env bash
# Runs a test program on the xcb platform under an X server of its own and a
# window manager that frames, places and re-places windows as desktop ones
# do (openbox: it reparents each window it maps into a frame of its own, and
# tells a window of a move with a synthetic ConfigureNotify), and stops both
# when the program ends.
set -euo pipefail
program=$1

if [ -z "${ZELMIRAN_UNDER_BUS:-}" ]; then
  # A session bus as on a desktop (real_windows.sh says why).
  exec env ZELMIRAN_UNDER_BUS=1 dbus-run-session -- bash "$0" "$@"
fi

unset QT_QPA_PLATFORM WAYLAND_DISPLAY DISPLAY
for tool in Xvfb openbox xprop xwininfo; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed" >&2; exit 1; }
done

home=$(mktemp -d)
xvfb= wm=
stop() {
  local pid
  for pid in $wm $xvfb; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$home"
}
trap 'status=$?; stop; exit $status' EXIT
fail() { echo "FAIL: $*" >&2; cat "$home"/*.log >&2 2>/dev/null || true; exit 1; }

# Waits up to $1 seconds for the command after it to succeed, while the
# process $2 lives.
wait_for() {
  local deadline=$((SECONDS + $1)) pid=$2
  shift 2
  until "$@"; do
    kill -0 "$pid" 2>/dev/null || return 1
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}

# The X server picks a free display itself and writes its number once it
# takes connections (so tests that run side by side do not race for one).
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$home/display" 2>"$home/xvfb.log" &
xvfb=$!
wait_for 15 "$xvfb" test -s "$home/display" || fail "no X server within 15 s"
export DISPLAY=":$(head -n 1 "$home/display")"

# Openbox's own settings, not those of whoever runs the test.
XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache XDG_DATA_HOME=$home/data \
  openbox --sm-disable >"$home/openbox.log" 2>&1 &
wm=$!
# The window manager is up once it names its check window on the root.
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_for 15 "$wm" wm_ready || fail "openbox not ready within 15 s"

QT_QPA_PLATFORM=xcb "$program"
