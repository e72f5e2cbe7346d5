#!/usr/bin/env bash
# Runs a test program beside a real screen reader: Debian's Orca, headless,
# on an X server, a session bus and an accessibility bus of their own, with
# a private PulseAudio (a null sink) for its speech to go to. What Orca
# speaks is in the file named by ORCA_SPEECH_LOG (its "SPEECH OUTPUT:"
# lines). Orca starts first: Qt asks once, at its start, whether a screen
# reader runs. Everything started here is stopped on the way out.
# Usage: screen_reader.sh RELAY TEST-PROGRAM [arguments...]
# With ZELMIRAN_KEEP_ORCA_LOG=FILE, Orca's whole debug output is kept there.
set -euo pipefail
relay=$1
shift

if [ -z "${ZELMIRAN_UNDER_XVFB:-}" ]; then
  exec env ZELMIRAN_UNDER_XVFB=1 dbus-run-session -- \
    xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$0" "$relay" "$@"
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/zelmiran-orca-XXXXXX")
mkdir -p "$dir/home" "$dir/runtime" "$dir/prefs"
chmod 700 "$dir/runtime"
pulse_pid=
relay_pid=
# Stops a process of ours, given its id, and waits (bounded) for its end.
stop() {
  [ -n "$1" ] || return 0
  kill "$1" 2>/dev/null || return 0
  local deadline=$((SECONDS + 10))
  while kill -0 "$1" 2>/dev/null && [ $SECONDS -lt $deadline ]; do sleep 0.1; done
  kill -9 "$1" 2>/dev/null || true
}
cleanup() {
  # Orca first: on its way out it speaks, and would start speech-dispatcher again.
  stop "$(cat "$dir/orca.pid" 2>/dev/null || true)"
  stop "$relay_pid"
  stop "$(cat "$dir/runtime/speech-dispatcher/pid/speech-dispatcher.pid" 2>/dev/null || true)"
  stop "$pulse_pid"
  [ -n "${ZELMIRAN_KEEP_ORCA_LOG:-}" ] && cp "$dir/orca.log" "$ZELMIRAN_KEEP_ORCA_LOG"
  rm -rf "$dir"
}
trap cleanup EXIT

# Orca's and speech-dispatcher's settings and sockets stay in the folder;
# settings in memory and the C locale keep Orca's words the same everywhere.
export HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" XDG_DATA_HOME="$dir/home/.local/share"
export XDG_CACHE_HOME="$dir/home/.cache" XDG_RUNTIME_DIR="$dir/runtime"
export GSETTINGS_BACKEND=memory LC_ALL=C.UTF-8 LANG=C.UTF-8
unset QT_QPA_PLATFORM QT_LINUX_ACCESSIBILITY_ALWAYS_ON QT_ACCESSIBILITY WAYLAND_DISPLAY

# speech-dispatcher's espeak-ng module waits for a sound server.
cat >"$dir/pulse.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1 socket=$dir/pulse
load-module module-null-sink sink_name=null
set-default-sink null
PA
pulseaudio -n -F "$dir/pulse.pa" --daemonize=no --exit-idle-time=-1 --use-pid-file=no --system=no \
  --disable-shm=yes >"$dir/pulse.log" 2>&1 &
pulse_pid=$!
export PULSE_SERVER="unix:$dir/pulse"
deadline=$((SECONDS + 20))
until pactl info >/dev/null 2>&1; do
  [ $SECONDS -lt $deadline ] || { echo "FAIL: PulseAudio did not start" >&2; cat "$dir/pulse.log" >&2; exit 1; }
  sleep 0.1
done

export ORCA_SPEECH_LOG="$dir/orca.log"
: >"$ORCA_SPEECH_LOG"
python3 "$relay" "$ORCA_SPEECH_LOG" "$dir/orca.pid" \
  orca --user-prefs "$dir/prefs" --disable braille,key-echo &
relay_pid=$!
deadline=$((SECONDS + 60))
until grep -aq 'Startup complete' "$ORCA_SPEECH_LOG"; do
  [ $SECONDS -lt $deadline ] || { echo "FAIL: Orca did not start" >&2; tail -50 "$ORCA_SPEECH_LOG" >&2; exit 1; }
  sleep 0.1
done

status=0
"$@" || status=$?
if [ $status -ne 0 ]; then
  echo "--- what Orca spoke:" >&2
  grep -a 'SPEECH OUTPUT' "$ORCA_SPEECH_LOG" >&2 || true
fi
exit $status
