#!/usr/bin/env bash
# Starts the real program under an X server of its own and reads what it
# maps: the splash first, then, after the splash's 9-second tick, the main
# window with its title and client size; then it presses buttons (x11_click)
# to reach the chooser, Rec, main again and abt. For each of the five windows,
# as it is on screen, it reads from the X server whether the window asks to
# be left out of the taskbar (_NET_WM_STATE_SKIP_TASKBAR). It checks that the
# desktop's media controls come on the session bus, and that what libVLC
# loaded for the start sound is unloaded once the splash is gone.
#
# The program runs as on a desktop: with an X server and a session bus. With
# no bus at all, Qt's accessibility bridge makes libdbus fork a child to
# autolaunch one, and under AddressSanitizer that forked child can deadlock
# before it execs, holding the program up before its first window.
set -euo pipefail
program=$1
click=$2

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

# The id of the viewable top-level window of this size (WxH) and, when given,
# this exact title, if any. One window of the program is on screen at a time.
viewable_window() {
  local id
  for id in $(xwininfo -root -children 2>/dev/null \
                | awk -v s="$1" -v t="\"${2:-}\"" '/"/ && (t == "\"\"" || index($0, t ":")) {
                    for (i = 1; i <= NF; i++) if (index($i, s "+") == 1) { print $1; break } }'); do
    if xwininfo -id "$id" | grep -q 'Map State: IsViewable'; then echo "$id"; return 0; fi
  done
  return 1
}

# Waits up to $1 seconds for a viewable window of size $2 (and title $3).
wait_for_window() {
  local deadline=$((SECONDS + $1)) id
  while [ $SECONDS -lt $deadline ]; do
    if id=$(viewable_window "$2" "${3:-}"); then echo "$id"; return 0; fi
    kill -0 "$pid" 2>/dev/null || fail "the program exited while waiting for a $2 window ${3:-}"
    sleep 0.1
  done
  return 1
}

# The preferred (first) window type.
window_type() { xprop -id "$1" _NET_WM_WINDOW_TYPE | sed 's/.*= //; s/,.*//'; }

# Whether the window, as the X server holds it now, asks the taskbar for a
# button: yes unless its _NET_WM_STATE holds _NET_WM_STATE_SKIP_TASKBAR.
taskbar_button() {
  local states
  states=$(xprop -id "$1" _NET_WM_STATE 2>/dev/null || true)
  if [[ $states == *_NET_WM_STATE_SKIP_TASKBAR* ]]; then echo no; else echo yes; fi
}

# Which windows have a taskbar button, by their frame (src/frame/Frame.h): the
# sizable frame (main, Rec) has one; borderless (welcome, change) and the
# tool window (abt) have none. A window that differs is noted, and the walk
# goes on to the others.
wrong=()
expect_taskbar_button() {
  local id=$1 name=$2 wanted=$3 got
  got=$(taskbar_button "$id")
  if [ "$got" = "$wanted" ]; then
    echo "$name: taskbar button $got, as its frame asks"
  else
    wrong+=("$name: taskbar button \"$got\", should be \"$wanted\"
  ($(xprop -id "$id" _NET_WM_STATE 2>&1); type $(window_type "$id"))")
    echo "$name: taskbar button $got, should be $wanted"
  fi
}

size_of() { xwininfo -id "$1" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'; }

# Presses the button centred at ($2, $3) of window $1 and waits up to 10 s
# for the window that it brings (size $4, title $5) while $1 leaves the screen.
press_and_wait() {
  local from=$1 x=$2 y=$3 size=$4 title=${5:-} id
  "$click" "$from" "$x" "$y" || fail "could not click ($x, $y) of window $from"
  id=$(wait_for_window 10 "$size" "$title") || fail "no $size window \"$title\" within 10 s of the click"
  local deadline=$((SECONDS + 10))
  while xwininfo -id "$from" | grep -q 'IsViewable'; do
    [ $SECONDS -lt $deadline ] || fail "window $from is still on screen with $id"
    sleep 0.1
  done
  echo "$id"
}

start=$SECONDS
splash=$(wait_for_window 10 412x415 "Zelmiran") || fail "no 412x415 splash window within 10 s"
expect_taskbar_button "$splash" welcome no
echo "splash mapped after $((SECONDS - start)) s, $(size_of "$splash"), type $(window_type "$splash")"

# The desktop's media controls come on the session bus once the splash is
# drawn, while it is still on screen.
has_media_controls() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.mpris.MediaPlayer2.zelmiran 2>/dev/null | grep -q 'boolean true'
}
deadline=$((SECONDS + 5))
until has_media_controls; do
  [ $SECONDS -lt $deadline ] || fail "no org.mpris.MediaPlayer2.zelmiran on the session bus within 5 s of the splash"
  sleep 0.1
done
xwininfo -id "$splash" | grep -q 'IsViewable' || fail "the splash was gone before the media controls came"
echo "media controls on the session bus while the splash shows"

# The start sound plays through libVLC's WAV reader, which nothing else
# needs: once the splash is gone, libVLC starts anew without it.
wav_reader_loaded() { grep -q '/libwav_plugin\.so' "/proc/$pid/maps"; }
wav_reader_gone() { ! wav_reader_loaded; }
# Waits up to $1 seconds for command $2... to succeed.
within() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do [ $SECONDS -lt $deadline ] || return 1; sleep 0.1; done
}
within 8 wav_reader_loaded || fail "libVLC's WAV reader was not loaded within 8 s of the splash (no start sound?)"
echo "the start sound's WAV reader is loaded while the splash shows"

main=$(wait_for_window 20 508x335 "-Zelmiran-") || fail "no 508x335 main window within 20 s"
expect_taskbar_button "$main" main yes
xwininfo -id "$splash" | grep -q 'IsViewable' && fail "the splash is still on screen with main"
echo "main mapped after $((SECONDS - start)) s, $(size_of "$main")"
within 10 wav_reader_gone || fail "libVLC still holds the start sound's WAV reader 10 s after main was shown"
echo "the start sound's WAV reader went back once main was shown"

# The buttons' centres, from the windows' layouts (twips / 15):
# main's recordings button (Command5) leads to the chooser,
change=$(press_and_wait "$main" 372 64 271x184)
expect_taskbar_button "$change" change no
# whose OK button (Command1) leads to Rec,
rec=$(press_and_wait "$change" 44 156 587x409 "Zelmiran")
expect_taskbar_button "$rec" Rec yes
# whose back button (Command3) leads to main again,
main=$(press_and_wait "$rec" 168 360 508x335 "-Zelmiran-")
expect_taskbar_button "$main" "main, again" yes
# whose about button (Command7) leads to abt,
abt=$(press_and_wait "$main" 176 304 216x135 "Zaid Al-Harithi....")
expect_taskbar_button "$abt" abt no
# whose back button (Command2) leads to main.
main=$(press_and_wait "$abt" 36 116 508x335 "-Zelmiran-")
kill -0 "$pid" || fail "the program is not running"
[ ${#wrong[@]} -eq 0 ] || fail "$(printf '%s\n' "${wrong[@]}")"
echo "1 passed, 0 failed"
