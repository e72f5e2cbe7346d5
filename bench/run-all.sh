#!/usr/bin/env bash
# Zelmiran beside other players, in one table. Builds what it needs in a
# Release tree (build-bench/, or $ZELMIRAN_BENCH_BUILD), installs the peers
# from Debian when missing (vlc-bin for cvlc, vlc for VLC's Qt interface, mpv,
# xvfb, PulseAudio, D-Bus, AT-SPI, xdotool), then measures everything in this
# one run under an X server of its own, on 127.0.0.1 only, and prints the
# table. See bench/README.md.
# usage: bench/run-all.sh [--seconds 60] [--runs 7] [--cpu-runs 3] [--first-runs 5]
#                         [--listen-runs 5] [--only startup,idle,stall,compare,listener]
# --only longlisten (opt-in, never in the default set) adds the long listen
# on Icecast 2, about 32 minutes of its own.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${ZELMIRAN_BENCH_BUILD:-$root/build-bench}
seconds=60     # live stream played for the CPU figures
runs=7         # start-up runs (idle memory and stall: half as many, at least 3)
cpu_runs=3
first_runs=5
listen_runs=5  # runs of the real program playing a station, each kind
only=startup,idle,stall,compare,listener
usage="usage: $0 [--seconds 60] [--runs 7] [--cpu-runs 3] [--first-runs 5] [--listen-runs 5] [--only startup,idle,stall,compare,listener,longlisten]"
args=("$@")
while [ $# -gt 0 ]; do
  case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --cpu-runs) cpu_runs=$2; shift 2 ;;
    --first-runs) first_runs=$2; shift 2 ;;
    --listen-runs) listen_runs=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done
for section in ${only//,/ }; do
  case $section in
    startup|idle|stall|compare|listener|longlisten) ;;
    *) echo "unknown section \"$section\"; $usage" >&2; exit 2 ;;
  esac
done
want() { [[ ",$only," == *",$1,"* ]]; }

