#!/usr/bin/env bash
# The whole game as a process, beside two floors: the Qt floor window
# (tests/support/e2e/floor.cpp, the least a Qt program does to show a 32 x 32 image every
# 80 ms) and the Xlib floor (tests/support/e2e/xlib_floor.cpp, the same picture put
# straight through Xlib). Each program runs on an X server of its own (Xvfb
# under openbox), so the server's work for it can be counted and nothing else
# loads that server; the three run side by side over the same stretch of time.
#
#   bench/measure.sh BUILD_DIR [PLAY_SECONDS [QUIET_SECONDS [RUNS]]]
#
# Builds nothing: BUILD_DIR must hold quibbet, tests/support/e2e/quibbet_floor,
# tests/support/e2e/quibbet_xlib_floor and bench/quibbet_frame_watch. Defaults: 20 s of
# play, 8 s quiet, 3 runs. Each run starts the three programs one after the
# other, each once its predecessor's first frame is on the screen, in an order
# that turns round from one run to the next; then a quiet stretch (no key: the
# game waits at "Start!") and a playing stretch (the watcher presses Escape,
# then Enter whenever the game waits for a start). Per program and run:
#   - exec to first frame: from just before exec until the window's pixels,
#     read back from the server every 0.5 ms, show a whole first frame;
#   - per clean tick: client CPU and X server CPU (schedstat of every thread,
#     to the nanosecond) and wakeups (voluntary context switches of every
#     thread). A clean tick runs from one frame to the next when both show the
#     figure one step apart, at most 200 ms apart, with no key sent in that
#     interval or the one before (a key's release can be read after the frame
#     its press brought): a lost life's animation and plate, a stage's plates
#     and a start are the rest, reported apart. quibbet_frame_watch reads the
#     frames from the server's framebuffer file (Xvfb -fbdir), so it asks the
#     server for nothing while it counts;
#   - quiet: client and server CPU and wakeups per second with no key;
#   - private memory: Private_Clean + Private_Dirty from
#     /proc/PID/smaps_rollup at the end of play.
# It prints the median of the runs and the game's ratios to the floors.
# QUIBBET_MEASURE_BESIDE=PROGRAM measures another build of the game in the
# Qt floor's place (see below). QUIBBET_MEASURE_FLOOR=direct puts the Qt floor
# built to show its frame as the game does (quibbet_floor_direct: no backing
# store, the image put straight on the toolkit's connection) in that place:
# what the toolkit's loop costs, under the game's own work.
# QUIBBET_MEASURE_KEEP=1 keeps the folder with every program's and watcher's
# output. QUIBBET_MEASURE_INI=FILE puts a copy of FILE (holes kept) beside the
# game as its settings file, so that a start with it can be set beside a start
# without one.
set -euo pipefail

build=${1:?usage: bench/measure.sh BUILD_DIR [PLAY_SECONDS [QUIET_SECONDS [RUNS]]]}
play=${2:-20}
quiet=${3:-8}
runs=${4:-3}
build=$(cd "$build" && pwd)
declare -A bin=([game]=$build/quibbet [qt]=$build/tests/support/e2e/quibbet_floor
  [xlib]=$build/tests/support/e2e/quibbet_xlib_floor)
declare -A kind=([game]=game [qt]=floor [xlib]=floor)
declare -A where=([game]="" [qt]="100 100" [xlib]="100 100")
middle="Qt floor" heading="game/Qt"
if [ "${QUIBBET_MEASURE_FLOOR:-}" = direct ]; then
  bin[qt]=$build/tests/support/e2e/quibbet_floor_direct
  middle="Qt put fl" heading="game/Qtp"
fi
# QUIBBET_MEASURE_BESIDE=PROGRAM puts another build of the game in the Qt
# floor's place: a change is measured against the game without it in the same
# stretch of time, which a figure from another run on a shared machine is not.
if [ -n "${QUIBBET_MEASURE_BESIDE:-}" ]; then
  bin[qt]=$(realpath "$QUIBBET_MEASURE_BESIDE")
  kind[qt]=game
  where[qt]=""
  middle="beside" heading="game/bes"
fi
watch_bin=$build/bench/quibbet_frame_watch
for f in "${bin[@]}" "$watch_bin"; do
  [ -x "$f" ] || { echo "missing $f: build it first (cmake --build $build)" >&2; exit 2; }
done
for tool in Xvfb openbox xprop; do
  command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/quibbet-measure-XXXXXX")
# The framebuffers live in memory: a file on disk would be written back as the
# screen changes.
fbroot=$(mktemp -d "$( [ -d /dev/shm ] && echo /dev/shm || echo "$work")/quibbet-measure-fb-XXXXXX")
pids=()
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  for i in "${pids[@]}"; do wait "$i" 2>/dev/null || true; done
  rm -rf "$fbroot"
  if [ -n "${QUIBBET_MEASURE_KEEP:-}" ]; then echo "kept: $work" >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT

