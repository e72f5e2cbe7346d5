#!/usr/bin/env bash
# Zelmiran beside other players, in one table. Builds what it needs in a
# Release tree (build-bench/, or $ZELMIRAN_BENCH_BUILD), installs the peers
# from Debian when missing (vlc-bin for cvlc, vlc for VLC's Qt interface, mpv,
# xvfb), then measures everything in this one run under an X server of its
# own, on 127.0.0.1 only, and prints the table. See bench/README.md.
# usage: bench/run-all.sh [--seconds 60] [--runs 7] [--cpu-runs 3] [--first-runs 5]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${ZELMIRAN_BENCH_BUILD:-$root/build-bench}
seconds=60     # live stream played for the CPU figure
runs=7         # start-up runs (idle memory and stall: half as many, at least 3)
cpu_runs=3
first_runs=5
while [ $# -gt 0 ]; do
  case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --cpu-runs) cpu_runs=$2; shift 2 ;;
    --first-runs) first_runs=$2; shift 2 ;;
    *) echo "usage: $0 [--seconds 60] [--runs 7] [--cpu-runs 3] [--first-runs 5]" >&2; exit 2 ;;
  esac
done

if [ -z "${ZELMIRAN_UNDER_XVFB:-}" ]; then
  # The peers, from Debian; nothing when they are there.
  missing=()
  command -v cvlc >/dev/null || missing+=(vlc-bin)
  dpkg -s vlc-plugin-qt >/dev/null 2>&1 || missing+=(vlc)
  command -v mpv >/dev/null || missing+=(mpv)
  command -v xvfb-run >/dev/null || missing+=(xvfb)
  command -v xwininfo >/dev/null || missing+=(x11-utils)
  command -v setpriv >/dev/null || missing+=(util-linux)
  if [ ${#missing[@]} -gt 0 ]; then
    as_root=(); [ "$(id -u)" -eq 0 ] || as_root=(sudo)
    echo "installing ${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}" >&2 ||
      { "${as_root[@]}" apt-get update >&2 && "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}" >&2; }
  fi
  [ -f "$build/CMakeCache.txt" ] ||
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELMIRAN_BUILD_TESTS=OFF >&2
  cmake --build "$build" -j2 --target zelmiran bare_window map_timer bench_player bench_listen bench_compare bench_soak bench_server >&2
  # -ac: VLC's Qt interface runs as another user when we are root.
  exec env ZELMIRAN_UNDER_XVFB=1 xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp -ac" \
    "$0" --seconds "$seconds" --runs "$runs" --cpu-runs "$cpu_runs" --first-runs "$first_runs"
fi
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

work=$(mktemp -d)
chmod 777 "$work"
trap 'rm -rf "$work"' EXIT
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

# 1. Start to splash mapped, alternating with the bare window.
log "start-up, $runs runs each"
: >"$work/start.zel"; : >"$work/start.bare"
for _ in $(seq "$runs"); do
  time_to_window Zelmiran "$build/src/zelmiran" >>"$work/start.zel" || true
  time_to_window Zelmiran "$build/bench/bare_window" >>"$work/start.bare" || true
done
start_zel=$(median <"$work/start.zel"); start_bare=$(median <"$work/start.bare")

# 2. Idle memory: main shown, the bare window, VLC's Qt interface.
mem_runs=$(( (runs + 1) / 2 )); [ $mem_runs -ge 3 ] || mem_runs=3
log "idle memory, $mem_runs runs each"
: >"$work/rss.zel"; : >"$work/rss.bare"; : >"$work/rss.vlc"
for _ in $(seq "$mem_runs"); do
  idle_rss -Zelmiran- zel "$build/src/zelmiran" >>"$work/rss.zel" || true
  idle_rss Zelmiran bare "$build/bench/bare_window" >>"$work/rss.bare" || true
  idle_rss "VLC media player" vlc "${as_peer[@]}" vlc -I qt --no-qt-privacy-ask >>"$work/rss.vlc" || true
done
rss_zel=$(median <"$work/rss.zel"); rss_bare=$(median <"$work/rss.bare"); rss_vlc=$(median <"$work/rss.vlc")

# 3. UI-thread stalls (bench_player; its own playback stretch kept short).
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

# 4. First samples and the cost of playing, beside cvlc and mpv.
log "first samples ($first_runs runs) and $seconds s of a live stream ($cpu_runs runs) beside cvlc and mpv"
"$build/bench/bench_compare" --listen "$build/bench/bench_listen" --seconds "$seconds" --runs "$cpu_runs" \
  --first-runs "$first_runs" >"$work/compare"
get() { awk -v k="$1" -v w="$2" '$1 == k && $2 == w {print $3; exit}' "$work/compare"; }
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

# The table.
kib_mib() { awk -v k="$1" 'BEGIN {printf "%.1f", k / 1024}'; }
row() {  # figure unit zelmiran peer-name peer-value goal(<=x, or "abs<=N") 
  awk -v f="$1" -v u="$2" -v z="$3" -v p="$4" -v v="$5" -v g="$6" 'BEGIN {
    num = "^[0-9]+([.][0-9]+)?$"
    zok = (z ~ num); vok = (v ~ num)
    if (!zok) z = "none"
    if (!vok) v = "none"
    ratio = (zok && vok && v + 0 > 0) ? sprintf("%.2f", z / v) : "-"
    met = "-"
    if (g ~ /^abs<=/) { lim = substr(g, 6); met = !zok ? "no figure" : (z + 0 <= lim + 0) ? "met" : "NOT met"; g = "<= " lim " " u }
    else if (g != "-") { met = (ratio == "-") ? "no figure" : (ratio + 0 <= g + 0) ? "met" : "NOT met"; g = "<= " g "x" }
    printf "%-44s %10s %-26s %10s %7s  %-10s %s\n", f " (" u ")", z, p, v, ratio, g, met
  }'
}
echo
echo "Zelmiran beside its peers, $(date -u +%Y-%m-%dT%H:%MZ), $(nproc) cores, load average $load_before before, $load_after after"
printf "%-44s %10s %-26s %10s %7s  %-10s %s\n" "figure" "Zelmiran" "peer" "peer" "ratio" "goal" ""
row "start to splash mapped" "ms" "$start_zel" "bare Qt 6 window" "$start_bare" 1.2
row "resident memory, main shown, idle" "MiB" "$(kib_mib "$rss_zel")" "bare Qt 6 window" "$(kib_mib "$rss_bare")" 1.6
row "resident memory, main shown, idle" "MiB" "$(kib_mib "$rss_zel")" "vlc -I qt, idle" "$(kib_mib "$rss_vlc")" 0.5
row "CPU, ${seconds} s of a 128 kbit/s live stream" "s" "$(get cpu zelmiran)" "cvlc" "$(get cpu cvlc)" 1.0
row "CPU, ${seconds} s of a 128 kbit/s live stream" "s" "$(get cpu zelmiran)" "mpv" "$(get cpu mpv)" -
row "  the same once started (from 10 s, scaled)" "s" "$(get cpu_steady zelmiran)" "cvlc" "$(get cpu_steady cvlc)" -
row "  the same once started (from 10 s, scaled)" "s" "$(get cpu_steady zelmiran)" "mpv" "$(get cpu_steady mpv)" -
row "peak memory, same ${seconds} s" "MiB" "$(get peak zelmiran)" "cvlc" "$(get peak cvlc)" -
row "peak memory, same ${seconds} s" "MiB" "$(get peak zelmiran)" "mpv" "$(get peak mpv)" -
row "set address -> first samples, MP3 file" "s" "$(get first_file zelmiran)" "cvlc, default options" "$(get first_file cvlc)" -
row "set address -> first samples, live" "s" "$(get first_live zelmiran)" "cvlc, default options" "$(get first_live cvlc)" 0.6
row "longest UI-thread gap, hung/stalled servers" "ms" "$stall" "same heartbeat, idle" "$stall_idle" abs\<=50
row "  the same, less sleep and processor waits" "ms" "$held" "same heartbeat, idle" "$held_idle" abs\<=50
cat <<EOF
Notes: medians; start-up of $runs runs, idle memory and stalls of $mem_runs, playing of $cpu_runs x ${seconds} s, first samples of $first_runs; runs alternate between Zelmiran and its peer.
 - start-up: process start to the X server mapping a window titled "Zelmiran" (the splash; the bare window has its size), under Xvfb, read by bench/map_timer from the X server's map events.
 - idle memory: VmRSS 2 s after the window is shown: Zelmiran's "-Zelmiran-" window (the real program, libVLC instance made), bare_window, VLC 3's Qt interface (Qt 5, own empty settings).
 - playing: whole-process CPU (user + system) and VmHWM from start to ${seconds} s ("once started": the CPU after the first 10 s, scaled to ${seconds} s); no sound card, so every player decodes to an output that discards:
   Zelmiran = bench_listen (the player widget shown in a window, Zelmiran's libVLC engine, --aout=adummy), cvlc --aout=adummy, mpv --no-config --no-video --ao=null.
   Not playing at the end (should be 0): zelmiran $(get not_playing zelmiran), cvlc $(get not_playing cvlc), mpv $(get not_playing mpv).
 - first samples: from giving the address to the first non-silent decoded sample (|s| > 64): Zelmiran's engine with a fresh player (the test tap on libVLC's
   audio callbacks) against an idle cvlc given "add URL" on its command interface, its afile output (s16) polled every 0.5 ms; network caching 400 ms against cvlc's default 1000 ms.
 - stall: bench_player's 5 ms heartbeat while setting, stopping and replacing addresses of a never-answering and a mid-body-stalling server; the peer column is the same heartbeat idle, the machine's own noise.
   The second row takes off, within each gap, the time the thread slept in the event loop past the tick and the time it waited for a processor
   (/proc/thread-self/schedstat): what Zelmiran itself held the thread for.
Where the idle memory goes (MiB, last run):
 Zelmiran: $(breakdown "$work/smaps.zel" 2>/dev/null)
 bare:     $(breakdown "$work/smaps.bare" 2>/dev/null)
 vlc -I qt: $(breakdown "$work/smaps.vlc" 2>/dev/null)
 Zelmiran beyond the bare window: $(beyond "$work/smaps.zel" "$work/smaps.bare" 14 2>/dev/null)
Live stream fell back to buffering once playing (bench_player, $mem_runs runs x 3 x 3 s): $rebuffers times
EOF
