#!/usr/bin/env bash
# Start-up figures, under an X server of its own:
#   - time from process start to the splash window mapped (median of N runs),
#     for Zelmiran and for a bare Qt window of the same size;
#   - resident memory with the main window shown and idle.
# usage: bench/startup.sh BUILD_DIR [RUNS]
set -euo pipefail
build=$(cd "$1" && pwd)
runs=${2:-7}
if [ -z "${ZELMIRAN_UNDER_XVFB:-}" ]; then
  exec env ZELMIRAN_UNDER_XVFB=1 xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$0" "$@"
fi
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

viewable() {  # id of a viewable top-level window titled $1
  local id
  for id in $(xwininfo -root -children 2>/dev/null | awk -v t="\"$1\"" 'index($0, t) {print $1}'); do
    xwininfo -id "$id" 2>/dev/null | grep -q 'IsViewable' && { echo "$id"; return 0; }
  done
  return 1
}
# Milliseconds from start to a mapped window titled $2, for program $1.
time_to_window() { "$build/bench/map_timer" "$2" 20000 "$1" 2>/dev/null; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

zel=$(for _ in $(seq "$runs"); do time_to_window "$build/src/zelmiran" Zelmiran; done | median)
bare=$(for _ in $(seq "$runs"); do time_to_window "$build/bench/bare_window" Zelmiran; done | median)
echo "start to splash mapped (median of $runs): zelmiran ${zel} ms, bare Qt window ${bare} ms, ratio $(awk -v a="$zel" -v b="$bare" 'BEGIN {printf "%.2f", a/b}')"

"$build/src/zelmiran" >/dev/null 2>&1 &
pid=$!
deadline=$((SECONDS + 30))
until viewable "-Zelmiran-" >/dev/null; do
  [ $SECONDS -gt $deadline ] && { echo "main never showed"; kill $pid; exit 1; }
  sleep 0.1
done
sleep 2  # let it settle idle before reading its memory
echo "resident memory with main shown and idle: zelmiran $(awk '/VmRSS/ {print $2, $3}' /proc/$pid/status)"
kill $pid
"$build/bench/bare_window" >/dev/null 2>&1 &
pid=$!
until viewable Zelmiran >/dev/null; do sleep 0.05; done
sleep 2
echo "resident memory of the bare Qt window: $(awk '/VmRSS/ {print $2, $3}' /proc/$pid/status)"
kill $pid