if [ -z "${ZELMIRAN_UNDER_XVFB:-}" ]; then
  # The peers, from Debian; nothing when they are there.
  missing=()
  command -v cvlc >/dev/null || missing+=(vlc-bin)
  dpkg -s vlc-plugin-qt >/dev/null 2>&1 || missing+=(vlc)
  command -v mpv >/dev/null || missing+=(mpv)
  command -v xvfb-run >/dev/null || missing+=(xvfb)
  command -v xwininfo >/dev/null || missing+=(x11-utils)
  command -v setpriv >/dev/null || missing+=(util-linux)
  command -v pulseaudio >/dev/null || missing+=(pulseaudio)
  command -v pactl >/dev/null && command -v parec >/dev/null || missing+=(pulseaudio-utils)
  command -v dbus-daemon >/dev/null && command -v dbus-send >/dev/null || missing+=(dbus)
  [ -x /usr/libexec/at-spi-bus-launcher ] || missing+=(at-spi2-core)
  command -v xdotool >/dev/null || missing+=(xdotool)
  if want longlisten; then
    command -v icecast2 >/dev/null || missing+=(icecast2)
    command -v ffmpeg >/dev/null || missing+=(ffmpeg)
  fi
  if [ ${#missing[@]} -gt 0 ]; then
    as_root=(); [ "$(id -u)" -eq 0 ] || as_root=(sudo)
    echo "installing ${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}" >&2 ||
      { "${as_root[@]}" apt-get update >&2 && "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}" >&2; }
  fi
  # The real program reaches stations 3 and 4 at 127.0.0.1:PORT, a port
  # compiled in (bench_server listens there): the one this tree was built
  # with while it is free, else a free one, and the tree configured again.
  port_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
  station_host=$(sed -n 's/^ZELMIRAN_STATION3_HOST:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
  station4_host=$(sed -n 's/^ZELMIRAN_STATION4_HOST:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
  if [[ $station_host =~ ^127\.0\.0\.1:([0-9]+)$ ]] && [ "$station4_host" = "$station_host" ] &&
     port_free "${BASH_REMATCH[1]}"; then
    station_port=${BASH_REMATCH[1]}
  else
    # Below the kernel's ephemeral ports, so that no outgoing connection holds it.
    station_port=$((20000 + RANDOM % 10000))
    until port_free "$station_port"; do station_port=$((20000 + RANDOM % 10000)); done
  fi
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELMIRAN_BUILD_TESTS=OFF \
    "-DZELMIRAN_STATION3_HOST=127.0.0.1:$station_port" "-DZELMIRAN_STATION4_HOST=127.0.0.1:$station_port" >&2
  cmake --build "$build" -j2 --target zelmiran bare_window bare_splash map_timer bench_player bench_listen \
    bench_compare bench_soak bench_server a11y_listener bench_long_listen >&2
  # -ac: VLC's Qt interface runs as another user when we are root.
  exec env ZELMIRAN_UNDER_XVFB=1 ZELMIRAN_BENCH_STATION_PORT="$station_port" \
    xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp -ac" "$0" "${args[@]}"
fi
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

work=$(mktemp -d)
chmod 777 "$work"
# Whatever the listener's scene left running ends with the script.
# ZELMIRAN_BENCH_KEEP=1 keeps the run's files (the programs' output, each
# run's threads) and says where.
on_exit() {
  [ -z "${measured_pid:-}" ] || kill -KILL "$measured_pid" 2>/dev/null || true
  [ -z "${lw:-}" ] || listen_teardown
  if [ -n "${ZELMIRAN_BENCH_KEEP:-}" ]; then log "the run's files: $work"; else rm -rf "$work"; fi
}
trap on_exit EXIT
log() { echo "$*" >&2; }
median() { sort -n | awk '{a[NR]=$1} END {if (NR == 0) print "nan"; else if (NR % 2) print a[(NR+1)/2]; else print (a[NR/2]+a[NR/2+1])/2}'; }
viewable() {  # id of a viewable top-level window titled exactly $1
  local id
  for id in $(xwininfo -root -children 2>/dev/null | awk -v t="\"$1\"" 'index($0, t) {print $1}'); do
    xwininfo -id "$id" 2>/dev/null | grep -q 'IsViewable' && { echo "$id"; return 0; }
  done
  return 1
}
# VLC will not run as root: it runs as "nobody", in a home of its own (each
# step execs the next, so that $! is VLC itself).
as_peer=(env "HOME=$work")
[ "$(id -u)" -ne 0 ] || as_peer+=(setpriv --reuid=65534 --regid=65534 --clear-groups)
# Milliseconds from start to the X server mapping a window titled $1, for
# command $2... (map_timer sleeps meanwhile: a polling loop here would take
# a core from the program measured).
time_to_window() {
  local title=$1 ms
  shift
  ms=$("$build/bench/map_timer" "$title" 20000 "$@" 2>/dev/null) || return 1
  echo "$ms"
}
# Resident KiB of command $2... once its window titled $1 is shown and it
# was left idle for 2 s; the breakdown of that memory goes to $work/smaps.$3.
idle_rss() {
  local title=$1 tag=$2 pid
  shift 2
  "$@" >/dev/null 2>&1 &
  pid=$!
  local deadline=$((SECONDS + 30))
  until viewable "$title" >/dev/null; do
    [ $SECONDS -gt $deadline ] && { kill $pid; wait $pid 2>/dev/null || true; return 1; }
    sleep 0.05
  done
  sleep 2
  cp "/proc/$pid/smaps" "$work/smaps.$tag" 2>/dev/null || true
  awk '/VmRSS/ {print $2}' "/proc/$pid/status"
  kill $pid; wait $pid 2>/dev/null || true
}
# Where the resident memory of a smaps file goes, in MiB.
breakdown() {
  awk '
    /^[0-9a-f]+-[0-9a-f]+ / { path = $6; next }
    /^Rss:/ {
      k = "other"
      if (path ~ /\/vlc\/plugins\//) k = "libVLC plugins"
      else if (path ~ /libvlc/) k = "libVLC core"
      else if (path ~ /libQt6|libQt5/) k = "Qt libraries"
      else if (path ~ /\.(ttf|otf|ttc|pcf)/ || path ~ /fontconfig|\.cache-/) k = "fonts"
      else if (path ~ /\.so/) k = "other libraries"
      else if (path == "[heap]" || path == "") k = "heap and anonymous"
      else if (path ~ /^\/(dev|memfd|SYSV)/) k = "shared memory (X, GPU)"
      sum[k] += $2
    }
    END { for (k in sum) printf "%s %.1f; ", k, sum[k] / 1024 }' "$1"
}
# The mappings where smaps file $1 holds the most resident memory beyond
# smaps file $2, in MiB, the $3 largest.
beyond() {
  awk 'FNR == 1 { side = (FILENAME == ARGV[1]) ? 1 : -1 }
       /^[0-9a-f]+-[0-9a-f]+ / { path = ($6 == "" ? "[anonymous]" : $6); next }
       /^Rss:/ { sum[path] += side * $2 }
       END { for (p in sum) if (sum[p] > 0) printf "%.1f %s\n", sum[p] / 1024, p }' "$1" "$2" |
    sort -rn | head -"$3" | awk '{n = split($2, a, "/"); printf "%s +%s; ", a[n], $1}'
}

log "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
# Median, least and most of the numbers in file $1 (column $2, default 1):
# "median min max", or "nan nan nan".
stats() {
  awk -v k="${2:-1}" 'NF >= k && $k ~ /^[0-9]+([.][0-9]+)?$/ {print $k}' "$1" 2>/dev/null | sort -n |
    awk '{a[NR]=$1} END {if (NR == 0) {print "nan nan nan"; exit}
         m = (NR % 2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2; print m, a[1], a[NR]}'
}

# 1. Start to splash mapped, alternating with the bare window and the bare splash.
if want startup; then
  log "start-up, $runs runs each"
  : >"$work/start.zel"; : >"$work/start.bare"; : >"$work/start.splash"
  for _ in $(seq "$runs"); do
    time_to_window Zelmiran "$build/src/zelmiran" >>"$work/start.zel" || true
    time_to_window Zelmiran "$build/bench/bare_window" >>"$work/start.bare" || true
    time_to_window Zelmiran "$build/bench/bare_splash" >>"$work/start.splash" || true
  done
  read -r start_zel start_zel_min start_zel_max < <(stats "$work/start.zel")
  read -r start_bare start_bare_min start_bare_max < <(stats "$work/start.bare")
  read -r start_splash start_splash_min start_splash_max < <(stats "$work/start.splash")
fi

# 2. Idle memory: main shown, the bare window, VLC's Qt interface.
mem_runs=$(( (runs + 1) / 2 )); [ $mem_runs -ge 3 ] || mem_runs=3
if want idle; then
  log "idle memory, $mem_runs runs each"
  : >"$work/rss.zel"; : >"$work/rss.bare"; : >"$work/rss.vlc"
  for _ in $(seq "$mem_runs"); do
    idle_rss -Zelmiran- zel "$build/src/zelmiran" >>"$work/rss.zel" || true
    idle_rss Zelmiran bare "$build/bench/bare_window" >>"$work/rss.bare" || true
    idle_rss "VLC media player" vlc "${as_peer[@]}" vlc -I qt --no-qt-privacy-ask >>"$work/rss.vlc" || true
  done
  rss_zel=$(median <"$work/rss.zel"); rss_bare=$(median <"$work/rss.bare"); rss_vlc=$(median <"$work/rss.vlc")
fi

# 3. UI-thread stalls (bench_player; its own playback stretch kept short).
if want stall; then
  log "UI-thread stalls, $mem_runs runs"
  : >"$work/stall"; : >"$work/stall.idle"; : >"$work/held"; : >"$work/held.idle"
  for i in $(seq "$mem_runs"); do
    "$build/bench/bench_player" 1 3 >"$work/player.$i.out" 2>/dev/null || true
    sed -n 's/.*longest UI-thread stall over .*: \([0-9]*\) ms (heartbeat.*idle, same length: \([0-9]*\) ms.*/\1 \2/p' \
      "$work/player.$i.out" | while read -r busy idle; do echo "$busy" >>"$work/stall"; echo "$idle" >>"$work/stall.idle"; done
    sed -n 's/^the same less sleep past a tick and waits for a processor.*: \([0-9]*\) ms (idle: \([0-9]*\) ms.*/\1 \2/p' \
      "$work/player.$i.out" | while read -r busy idle; do echo "$busy" >>"$work/held"; echo "$idle" >>"$work/held.idle"; done
  done
  stall=$(median <"$work/stall"); stall_idle=$(median <"$work/stall.idle")
  held=$(median <"$work/held" 2>/dev/null || echo nan); held_idle=$(median <"$work/held.idle" 2>/dev/null || echo nan)
  rebuffers=$(cat "$work"/player.*.out 2>/dev/null | awk '/fell back to buffering while playing/ {n += $(NF-6)} END {print n + 0}')
fi

# 4. First samples and the cost of playing, beside cvlc and mpv.
if want compare; then
  log "first samples ($first_runs runs) and $seconds s of a live stream ($cpu_runs runs) beside cvlc and mpv"
  "$build/bench/bench_compare" --listen "$build/bench/bench_listen" --seconds "$seconds" --runs "$cpu_runs" \
    --first-runs "$first_runs" >"$work/compare"
fi
get() { awk -v k="$1" -v w="$2" '$1 == k && $2 == w {print $3; exit}' "$work/compare" 2>/dev/null; }

# 5. The real program playing a station, beside cvlc.
peer_user=()
[ "$(id -u)" -ne 0 ] || peer_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
# The real program as a listener runs it: a station button pressed in the
# main window, playing into PulseAudio, beside cvlc on the same address into
# the same sink. Everything of its own: a PulseAudio server with a null sink,
# session buses, an accessibility bus with a screen reader's stand-in, and
# the stations' server (bench_server, on the port the program was built for).
listen_setup() {
  lw=$work/listen
  mkdir -p "$lw/pulse/home" "$lw/pulse/state" "$lw/runtime" "$lw/peer"
  chmod 755 "$lw" "$lw/pulse"  # the peers, as nobody, reach the sound server's socket
  chmod 777 "$lw/peer"         # the peers' home: empty, their own
  chmod 700 "$lw/runtime" "$lw/pulse/home" "$lw/pulse/state"
  pulse=unix:$lw/pulse/native
  cat >"$lw/pulse/config.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1 socket=$lw/pulse/native
load-module module-null-sink sink_name=test rate=44100 channels=2
set-default-sink test
PA
  # No display: it would try to start a session bus through X.
  env -u DISPLAY HOME="$lw/pulse/home" XDG_CONFIG_HOME="$lw/pulse/home/.config" XDG_RUNTIME_DIR="$lw/pulse/home" \
    PULSE_RUNTIME_PATH="$lw/pulse/home" PULSE_STATE_PATH="$lw/pulse/state" \
    pulseaudio -n -F "$lw/pulse/config.pa" --daemonize=no --exit-idle-time=-1 --use-pid-file=no --system=no \
    --disable-shm=yes --log-target=stderr >/dev/null 2>"$lw/pulse.log" &
  pulse_pid=$!
  local deadline=$((SECONDS + 15))
  until PULSE_SERVER=$pulse pactl info >/dev/null 2>&1; do
    [ $SECONDS -lt $deadline ] || { log "PulseAudio did not start: $(tail -3 "$lw/pulse.log")"; return 1; }
    sleep 0.2
  done
  # Session buses: one for the program with its accessibility bridge off,
  # one with an accessibility bus on it, one for the peers (as nobody when
  # we are root: a bus takes its own user only).
  bus_off=$(dbus-daemon --session --fork --print-address=1 --print-pid=3 3>"$lw/bus_off.pid" | head -1)
  bus_on=$(dbus-daemon --session --fork --print-address=1 --print-pid=3 3>"$lw/bus_on.pid" | head -1)
  bus_peer=$(env "HOME=$lw/peer" "${peer_user[@]}" dbus-daemon --session --fork --print-address=1 --print-pid=3 \
    3>"$lw/bus_peer.pid" | head -1)
  [ -n "$bus_off" ] && [ -n "$bus_on" ] && [ -n "$bus_peer" ] || { log "a session bus did not start"; return 1; }
  # The accessibility bus, as a desktop session starts it at login; the
  # registry comes on it when first asked for.
  env DBUS_SESSION_BUS_ADDRESS="$bus_on" XDG_RUNTIME_DIR="$lw/runtime" \
    /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>"$lw/a11y.log" &
  a11y_pid=$!
  deadline=$((SECONDS + 15))
  until dbus-send --bus="$bus_on" --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
          >/dev/null 2>&1; do
    [ $SECONDS -lt $deadline ] || { log "the accessibility bus did not start"; return 1; }
    sleep 0.2
  done
  "$build/bench/bench_server" 100000 16000 "${ZELMIRAN_BENCH_STATION_PORT:?}" >"$lw/server.out" 2>"$lw/server.log" &
  server_pid=$!
  deadline=$((SECONDS + 15))
  until [ -s "$lw/server.out" ]; do
    [ $SECONDS -lt $deadline ] || { log "bench_server did not start"; return 1; }
    sleep 0.1
  done
  station=$(head -1 "$lw/server.out")
  [[ $station == http://* ]] || { log "bench_server: $station (port $ZELMIRAN_BENCH_STATION_PORT)"; return 1; }
}
# The accessibility registry leaves with the session bus it is on.
listen_teardown() {
  local pid
  for pid in ${server_pid:-} ${a11y_pid:-} ${pulse_pid:-}; do kill "$pid" 2>/dev/null || true; done
  for pid in ${server_pid:-} ${a11y_pid:-} ${pulse_pid:-}; do wait "$pid" 2>/dev/null || true; done
  for pid in $(cat "$lw"/bus_*.pid 2>/dev/null); do kill "$pid" 2>/dev/null || true; done
  server_pid= a11y_pid= pulse_pid=
  rm -f "$lw"/bus_*.pid
}
# "index corked" of each sink input that process $1 plays into the sink.
sink_inputs_of() {
  { PULSE_SERVER=$pulse pactl list sink-inputs 2>/dev/null || true; } | awk -v pid="$1" '
    /^Sink Input #/ { i = substr($3, 2) }
    /^[ \t]*Corked:/ { c[i] = $2 }
    /application\.process\.id = / { gsub(/"/, "", $3); p[i] = $3 }
    END { for (k in p) if (p[k] == pid) print k, c[k] }'
}
# Waits up to $2 s for process $1 to play into the sink through a sink input
# not among those in $3; prints its index.
await_sink_input() {
  local pid=$1 deadline=$((SECONDS + $2)) before=" ${3:-} " index corked
  while [ $SECONDS -lt $deadline ]; do
    kill -0 "$pid" 2>/dev/null || return 1
    while read -r index corked; do
      [[ $before == *" $index "* ]] && continue
      [ "$corked" = no ] && { echo "$index"; return 0; }
    done < <(sink_inputs_of "$pid")
    sleep 0.2
  done
  return 1
}
# Samples above silence in a second of the null sink's monitor.
loud_samples() {
  { PULSE_SERVER=$pulse timeout 1.5 parec -d test.monitor --format=s16le --rate=44100 --channels=2 --raw \
      --latency-msec=50 2>/dev/null || true; } | { head -c 176400 || true; } | od -An -td2 -v -w2 |
    awk '{ v = $1 < 0 ? -$1 : $1; if (v > 100) n++ } END { print n + 0 }'
}
# One line a thread of process $1: tid, CPU ticks (user + system), voluntary
# and involuntary context switches, name.
threads_of() {
  local t s f vol nonvol key value _
  for t in /proc/"$1"/task/*; do
    s=$(<"$t/stat") 2>/dev/null || continue
    read -r -a f <<<"${s##*) }"
    vol=0; nonvol=0
    while read -r key value _; do
      case $key in
        voluntary_ctxt_switches:) vol=$value ;;
        nonvoluntary_ctxt_switches:) nonvol=$value ;;
      esac
    done <"$t/status"
    s=$(<"$t/comm")
    echo "${t##*/} $((f[11] + f[12])) $vol $nonvol ${s// /_}"
  done 2>/dev/null
}
cpu_ticks() {
  local s f
  s=$(<"/proc/$1/stat") 2>/dev/null || return 1
  read -r -a f <<<"${s##*) }"
  echo $((f[11] + f[12]))
}
tick=$(getconf CLK_TCK)
# Measures process $1 for $seconds from now: prints "CPU-seconds
# wake-ups/s RSS-KiB CPU-seconds-from-start involuntary/s"; its threads at
# both ends go to $lw/threads.$2.{0,1}, its memory map at the end to
# $lw/smaps.$2.
stretch() {
  local pid=$1 tag=$2 c0 c1 rss
  threads_of "$pid" >"$lw/threads.$tag.0"
  c0=$(cpu_ticks "$pid")
  sleep "$seconds"
  c1=$(cpu_ticks "$pid") || return 1
  threads_of "$pid" >"$lw/threads.$tag.1"
  rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
  cp "/proc/$pid/smaps" "$lw/smaps.$tag" 2>/dev/null || true
  awk -v c0="$c0" -v c1="$c1" -v hz="$tick" -v s="$seconds" -v rss="$rss" '
    NR == FNR { v[$1] = $3; n[$1] = $4; next }
    { dv += $3 - v[$1]; dn += $4 - n[$1] }
    END { printf "%.2f %.1f %d %.2f %.1f\n", (c1 - c0) / hz, dv / s, rss, c1 / hz, dn / s }' \
    "$lw/threads.$tag.0" "$lw/threads.$tag.1"
}
# Ends process $1: TERM, then KILL after 5 s.
end_process() {
  local pid=$1 deadline=$((SECONDS + 5))
  kill "$pid" 2>/dev/null || true
  while kill -0 "$pid" 2>/dev/null && [ $SECONDS -lt $deadline ]; do sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
# The last "events N apps M" line the listener printed after $2 lines, waited for.
listener_line() {
  local out=$1 after=$2 deadline=$((SECONDS + 5))
  while [ "$(grep -c '^events' "$out")" -le "$after" ] && [ $SECONDS -lt $deadline ]; do sleep 0.05; done
  grep '^events' "$out" | tail -1
}
# Station 3's button in the main window: its box in twips is
# (4320, 2160, 2535, 495), its centre in pixels (372, 160).
station_x=372 station_y=160
# One run of the real program, bridge "off" or "on": started, main waited
# for, station 3 pressed, the stretch measured once it plays; appends its
# figures (and, bridge on, the events per second a screen reader received)
# to $lw/fig.zel.$1, or a line to $lw/failed.zel.$1.
listen_zel() {
  local mode=$1 run=$2 tag=zel.$1.$2 pid lpid= id= before index figures events= events0 events1 apps loud
  local program_env=(env -u QT_LINUX_ACCESSIBILITY_ALWAYS_ON -u AT_SPI_BUS_ADDRESS "PULSE_SERVER=$pulse"
                     "XDG_RUNTIME_DIR=$lw/runtime")
  if [ "$mode" = on ]; then
    program_env+=("DBUS_SESSION_BUS_ADDRESS=$bus_on" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1)
    env DBUS_SESSION_BUS_ADDRESS="$bus_on" "$build/bench/a11y_listener" >"$lw/listener.$tag" 2>&1 &
    lpid=$!
    local deadline=$((SECONDS + 15))
    until grep -q '^listening' "$lw/listener.$tag"; do
      if [ $SECONDS -ge $deadline ] || ! kill -0 "$lpid" 2>/dev/null; then
        echo "screen reader stand-in: $(tail -1 "$lw/listener.$tag")" >>"$lw/failed.zel.$mode"
        end_process "$lpid"; return 0
      fi
      sleep 0.1
    done
  else
    program_env+=("DBUS_SESSION_BUS_ADDRESS=$bus_off")
  fi
  fail() {
    echo "run $run: $*" >>"$lw/failed.zel.$mode"; log "  zelmiran, bridge $mode, run $run: $*"
    end_process "$pid"; [ -z "$lpid" ] || end_process "$lpid"
  }
  "${program_env[@]}" "$build/src/zelmiran" >"$lw/$tag.log" 2>&1 &
  pid=$! measured_pid=$!
  local deadline=$((SECONDS + 60))
  until id=$(viewable -Zelmiran-); do
    [ $SECONDS -lt $deadline ] && kill -0 "$pid" 2>/dev/null || { fail "main never showed"; return 0; }
    sleep 0.1
  done
  before=$(sink_inputs_of "$pid" | awk '{print $1}' | tr '\n' ' ')
  xdotool mousemove --window "$id" "$station_x" "$station_y" click 1 || { fail "xdotool could not click"; return 0; }
  if ! index=$(await_sink_input "$pid" 15 "$before"); then
    # Once more, when the click fell on a window not yet taking input.
    [ -n "$(sink_inputs_of "$pid")" ] || xdotool mousemove --window "$id" "$station_x" "$station_y" click 1 || true
    index=$(await_sink_input "$pid" 15 "$before") || { fail "never played into the sink"; return 0; }
  fi
  [ -z "$lpid" ] || { kill -USR1 "$lpid"; events0=$(listener_line "$lw/listener.$tag" 0); }
  figures=$(stretch "$pid" "$tag") || { fail "ended while measured"; return 0; }
  [ -z "$lpid" ] || { kill -USR1 "$lpid"; events1=$(listener_line "$lw/listener.$tag" 1); }
  sink_inputs_of "$pid" | grep -qx "$index no" || { fail "stopped playing into the sink"; return 0; }
  loud=$(loud_samples)
  [ "$loud" -gt 1000 ] || { fail "the sink's monitor was silent"; return 0; }
  if [ -n "$lpid" ]; then
    apps=$(awk '{print $4}' <<<"$events1")
    [ "${apps:-0}" -ge 1 ] || { fail "its accessibility bridge never joined the bus ($events1)"; return 0; }
    events=$(awk -v a="$(awk '{print $2}' <<<"$events0")" -v b="$(awk '{print $2}' <<<"$events1")" -v s="$seconds" \
      'BEGIN {printf "%.2f", (b - a) / s}')
    end_process "$lpid"
  fi
  echo "$figures ${events:-}" >>"$lw/fig.zel.$mode"
  echo "$lw/threads.$tag" >"$lw/last.zel.$mode"
  log "  zelmiran, bridge $mode, run $run: CPU s, wake-ups/s, RSS KiB, CPU s from start, involuntary/s${lpid:+, events/s}: $figures ${events:-}"
  end_process "$pid"
}
# One run of cvlc on the station's address (the same .wvx playlist), as the
# peer user, into the same sink; appends to $lw/fig.cvlc.
listen_cvlc() {
  local run=$1 tag=cvlc.$1 pid index figures loud
  env "HOME=$lw/peer" "PULSE_SERVER=$pulse" "DBUS_SESSION_BUS_ADDRESS=$bus_peer" "${peer_user[@]}" \
    cvlc "$station" >"$lw/$tag.log" 2>&1 &
  pid=$! measured_pid=$!
  fail() { echo "run $run: $*" >>"$lw/failed.cvlc"; log "  cvlc, run $run: $*"; end_process "$pid"; }
  index=$(await_sink_input "$pid" 30 "") || { fail "never played into the sink"; return 0; }
  figures=$(stretch "$pid" "$tag") || { fail "ended while measured"; return 0; }
  sink_inputs_of "$pid" | grep -qx "$index no" || { fail "stopped playing into the sink"; return 0; }
  loud=$(loud_samples)
  [ "$loud" -gt 1000 ] || { fail "the sink's monitor was silent"; return 0; }
  echo "$figures" >>"$lw/fig.cvlc"
  echo "$lw/threads.$tag" >"$lw/last.cvlc"
  log "  cvlc, run $run: $figures"
  end_process "$pid"
}
# How many runs of kind $1 failed, and why.
failed() {
  local f=$lw/failed.$1
  [ -s "$f" ] || { echo 0; return; }
  echo "$(wc -l <"$f") ($(sed 's/^run [0-9]*: //' "$f" | sort | uniq -c | awk '{n = $1; $1 = ""; printf "%s%s x%s", s, substr($0, 2), n; s = "; "}'))"
}
# Where a run's time went, thread by thread: CPU seconds over the stretch,
# wake-ups (voluntary switches) and involuntary switches per second, threads
# in the order they were made.
per_thread() {
  [ -n "$1" ] && [ -s "$1.1" ] || { echo "   (no run)"; return; }
  awk -v hz="$tick" -v s="$seconds" '
    NR == FNR { c[$1] = $2; v[$1] = $3; n[$1] = $4; next }
    { printf "   %-8s %-18s %6.2f s %7.1f /s %6.1f /s%s\n", $1, $5, ($2 - c[$1]) / hz, ($3 - v[$1]) / s, ($4 - n[$1]) / s,
             ($1 in c) ? "" : "  (new in the stretch)" }' "$1.0" "$1.1" | sort -n -k1,1
}
if want listener; then
  log "the real program playing a station, $listen_runs runs of $seconds s each: bridge off, cvlc, bridge on, bare window"
  if listen_setup; then
    log "  station $station, PulseAudio $pulse"
    : >"$lw/fig.zel.off"; : >"$lw/fig.zel.on"; : >"$lw/fig.cvlc"; : >"$lw/rss.bare"
    : >"$lw/failed.zel.off"; : >"$lw/failed.zel.on"; : >"$lw/failed.cvlc"
    for i in $(seq "$listen_runs"); do
      # The program's two kinds take turns at the first place.
      if [ $((i % 2)) -eq 1 ]; then listen_zel off "$i"; listen_cvlc "$i"; listen_zel on "$i"
      else listen_zel on "$i"; listen_cvlc "$i"; listen_zel off "$i"; fi
      idle_rss Zelmiran bare.listen env "DBUS_SESSION_BUS_ADDRESS=$bus_off" "XDG_RUNTIME_DIR=$lw/runtime" \
        "$build/bench/bare_window" >>"$lw/rss.bare" || true
    done
  else
    log "  could not set the listener's scene up: no figures"
  fi
  listen_teardown
  # The memory peer: the bare window and cvlc of the same run, summed.
  paste -d' ' <(awk '{print $3}' "$lw/fig.cvlc" 2>/dev/null) "$lw/rss.bare" 2>/dev/null |
    awk 'NF == 2 {print $1 + $2}' >"$lw/rss.peer" || true
fi
# 6. Opt-in: the long listen on Icecast 2 (about 32 minutes); its own table
# is printed after this one.
if want longlisten; then
  log "the long listen: a station for 10 minutes, a surah of 20 minutes, on Icecast 2"
  "$build/bench/bench_long_listen" >"$work/longlisten" || log "  bench_long_listen failed"
fi
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

# The table.
kib_mib() { awk -v k="$1" 'BEGIN {if (k ~ /^[0-9.]+$/) printf "%.1f", k / 1024; else print "nan"}'; }
# figure unit zelmiran peer-name peer-value goal(<=x, "abs<=N" or "-") [zelmiran-range peer-range]
row() {
  awk -v f="$1" -v u="$2" -v z="$3" -v p="$4" -v v="$5" -v g="$6" -v zr="${7:-}" -v vr="${8:-}" 'BEGIN {
    num = "^[0-9]+([.][0-9]+)?$"
    zok = (z ~ num); vok = (v ~ num)
    if (!zok) z = "none"
    if (!vok) v = "none"
    ratio = (zok && vok && v + 0 > 0) ? sprintf("%.2f", z / v) : "-"
    met = "-"
    if (g ~ /^abs<=/) { lim = substr(g, 6); met = !zok ? "no figure" : (z + 0 <= lim + 0) ? "met" : "NOT met"; g = "<= " lim " " u }
    else if (g != "-") { met = (ratio == "-") ? "no figure" : (ratio + 0 <= g + 0) ? "met" : "NOT met"; g = "<= " g "x" }
    if (zok && zr != "") z = z " " zr
    if (vok && vr != "") v = v " " vr
    printf "%-48s %21s %-30s %21s %6s  %-10s %s\n", f " (" u ")", z, p, v, ratio, g, met
  }'
}
range() { [ "$1" = nan ] && return; echo "($1-$2)"; }
mib_range() { [ "$1" = nan ] && return; echo "($(kib_mib "$1")-$(kib_mib "$2"))"; }
echo
echo "Zelmiran beside its peers, $(date -u +%Y-%m-%dT%H:%MZ), $(nproc) cores, load average $load_before before, $load_after after"
printf "%-48s %21s %-30s %21s %6s  %-10s %s\n" "figure" "Zelmiran" "peer" "peer" "ratio" "goal" ""
if want startup; then
  row "start to splash mapped" "ms" "$start_zel" "bare Qt 6 window" "$start_bare" - \
    "$(range "$start_zel_min" "$start_zel_max")" "$(range "$start_bare_min" "$start_bare_max")"
  row "start to splash mapped" "ms" "$start_zel" "bare splash (picture, text)" "$start_splash" 1.2 \
    "$(range "$start_zel_min" "$start_zel_max")" "$(range "$start_splash_min" "$start_splash_max")"
fi
if want idle; then
  row "resident memory, main shown, idle" "MiB" "$(kib_mib "$rss_zel")" "bare Qt 6 window" "$(kib_mib "$rss_bare")" 1.6
  row "resident memory, main shown, idle" "MiB" "$(kib_mib "$rss_zel")" "vlc -I qt, idle" "$(kib_mib "$rss_vlc")" 0.5
fi
if want compare; then
  row "CPU, ${seconds} s of a 128 kbit/s live stream" "s" "$(get cpu zelmiran)" "cvlc" "$(get cpu cvlc)" 1.0
  row "CPU, ${seconds} s of a 128 kbit/s live stream" "s" "$(get cpu zelmiran)" "mpv" "$(get cpu mpv)" -
  row "  the same once started (from 10 s, scaled)" "s" "$(get cpu_steady zelmiran)" "cvlc" "$(get cpu_steady cvlc)" -
  row "  the same once started (from 10 s, scaled)" "s" "$(get cpu_steady zelmiran)" "mpv" "$(get cpu_steady mpv)" -
  row "peak memory, same ${seconds} s" "MiB" "$(get peak zelmiran)" "cvlc" "$(get peak cvlc)" -
  row "peak memory, same ${seconds} s" "MiB" "$(get peak zelmiran)" "mpv" "$(get peak mpv)" -
  row "set address -> first samples, MP3 file" "s" "$(get first_file zelmiran)" "cvlc, default options" "$(get first_file cvlc)" -
  row "set address -> first samples, live" "s" "$(get first_live zelmiran)" "cvlc, default options" "$(get first_live cvlc)" 0.6
fi
if want stall; then
  row "longest UI-thread gap, hung/stalled servers" "ms" "$stall" "same heartbeat, idle" "$stall_idle" abs\<=50
  row "  the same, less sleep and processor waits" "ms" "$held" "same heartbeat, idle" "$held_idle" abs\<=50
fi
if want listener; then
  read -r off_cpu off_cpu_min off_cpu_max < <(stats "$lw/fig.zel.off" 1)
  read -r on_cpu on_cpu_min on_cpu_max < <(stats "$lw/fig.zel.on" 1)
  read -r vlc_cpu vlc_cpu_min vlc_cpu_max < <(stats "$lw/fig.cvlc" 1)
  read -r off_wak off_wak_min off_wak_max < <(stats "$lw/fig.zel.off" 2)
  read -r on_wak on_wak_min on_wak_max < <(stats "$lw/fig.zel.on" 2)
  read -r vlc_wak vlc_wak_min vlc_wak_max < <(stats "$lw/fig.cvlc" 2)
  read -r off_rss off_rss_min off_rss_max < <(stats "$lw/fig.zel.off" 3)
  read -r peer_rss peer_rss_min peer_rss_max < <(stats "$lw/rss.peer" 1)
  read -r vlc_rss vlc_rss_min vlc_rss_max < <(stats "$lw/fig.cvlc" 3)
  read -r bare_rss bare_rss_min bare_rss_max < <(stats "$lw/rss.bare" 1)
  read -r off_all off_all_min off_all_max < <(stats "$lw/fig.zel.off" 4)
  read -r vlc_all vlc_all_min vlc_all_max < <(stats "$lw/fig.cvlc" 4)
  read -r events events_min events_max < <(stats "$lw/fig.zel.on" 6)
  row "CPU, ${seconds} s of a live station, playing" "s" "$off_cpu" "cvlc, same address and sink" "$vlc_cpu" 1.0 \
    "$(range "$off_cpu_min" "$off_cpu_max")" "$(range "$vlc_cpu_min" "$vlc_cpu_max")"
  row "  the same, accessibility bridge on" "s" "$on_cpu" "cvlc, same address and sink" "$vlc_cpu" 1.1 \
    "$(range "$on_cpu_min" "$on_cpu_max")" "$(range "$vlc_cpu_min" "$vlc_cpu_max")"
  row "wake-ups while playing" "/s" "$off_wak" "cvlc, same address and sink" "$vlc_wak" 1.0 \
    "$(range "$off_wak_min" "$off_wak_max")" "$(range "$vlc_wak_min" "$vlc_wak_max")"
  row "  the same, accessibility bridge on" "/s" "$on_wak" "cvlc, same address and sink" "$vlc_wak" - \
    "$(range "$on_wak_min" "$on_wak_max")" "$(range "$vlc_wak_min" "$vlc_wak_max")"
  row "resident memory after ${seconds} s playing" "MiB" "$(kib_mib "$off_rss")" "bare window + cvlc, summed" \
    "$(kib_mib "$peer_rss")" 1.0 "$(mib_range "$off_rss_min" "$off_rss_max")" "$(mib_range "$peer_rss_min" "$peer_rss_max")"
  row "CPU from process start to the stretch's end" "s" "$off_all" "cvlc" "$vlc_all" - \
    "$(range "$off_all_min" "$off_all_max")" "$(range "$vlc_all_min" "$vlc_all_max")"
fi
cat <<NOTES
Notes: medians, (least-most) beside them where the row has them; runs alternate between Zelmiran and its peer.
NOTES
if want startup; then cat <<NOTES
 - start-up ($runs runs): process start to the X server mapping a window titled "Zelmiran" (the splash; the bare window and the bare splash have its size), under Xvfb, read by bench/map_timer from the X server's map events.
   The bare splash also decodes the splash's JPEG and draws one shaped Arabic line over it, as the splash does.
NOTES
fi
if want idle; then cat <<NOTES
 - idle memory ($mem_runs runs): VmRSS 2 s after the window is shown: Zelmiran's "-Zelmiran-" window (the real program, libVLC instance made), bare_window, VLC 3's Qt interface (Qt 5, own empty settings).
Where the idle memory goes (MiB, last run):
 Zelmiran: $(breakdown "$work/smaps.zel" 2>/dev/null)
 bare:     $(breakdown "$work/smaps.bare" 2>/dev/null)
 vlc -I qt: $(breakdown "$work/smaps.vlc" 2>/dev/null)
 Zelmiran beyond the bare window: $(beyond "$work/smaps.zel" "$work/smaps.bare" 14 2>/dev/null)
NOTES
fi
if want compare; then cat <<NOTES
 - playing, engine alone ($cpu_runs x ${seconds} s): whole-process CPU (user + system) and VmHWM from start to ${seconds} s ("once started": the CPU after the first 10 s, scaled to ${seconds} s); every player decodes to an output that discards:
   Zelmiran = bench_listen (the player widget shown in a window, Zelmiran's libVLC engine, --aout=adummy), cvlc --aout=adummy, mpv --no-config --no-video --ao=null.
   Not playing at the end (should be 0): zelmiran $(get not_playing zelmiran), cvlc $(get not_playing cvlc), mpv $(get not_playing mpv).
 - first samples ($first_runs runs): from giving the address to the first non-silent decoded sample (|s| > 64): Zelmiran's engine with a fresh player (the test tap on libVLC's
   audio callbacks) against an idle cvlc given "add URL" on its command interface, its afile output (s16) polled every 0.5 ms; network caching 400 ms against cvlc's default 1000 ms.
NOTES
fi
if want stall; then cat <<NOTES
 - stall ($mem_runs runs): bench_player's 5 ms heartbeat while setting, stopping and replacing addresses of a never-answering and a mid-body-stalling server; the peer column is the same heartbeat idle, the machine's own noise.
   The second row takes off, within each gap, the time the thread slept in the event loop past the tick and the time it waited for a processor
   (/proc/thread-self/schedstat): what Zelmiran itself held the thread for.
Live stream fell back to buffering once playing (bench_player, $mem_runs runs x 3 x 3 s): $rebuffers times
NOTES
fi
if want listener; then cat <<NOTES
 - a live station ($listen_runs runs of each): the real program (splash, then main; station 3 pressed with xdotool) and cvlc with its default options, each given the station's
   address $station (an ASX playlist naming an endless 128 kbit/s ICY stream with a title every 16000 bytes), each playing into one PulseAudio null sink.
   Measured from outside once its stream plays in the sink (pactl list sink-inputs), for ${seconds} s: CPU = utime + stime of /proc/PID/stat; wake-ups = voluntary
   context switches over /proc/PID/task/*/status, per second; memory = VmRSS at the end. A run counts only if its sink input still plays at the end and the
   sink's monitor carries sound then. Bridge off: a session bus, no accessibility bus. Bridge on: QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1, an accessibility bus
   (at-spi-bus-launcher on the session bus) and a screen reader's stand-in (a11y_listener) listening to every event; accessibility events it received while
   the station played: $events /s $(range "$events_min" "$events_max"). cvlc runs as $( [ ${#peer_user[@]} -eq 0 ] && echo "this user" || echo nobody ), in an empty home, with a session bus of its own.
   Memory peer: bare_window (2 s after shown) plus cvlc after ${seconds} s, same run: $(kib_mib "$bare_rss") MiB + $(kib_mib "$vlc_rss") MiB (medians).
   Failed runs (not counted): zelmiran bridge off $(failed zel.off), bridge on $(failed zel.on), cvlc $(failed cvlc).
Where the playing time goes, thread by thread (last run; tid, name, CPU over the ${seconds} s, wake-ups/s, involuntary switches/s):
 Zelmiran, bridge off:
$(per_thread "$(cat "$lw/last.zel.off" 2>/dev/null)")
 Zelmiran, bridge on:
$(per_thread "$(cat "$lw/last.zel.on" 2>/dev/null)")
 cvlc:
$(per_thread "$(cat "$lw/last.cvlc" 2>/dev/null)")
NOTES
fi
if want longlisten; then
  cat "$work/longlisten" 2>/dev/null || true
  cat <<NOTES
 - long listen: bench_long_listen (see bench/README.md): a station through two Icecast restarts and a stopped process, a surah through
   restarts every 4 minutes and a pause; seconds heard twice or skipped, silence outside the outages, bytes fetched twice, memory growth.
NOTES
fi
