#!/usr/bin/env bash
# The whole game as a process, against the floor window (tests/support/e2e/floor.cpp: the
# least a Qt program does to repaint a 32 x 32 window every 80 ms), both on one
# private Xvfb under openbox, side by side for the same stretch of time.
#
#   bench/measure.sh BUILD_DIR [SECONDS]
#
# Builds nothing: BUILD_DIR must hold quibbet, tests/support/e2e/quibbet_floor and
# bench/quibbet_frame_watch. Prints per program:
#   - start: the time from exec to the first whole frame on the screen, read
#     back from the root window's pixels at the window's place (the watcher
#     polls every 0.5 ms), and the CPU time spent until then;
#   - CPU seconds per 1000 ticks while running (utime + stime from
#     /proc/PID/stat over the measured stretch, divided by the ticks counted
#     in it). Ticks are counted on the screen: the floor's marker moves one
#     cell per tick, the game's player one pixel per playing tick, so every
#     step is counted even when a poll misses a frame. The floor also reports
#     its own count on exit, as a check of the method; the nominal count is
#     SECONDS / 80 ms;
#     The same figure from the threads' schedstat (nanoseconds) is printed
#     under it: /proc/PID/stat counts in clock ticks of 10 ms;
#     A game tick that loses a life also draws 9 frames of the loss animation
#     and waits 2 s; the player's returns to the start are printed, so those
#     frames can be told from the ticks;
#   - peak resident memory (VmHWM from /proc/PID/status);
# and the ratios game / floor. The game is kept playing: Escape once (lives
# 49) and Enter every half second, which starts every stage and every new
# game and is ignored during play. QUIBBET_MEASURE_KEEP=1 keeps the folder
# with the programs' and the watchers' output.
set -euo pipefail

build=${1:?usage: bench/measure.sh BUILD_DIR [SECONDS]}
seconds=${2:-20}
build=$(cd "$build" && pwd)
game_bin=$build/quibbet
floor_bin=$build/tests/support/e2e/quibbet_floor
watch_bin=$build/bench/quibbet_frame_watch
for f in "$game_bin" "$floor_bin" "$watch_bin"; do
  [ -x "$f" ] || { echo "missing $f: build it first (cmake --build $build)" >&2; exit 2; }
done
for tool in Xvfb openbox xdotool xprop; do
  command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/quibbet-measure-XXXXXX")
pids=()
cleanup() {
  local p
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    p=${pids[i]}
    kill "$p" 2>/dev/null || true
  done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  if [ -n "${QUIBBET_MEASURE_KEEP:-}" ]; then echo "kept: $work" >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT

hz=$(getconf CLK_TCK)
now_ns() { date +%s%N; }
cpu_ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }  # utime + stime
# The same to the nanosecond: the time on CPU of every thread the process has
# now (first field of /proc/PID/task/*/schedstat).
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%d", s }'; }
peak_kb() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status"; }
wait_for() { # wait_for SECONDS COMMAND...: polls the command until it succeeds
  local until=$(($(date +%s) + $1)); shift
  until "$@"; do
    [ "$(date +%s)" -lt "$until" ] || return 1
    sleep 0.05
  done
}

# ---- one X server, on a display it picks itself, and a window manager
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -dpi 96 -nocursor -noreset \
  3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
wait_for 20 grep -q . "$work/display" || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=:$(head -n1 "$work/display")
export QT_QPA_PLATFORM=xcb
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR QT_ENABLE_HIGHDPI_SCALING XAUTHORITY \
  WAYLAND_DISPLAY SESSION_MANAGER

cat >"$work/rc.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
</openbox_config>
XML
HOME=$work XDG_CONFIG_HOME=$work openbox --config-file "$work/rc.xml" --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
wait_for 20 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK _NET_WORKAREA 2>/dev/null | grep -q "WORKAREA(CARDINAL)"' ||
  { echo "openbox did not start" >&2; exit 1; }
sleep 0.5  # it names itself a moment before it manages the first window

# ---- each program from a folder of its own: no settings file, a private
# runtime folder
start() { # start NAME BINARY KIND [ARGS...]: sets <NAME>_pid and <NAME>_watch
  local name=$1 bin=$2 kind=$3 dir=$work/$1
  shift 3
  mkdir -m 700 "$dir"
  cp "$bin" "$dir/"
  local t0
  t0=$(now_ns)
  XDG_RUNTIME_DIR=$dir "$dir/$(basename "$bin")" "$@" >"$dir/out" 2>"$dir/err" &
  local pid=$!
  pids+=($pid)
  "$watch_bin" "$kind" "$pid" "$t0" >"$dir/watch" 2>"$dir/watch.err" &
  pids+=($!)
  printf -v "${name}_pid" %s "$pid"
  printf -v "${name}_watch" %s "$!"
}
first_frame() { awk '/^first_frame_ms/ { print $2 }' "$work/$1/watch"; }

