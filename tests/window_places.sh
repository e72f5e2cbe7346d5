#!/usr/bin/env bash
# Runs a test program on the xcb platform under an X server of its own with a
# window manager that frames, places and re-places windows as desktop ones do
# (openbox, which also sends synthetic ConfigureNotify events), and stops
# both when the program ends.
set -euo pipefail
program=$1

if [ -z "${ZELMIRAN_UNDER_XVFB:-}" ]; then
  # A session bus as on a desktop (see real_windows.sh for why).
  exec env ZELMIRAN_UNDER_XVFB=1 dbus-run-session -- \
    xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" bash "$0" "$@"
fi

unset QT_QPA_PLATFORM WAYLAND_DISPLAY
command -v openbox >/dev/null || { echo "FAIL: openbox is not installed" >&2; exit 1; }
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
trap 'kill "$wm" 2>/dev/null || true; wait "$wm" 2>/dev/null || true' EXIT

# The window manager is up once it names its check window on the root (EWMH).
deadline=$((SECONDS + 15))
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
  kill -0 "$wm" 2>/dev/null || { echo "FAIL: openbox exited at start" >&2; exit 1; }
  [ $SECONDS -lt $deadline ] || { echo "FAIL: openbox not ready within 15 s" >&2; exit 1; }
  sleep 0.1
done

QT_QPA_PLATFORM=xcb "$program"
