#!/usr/bin/env bash
# Starts the real program under an X server of its own and reads what it
# maps: the splash first (no taskbar entry), then, after the splash's
# 9-second tick, the main window with its title and client size.
#
# The program runs as on a desktop: with an X server and a session bus. With
# no bus at all, Qt's accessibility bridge makes libdbus fork a child to
# autolaunch one, and under AddressSanitizer that forked child can deadlock
# before it execs, holding the program up before its first window.
set -euo pipefail
program=$1

if [ -z "${ZELMIRAN_UNDER_XVFB:-}" ]; then
  exec env ZELMIRAN_UNDER_XVFB=1 dbus-run-session -- \
    xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$0" "$@"
fi

unset QT_QPA_PLATFORM WAYLAND_DISPLAY
log=$(mktemp)
"$program" >"$log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; rm -f "$log"' EXIT

fail() { echo "FAIL: $*" >&2; echo "--- program output:" >&2; cat "$log" >&2; exit 1; }

# The id of the viewable top-level window with this exact title, if any.
viewable_window() {
  local id
  for id in $(xwininfo -root -children 2>/dev/null | awk -v t="\"$1\"" 'index($0, t) {print $1}'); do
    if xwininfo -id "$id" | grep -q 'Map State: IsViewable'; then echo "$id"; return 0; fi
  done
  return 1
}

# Waits up to $1 seconds for a viewable window titled $2.
wait_for_window() {
  local deadline=$((SECONDS + $1)) id
  while [ $SECONDS -lt $deadline ]; do
    if id=$(viewable_window "$2"); then echo "$id"; return 0; fi
    kill -0 "$pid" 2>/dev/null || fail "the program exited while waiting for \"$2\""
    sleep 0.1
  done
  return 1
}

# The preferred (first) window type.
window_type() { xprop -id "$1" _NET_WM_WINDOW_TYPE | sed 's/.*= //; s/,.*//'; }
has_taskbar_entry() {
  # A normal window that is neither transient nor marked to skip the taskbar.
  local type states transient
  type=$(window_type "$1")
  states=$(xprop -id "$1" _NET_WM_STATE 2>/dev/null || true)
  transient=$(xprop -id "$1" WM_TRANSIENT_FOR 2>/dev/null || true)
  [[ $type == _NET_WM_WINDOW_TYPE_NORMAL ]] && [[ $states != *SKIP_TASKBAR* ]] \
    && [[ $transient != *"window id"* ]]
}

start=$SECONDS
splash=$(wait_for_window 10 "Zelmiran") || fail "no splash window within 10 s"
has_taskbar_entry "$splash" && fail "the splash has a taskbar entry ($(window_type "$splash"))"
geometry=$(xwininfo -id "$splash" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
[ "$geometry" = "412x415" ] || fail "splash is $geometry, not 412x415"
echo "splash mapped after $((SECONDS - start)) s, $geometry, type $(window_type "$splash")"

main=$(wait_for_window 20 "-Zelmiran-") || fail "no main window within 20 s"
has_taskbar_entry "$main" || fail "main has no taskbar entry ($(window_type "$main"))"
geometry=$(xwininfo -id "$main" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
[ "$geometry" = "508x335" ] || fail "main is $geometry, not 508x335"
xwininfo -id "$splash" | grep -q 'IsViewable' && fail "the splash is still on screen with main"
echo "main mapped after $((SECONDS - start)) s, $geometry"
kill -0 "$pid" || fail "the program is not running"
echo "1 passed, 0 failed"