# The game stands centred; the floor a little way off, clear of it.
start floor "$floor_bin" floor 100 100
wait_for 30 grep -q first_frame_ms "$work/floor/watch" || { echo "no first frame from the floor" >&2; exit 1; }
floor_start_cpu=$(cpu_ticks "$floor_pid")
start game "$game_bin" game
wait_for 30 grep -q first_frame_ms "$work/game/watch" || { echo "no first frame from the game" >&2; exit 1; }
game_start_cpu=$(cpu_ticks "$game_pid")
for p in floor game; do
  [ "$(first_frame $p)" != none ] || { echo "the $p's first frame never showed" >&2; exit 1; }
done

# ---- the measured stretch: both running side by side, the game in play
floor_cpu0=$(cpu_ticks "$floor_pid")
game_cpu0=$(cpu_ticks "$game_pid")
floor_ns0=$(cpu_ns "$floor_pid")
game_ns0=$(cpu_ns "$game_pid")
kill -USR1 "$floor_watch" "$game_watch"
t0=$(now_ns)
xdotool key Escape
xdotool key Return
end=$((t0 + seconds * 1000000000))
while [ "$(now_ns)" -lt "$end" ]; do
  sleep 0.5
  xdotool key Return
done
t1=$(now_ns)
floor_cpu1=$(cpu_ticks "$floor_pid")
game_cpu1=$(cpu_ticks "$game_pid")
floor_ns1=$(cpu_ns "$floor_pid")
game_ns1=$(cpu_ns "$game_pid")
floor_peak=$(peak_kb "$floor_pid")
game_peak=$(peak_kb "$game_pid")

kill -TERM "$floor_watch" "$game_watch"
wait "$floor_watch" "$game_watch" 2>/dev/null || true
kill -TERM "$floor_pid"
wait "$floor_pid" 2>/dev/null || true
kill -TERM "$game_pid" 2>/dev/null || true
floor_seen=$(awk '/^ticks/ { print $2 }' "$work/floor/watch")
game_seen=$(awk '/^ticks/ { print $2 }' "$work/game/watch")
floor_own=$(awk '/^ticks/ { print $2 }' "$work/floor/out")
game_resets=$(awk '/^resets/ { print $2 }' "$work/game/watch")

awk -v hz="$hz" -v secs="$(( (t1 - t0) / 1000000 ))" \
    -v fs="$floor_start_cpu" -v gs="$game_start_cpu" \
    -v ff="$(first_frame floor)" -v gf="$(first_frame game)" \
    -v f0="$floor_cpu0" -v f1="$floor_cpu1" -v g0="$game_cpu0" -v g1="$game_cpu1" \
    -v fn="$((floor_ns1 - floor_ns0))" -v gn="$((game_ns1 - game_ns0))" \
    -v fp="$floor_peak" -v gp="$game_peak" \
    -v ft="$floor_seen" -v gt="$game_seen" -v fo="${floor_own:-?}" -v gr="${game_resets:-0}" '
function per1000(cpu, ticks) { return ticks > 0 ? cpu / hz / ticks * 1000 : -1 }
BEGIN {
  fc = per1000(f1 - f0, ft); gc = per1000(g1 - g0, gt)
  printf "measured stretch: %.1f s side by side (nominal ticks at 80 ms: %d)\n", secs / 1000, secs / 80
  printf "%-36s %12s %12s %10s\n", "", "game", "floor", "game/floor"
  printf "%-36s %12.1f %12.1f %10.2f\n", "exec to first frame on screen (ms)", gf, ff, gf / ff
  printf "%-36s %12.2f %12.2f %10.2f\n", "CPU until the first frame (s)", gs / hz, fs / hz, (fs > 0 ? gs / fs : 0)
  printf "%-36s %12d %12d\n", "ticks counted on screen", gt, ft
  printf "%-36s %12s %12s\n", "ticks the program counted itself", "-", fo
  printf "%-36s %12d %12s\n", "player put back at the start", gr, "-"
  printf "%-36s %12.2f %12.2f\n", "CPU while running (s)", (g1 - g0) / hz, (f1 - f0) / hz
  printf "%-36s %12.3f %12.3f %10.2f\n", "CPU s per 1000 ticks", gc, fc, (fc > 0 ? gc / fc : 0)
  gn1 = gt > 0 ? gn / 1e9 / gt * 1000 : -1; fn1 = ft > 0 ? fn / 1e9 / ft * 1000 : -1
  printf "%-36s %12.3f %12.3f %10.2f\n", "  the same from schedstat (ns)", gn1, fn1, (fn1 > 0 ? gn1 / fn1 : 0)
  printf "%-36s %12d %12d %10.2f\n", "peak resident memory, VmHWM (KiB)", gp, fp, gp / fp
}'