now_ns() { date +%s%N; }
wait_for() { # wait_for SECONDS COMMAND...: polls the command until it succeeds
  local until=$(($(date +%s) + $1)); shift
  until "$@"; do
    [ "$(date +%s)" -lt "$until" ] || return 1
    sleep 0.02
  done
}
private_kb() { awk '/^Private_(Clean|Dirty):/ { s += $2 } END { print s + 0 }' "/proc/$1/smaps_rollup"; }
dirty_kb() { awk '/^Private_Dirty:/ { print $2 }' "/proc/$1/smaps_rollup"; }

# The window manager as the end-to-end harness sets it up.
cat >"$work/rc.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
  <margins><top>0</top><bottom>0</bottom><left>0</left><right>0</right></margins>
</openbox_config>
XML

# session DIR: an Xvfb on a display it picks itself, its framebuffer in a
# file in memory, and openbox on it; sets session_display, session_server (the
# server's pid) and session_fb (the framebuffer file).
session() {
  local dir=$1
  mkdir -p "$dir" "$fbroot/${dir#"$work"/}"
  chmod 700 "${dir%/*}"  # the program's runtime folder
  session_fb=$fbroot/${dir#"$work"/}/Xvfb_screen0
  Xvfb -displayfd 3 -screen 0 1024x768x24 -fbdir "${session_fb%/*}" -nolisten tcp -dpi 96 -nocursor -noreset \
    3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
  session_server=$!
  pids+=("$session_server")
  wait_for 20 grep -q . "$dir/display" || { echo "Xvfb did not start" >&2; cat "$dir/xvfb.log" >&2; exit 1; }
  session_display=:$(head -n1 "$dir/display")
  DISPLAY=$session_display HOME=$dir XDG_CONFIG_HOME=$dir \
    openbox --config-file "$work/rc.xml" --sm-disable >"$dir/openbox.log" 2>&1 &
  pids+=($!)
  wait_for 20 sh -c "DISPLAY=$session_display xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'" ||
    { echo "openbox did not start" >&2; exit 1; }
}

unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR QT_ENABLE_HIGHDPI_SCALING XAUTHORITY \
  WAYLAND_DISPLAY SESSION_MANAGER

results=$work/results  # lines: RUN PROGRAM NAME VALUE
: >"$results"
record() { echo "$1 $2 $3 $4" >>"$results"; }

for ((run = 1; run <= runs; run++)); do
  if ((run % 2)); then order=(game qt xlib); else order=(xlib qt game); fi
  declare -A display=() server=() fb=() pid=() watcher=()
  for p in "${order[@]}"; do
    session "$work/$run/$p/x"
    display[$p]=$session_display
    server[$p]=$session_server
    fb[$p]=$session_fb
  done
  sleep 0.5  # openbox names itself a moment before it manages the first window
  # Each program from a folder of its own: no settings file (unless
  # QUIBBET_MEASURE_INI gives the game one), a private runtime folder. The next
  # starts once this one's first frame is on the screen.
  for p in "${order[@]}"; do
    dir=$work/$run/$p
    cp "${bin[$p]}" "$dir/"
    # A file just written is dirty in the page cache until it is written
    # back, and smaps counts the program's own pages of it as private dirty
    # memory: the game's binary is ten times the floors'.
    sync "$dir/$(basename "${bin[$p]}")"
    if [ "${kind[$p]}" = game ] && [ -n "${QUIBBET_MEASURE_INI:-}" ]; then
      cp --sparse=always "$QUIBBET_MEASURE_INI" "$dir/$(basename "${bin[$p]}").ini"
    fi
    t0=$(now_ns)
    # shellcheck disable=SC2086 # where[] holds two numbers or nothing
    DISPLAY=${display[$p]} QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$dir \
      "$dir/$(basename "${bin[$p]}")" ${where[$p]} >"$dir/out" 2>"$dir/err" &
    pid[$p]=$!
    pids+=("${pid[$p]}")
    DISPLAY=${display[$p]} "$watch_bin" "${kind[$p]}" "${pid[$p]}" "${server[$p]}" "${fb[$p]}" "$t0" >"$dir/watch" 2>"$dir/watch.err" &
    watcher[$p]=$!
    pids+=("${watcher[$p]}")
    wait_for 30 grep -qs '^start_cpu_ns' "$dir/watch" ||
      { echo "run $run: no first frame from $p" >&2; cat "$dir/watch" "$dir/err" >&2; exit 1; }
  done
  kill -USR1 "${watcher[@]}"
  sleep "$quiet"
  kill -USR2 "${watcher[@]}"
  sleep "$play"
  for p in "${order[@]}"; do
    record "$run" "$p" private_kb "$(private_kb "${pid[$p]}")"
    record "$run" "$p" dirty_kb "$(dirty_kb "${pid[$p]}")"
  done
  kill -TERM "${watcher[@]}"
  wait "${watcher[@]}" 2>/dev/null || true
  for p in "${order[@]}"; do
    kill -TERM "${pid[$p]}" 2>/dev/null || true
    wait "${pid[$p]}" 2>/dev/null || true
    kill -TERM "${server[$p]}" 2>/dev/null || true
    dir=$work/$run/$p
    awk -v run="$run" -v p="$p" '
      /^first_frame_ms/ { print run, p, "first_ms", $2 }
      /^start_cpu_ns/ { print run, p, "start_cpu_ms", $2 / 1e6 }
      /^stretch/ {
        for (i = 1; i < NF; i += 2) v[$i] = $(i + 1)
        if (v["stretch"] == "quiet") {
          s = v["seconds"]
          print run, p, "quiet_client_ms_s", v["client_ns"] / 1e6 / s
          print run, p, "quiet_server_ms_s", v["server_ns"] / 1e6 / s
          print run, p, "quiet_wakeups_s", v["wakeups"] / s
        } else {
          t = v["clean_ticks"]
          print run, p, "clean_ticks", t
          if (t > 0) {
            print run, p, "client_us", v["clean_client_ns"] / 1e3 / t
            print run, p, "server_us", v["clean_server_ns"] / 1e3 / t
            print run, p, "both_us", (v["clean_client_ns"] + v["clean_server_ns"]) / 1e3 / t
            print run, p, "wakeups_tick", v["clean_wakeups"] / t
          }
          print run, p, "play_wakeups_s", v["wakeups"] / v["seconds"]
          print run, p, "rest_frames", v["rest_frames"]
          print run, p, "rest_s", v["rest_ns"] / 1e9
          print run, p, "rest_ms", (v["rest_client_ns"] + v["rest_server_ns"]) / 1e6
        }
      }' "$dir/watch" >>"$results"
  done
  unset display server fb pid watcher
done

awk -v runs="$runs" -v play="$play" -v quiet="$quiet" -v middle="$middle" -v heading="$heading" '
function median(key,    n, i, j, t, a) {
  n = split(vals[key], a, " ")
  if (n == 0) return ""
  for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
  return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
}
function cell(p, name, fmt,    m) { m = median(p SUBSEP name); return m == "" ? "-" : sprintf(fmt, m) }
function ratio(name, other,    a, b) {
  a = median("game" SUBSEP name); b = median(other SUBSEP name)
  return (a == "" || b == "" || b == 0) ? "-" : sprintf("%.2f", a / b)
}
function row(label, name, fmt, withRatio) {
  printf "%-38s %10s %10s %10s %8s %8s\n", label, cell("game", name, fmt), cell("qt", name, fmt),
    cell("xlib", name, fmt), withRatio ? ratio(name, "qt") : "", withRatio ? ratio(name, "xlib") : ""
}
{ vals[$2 SUBSEP $3] = vals[$2 SUBSEP $3] (vals[$2 SUBSEP $3] == "" ? "" : " ") $4 }
END {
  printf "median of %d runs, each program on its own Xvfb; %d s quiet, then %d s of play\n", runs, quiet, play
  printf "%-38s %10s %10s %10s %8s %8s\n", "", "game", middle, "Xlib floor", heading, "game/Xlib"
  row("exec to first frame (ms)", "first_ms", "%.1f", 1)
  row("CPU until the first frame (ms)", "start_cpu_ms", "%.1f", 1)
  row("clean ticks", "clean_ticks", "%d", 0)
  row("client CPU per clean tick (us)", "client_us", "%.0f", 1)
  row("X server CPU per clean tick (us)", "server_us", "%.0f", 1)
  row("client + server per clean tick (us)", "both_us", "%.0f", 1)
  row("wakeups per clean tick", "wakeups_tick", "%.2f", 0)
  row("wakeups per second in play", "play_wakeups_s", "%.1f", 0)
  row("rest of play: frames", "rest_frames", "%d", 0)
  row("rest of play: seconds", "rest_s", "%.1f", 0)
  row("rest of play: client + server (ms)", "rest_ms", "%.1f", 0)
  row("quiet: client CPU (ms/s)", "quiet_client_ms_s", "%.3f", 0)
  row("quiet: X server CPU (ms/s)", "quiet_server_ms_s", "%.3f", 0)
  row("quiet: wakeups per second", "quiet_wakeups_s", "%.1f", 0)
  row("private memory (KiB)", "private_kb", "%d", 1)
  row("  of it dirty (KiB)", "dirty_kb", "%d", 1)
}' "$results"
