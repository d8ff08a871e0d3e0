#!/usr/bin/env bash
# The whole game as a process, played as a player plays it, beside two floors:
# the Qt floor window (tests/support/e2e/floor.cpp, the least a Qt program does
# to show a 32 x 32 image every 80 ms) and the Xlib floor
# (tests/support/e2e/xlib_floor.cpp, the same picture put straight through
# Xlib). Every figure is measured side by side in the same stretch of time and
# given as a ratio within each run, so the machine's load moves both sides.
#
#   bench/measure.sh BUILD_DIR [PLAY_SECONDS [QUIET_SECONDS [RUNS [STEERED_SECONDS]]]]
#
# Defaults: 60 s of play, 8 s quiet, 5 runs, 20 s steered: about 4 minutes
# a run. A quick look in about a minute and a half: bench/measure.sh build 10 2 2 6.
# Builds nothing: BUILD_DIR must hold quibbet, tests/support/e2e/quibbet_floor,
# tests/support/e2e/quibbet_xlib_floor and bench/quibbet_frame_watch. Pin it to
# a few cores of a shared machine (taskset -c 9-14 bench/measure.sh ...).
#
# Each run has four phases; each program runs on an X server of its own (Xvfb,
# its framebuffer in a file in memory, under openbox) unless said otherwise,
# started one after the other, each once its predecessor's first frame is on
# the screen (in the floors phase half a second after it, as the first start
# comes half a second after the servers), in an order that turns round from
# run to run:
#   floors  the game, the Qt floor and the Xlib floor. Exec to first frame
#           (the window's pixels, read every 0.25 ms, show a whole first frame;
#           the game's worked out from the pictures, the plate left out) and the
#           CPU until then; then three stretches: quiet (no key: the game waits
#           at "Start!"), steered (Escape and Return, then Return whenever the
#           game waits: the figure steers itself, and the clean ticks are
#           counted) and play (as a player plays, below); private memory
#           (Private_Clean + Private_Dirty of /proc/PID/smaps_rollup) at the end.
#   scale   the game and the Qt floor at QT_SCALE_FACTOR 1, 2 and 3, six
#           servers: play.
#   ten     ten copies of the game on one server, ten Qt floors on another,
#           ten Xlib floors on a third, each window placed apart: play.
#   bare    the game, the Qt floor and the Xlib floor each on a server with no
#           window manager that resets when its last client leaves, as a bare
#           X server does: exec to first frame, the watcher no client of the
#           server until then.
# Play: every server gets the same keys at the same moment through one XTEST
# connection each (bench/frame_watch.cpp): an arrow at random every 250 to 350
# ms, held 60 ms, and Return whenever a game shows its message plate.
# How it counts (bench/frame_watch.cpp):
#   - per frame shown: client CPU (every thread's schedstat, to the
#     nanosecond) and X server CPU over the whole stretch, keys, plates and
#     animations included, by the frames the window showed (a change of its
#     pixels); for a floor a frame is a tick. Per second: the same by the
#     stretch's wall time. Wakeups: voluntary context switches of every thread.
#   - per clean tick (steered): from one frame to the next when both show the
#     figure one step apart, at most 200 ms apart, with no key event sent in
#     that interval or the one before; a lost life's animation and plate, a
#     stage's plates and a start are the rest of play, reported apart.
#   - ten copies: the server's CPU and all ten programs', per copy.
# The watcher reads the frames from the server's framebuffer file (Xvfb
# -fbdir), so it asks the server for nothing while it counts but the keys.
# It prints the median of the runs, and for the ratios the median with the
# smallest and largest of the runs.
# A program that ends before its phase does stops the bench with one line
# naming it (and what it printed on stderr), status 1: its figures would be
# those of a process gone idle.
#
# QUIBBET_MEASURE_PHASES="floors scale ten bare" picks phases (all by default).
# QUIBBET_MEASURE_BESIDE=PROGRAM puts another build of the game in the Qt
# floor's place in every phase, to weigh a change against the game without it
# in the same stretch of time. QUIBBET_MEASURE_FLOOR=direct puts there the Qt
# floor built to show its frame as the game does (quibbet_floor_direct: no
# backing store, the image put straight on the toolkit's connection): what
# the toolkit's loop costs, under the game's own work.
# QUIBBET_MEASURE_KEEP=1 keeps the folder with every program's and watcher's
# output. QUIBBET_MEASURE_INI=FILE puts a copy of FILE (holes kept) beside the
# game in the floors phase as its settings file, so that a start with it can be
# set beside a start without one.
set -euo pipefail

usage="usage: bench/measure.sh BUILD_DIR [PLAY_SECONDS [QUIET_SECONDS [RUNS [STEERED_SECONDS]]]]"
build=${1:?$usage}
play=${2:-60}
quiet=${3:-8}
runs=${4:-5}
steered=${5:-20}
phases=" ${QUIBBET_MEASURE_PHASES:-floors scale ten bare} "
build=$(cd "$build" && pwd)
declare -A bin=([game]=$build/quibbet [qt]=$build/tests/support/e2e/quibbet_floor
  [xlib]=$build/tests/support/e2e/quibbet_xlib_floor)
declare -A kind=([game]=game [qt]=floor [xlib]=floor)
middle="Qt floor" heading="game/Qt"
if [ "${QUIBBET_MEASURE_FLOOR:-}" = direct ]; then
  bin[qt]=$build/tests/support/e2e/quibbet_floor_direct
  middle="Qt put fl" heading="game/Qtp"
fi
if [ -n "${QUIBBET_MEASURE_BESIDE:-}" ]; then
  bin[qt]=$(realpath "$QUIBBET_MEASURE_BESIDE")
  kind[qt]=game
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
programs=() # "NAME PID FOLDER" of each program started in this phase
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

# session DIR [bare]: an Xvfb on a display it picks itself, its framebuffer
# in a file in memory, and openbox on it; bare: no window manager, and the
# server resets whenever its last client leaves, as X servers do by default.
# Sets session_display, session_server (the server's pid) and session_fb (the
# framebuffer file).
session() {
  local dir=$1 bare=${2:-} keep=-noreset
  [ -z "$bare" ] || keep=
  mkdir -p "$dir" "$fbroot/${dir#"$work"/}"
  chmod 700 "${dir%/*}"  # the programs' runtime folder
  session_fb=$fbroot/${dir#"$work"/}/Xvfb_screen0
  : >"$dir/display"  # there before the server's subshell opens it, for the wait below
  # shellcheck disable=SC2086 # $keep is one option or none
  Xvfb -displayfd 3 -screen 0 1024x768x24 -fbdir "${session_fb%/*}" -nolisten tcp -dpi 96 -nocursor $keep \
    3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
  session_server=$!
  pids+=("$session_server")
  wait_for 20 grep -q . "$dir/display" || { echo "Xvfb did not start" >&2; cat "$dir/xvfb.log" >&2; exit 1; }
  session_display=:$(head -n1 "$dir/display")
  [ -z "$bare" ] || return 0
  DISPLAY=$session_display HOME=$dir XDG_CONFIG_HOME=$dir \
    openbox --config-file "$work/rc.xml" --sm-disable >"$dir/openbox.log" 2>&1 &
  pids+=($!)
  wait_for 20 sh -c "DISPLAY=$session_display xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'" ||
    { echo "openbox did not start" >&2; exit 1; }
}

unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR QT_ENABLE_HIGHDPI_SCALING XAUTHORITY \
  WAYLAND_DISPLAY SESSION_MANAGER

results=$work/results  # lines: RUN KEY NAME VALUE; KEY is PHASE.PROGRAM
: >"$results"
record() { echo "$1 $2 $3 $4" >>"$results"; }

# install PROGRAM DIR: the program's binary in DIR, written back to disk. A
# file just written is dirty in the page cache until it is written back, and
# smaps counts the program's own pages of it as private dirty memory. The
# copies of one run and program are links to one file, so that ten copies
# share their pages as ten starts of one installed program do.
install_in() {
  local p=$1 dir=$2 name
  name=$(basename "${bin[$p]}")
  mkdir -p "$dir"
  if [ ! -e "$work/bin/$run/$p/$name" ]; then
    mkdir -p "$work/bin/$run/$p"
    cp "${bin[$p]}" "$work/bin/$run/$p/"
    sync "$work/bin/$run/$p/$name"
  fi
  ln -f "$work/bin/$run/$p/$name" "$dir/$name"
  installed=$dir/$name
}

# start PROGRAM DIR DISPLAY FB SCALE [X Y [bare]]: starts the program from a
# folder of its own (no settings file unless QUIBBET_MEASURE_INI gives the
# floors' game one; a private runtime folder), placed at X Y if given, and
# waits for its first frame. Sets started_pid and started_at (its window's
# place: two numbers).
start() {
  local p=$1 dir=$2 display=$3 fb=$4 scale=$5 x=${6:-} y=${7:-} bare=${8:-} t0 place=() env=() at=()
  install_in "$p" "$dir"
  if [ "${kind[$p]}" = game ] && [ -n "${QUIBBET_MEASURE_INI:-}" ] && [[ $dir == */floors/* ]]; then
    cp --sparse=always "$QUIBBET_MEASURE_INI" "$installed.ini"
  fi
  if [ -n "$x" ]; then
    if [ "${kind[$p]}" = game ]; then place=(-geometry "+$x+$y"); else place=("$x" "$y"); fi
  elif [ "${kind[$p]}" = floor ]; then
    place=(100 100)  # beside the game, which is centred
  fi
  [ "$scale" = 1 ] || env=(QT_SCALE_FACTOR="$scale")
  [ -z "$bare" ] || at=("$x" "$y")
  t0=$(now_ns)
  env DISPLAY="$display" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$dir" "${env[@]}" \
    "$installed" "${place[@]}" >"$dir/out" 2>"$dir/err" &
  started_pid=$!
  pids+=("$started_pid")
  programs+=("$p $started_pid $dir")
  DISPLAY=$display "$watch_bin" first "${kind[$p]}" "$started_pid" "$fb" "$t0" "$scale" "${at[@]}" \
    >"$dir/first" 2>"$dir/first.err" || true
  if ! grep -qs '^window' "$dir/first"; then
    echo "run $run: no first frame from $p in $dir" >&2
    cat "$dir/first" "$dir/first.err" "$dir/err" >&2
    exit 1
  fi
  started_at=$(awk '/^window/ { print $2, $3 }' "$dir/first")
  awk -v run="$run" -v key="$(phase_key "$dir")" '
    /^first_frame_ms/ { print run, key, "first_ms", $2 }
    /^start_cpu_ns/ { print run, key, "start_cpu_ms", $2 / 1e6 }' "$dir/first" >>"$results"
}
phase_key() { local d=${1#"$work"/*/}; d=${d%/[0-9]*}; echo "${d//\//.}"; }

# watch STRETCHES SEED ARGS...: the watcher over the subjects and windows in
# ARGS; each stretch takes its seconds from the list in stretch_seconds. Its
# report goes to $work/$run/watch.PHASE.
watch() {
  local stretches=$1 seed=$2 out=$3; shift 3
  "$watch_bin" watch "$stretches" "$seed" "$@" >"$out" 2>"$out.err" &
  local watcher=$!
  pids+=("$watcher")
  wait_for 30 grep -qs '^ready' "$out" || { echo "run $run: the watcher is not ready" >&2; cat "$out.err" >&2; exit 1; }
  local s
  for s in "${stretch_seconds[@]}"; do
    kill -USR1 "$watcher"
    sleep "$s"
  done
  # A program that ended during the stretches would make its figures the
  # idle remains of a process: the run is no measurement then.
  local name pid dir
  while read -r name pid dir; do
    if [ -n "$pid" ] && ! alive "$pid"; then
      echo "run $run: $name (pid $pid, in $dir) ended during the ${out##*.} phase" >&2
      cat "$dir/err" >&2 2>/dev/null || true
      exit 1
    fi
  done < <(printf '%s\n' "${programs[@]}")
  [ -z "${before_stop:-}" ] || "$before_stop"
  kill -TERM "$watcher"
  wait "$watcher" 2>/dev/null || true
  awk -v run="$run" -v phase="${out##*.}" '
    /^stretch/ {
      for (i = 1; i < NF; i += 2) v[$i] = $(i + 1)
      key = phase "." v["subject"]; st = v["stretch"]; s = v["seconds"]; n = v["windows"]
      both = v["client_ns"] + v["server_ns"]
      if (st == "quiet") {
        print run, key, "quiet_client_ms_s", v["client_ns"] / 1e6 / s
        print run, key, "quiet_server_ms_s", v["server_ns"] / 1e6 / s
        print run, key, "quiet_wakeups_s", v["wakeups"] / s
        next
      }
      f = v["frames"]
      if (st == "steered") {
        t = v["clean_ticks"]
        print run, key, "clean_ticks", t
        if (t > 0) {
          print run, key, "client_us", v["clean_client_ns"] / 1e3 / t
          print run, key, "server_us", v["clean_server_ns"] / 1e3 / t
          print run, key, "both_us", (v["clean_client_ns"] + v["clean_server_ns"]) / 1e3 / t
          print run, key, "wakeups_tick", v["clean_wakeups"] / t
        }
        print run, key, "steered_wakeups_s", v["wakeups"] / s
        print run, key, "rest_frames", v["rest_frames"]
        print run, key, "rest_s", v["rest_ns"] / 1e9
        print run, key, "rest_ms", (v["rest_client_ns"] + v["rest_server_ns"]) / 1e6
        next
      }
      print run, key, "frames_s", f / s / n
      print run, key, "keys_s", v["keys"] / s
      if (f > 0) {
        print run, key, "frame_client_us", v["client_ns"] / 1e3 / f
        print run, key, "frame_server_us", v["server_ns"] / 1e3 / f
        print run, key, "frame_us", both / 1e3 / f
        print run, key, "frame_wakeups", v["wakeups"] / f
      }
      print run, key, "second_ms", both / 1e6 / s / n
      print run, key, "wakeups_s", v["wakeups"] / s / n
    }' "$out" >>"$results"
}

memory() { # the floors' programs' private memory, before they end
  local p
  for p in game qt xlib; do
    record "$run" "floors.$p" private_kb "$(private_kb "${floor_pid[$p]}")"
    record "$run" "floors.$p" dirty_kb "$(dirty_kb "${floor_pid[$p]}")"
  done
}

# alive PID: the process runs (a child that ended but was not waited for is
# a zombie, which kill -0 would still find).
alive() {
  local state
  state=$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null) || return 1
  [ -n "$state" ] && [ "$state" != Z ] && [ "$state" != X ]
}

end_phase() { # ends every program and server started so far
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill -TERM "${pids[i]}" 2>/dev/null || true; done
  for i in "${pids[@]}"; do wait "$i" 2>/dev/null || true; done
  pids=()
  programs=()
  rm -rf "${fbroot:?}"/*
}

for ((run = 1; run <= runs; run++)); do
  if ((run % 2)); then order=(game qt xlib); else order=(xlib qt game); fi
  seed=$run

  if [[ $phases == *" floors "* ]]; then
    declare -A floor_pid=()
    args=()
    for p in "${order[@]}"; do
      session "$work/$run/floors/$p/x"
      eval "d_$p=\$session_display s_$p=\$session_server f_$p=\$session_fb"
    done
    for p in "${order[@]}"; do
      eval "d=\$d_$p s=\$s_$p f=\$f_$p"
      # Each start after the same half second of quiet, the first (openbox
      # names itself a moment before it manages the first window) as the
      # others: a first frame started straight after the one before came
      # sooner than the first start's in every order tried, whichever
      # program it was, so the order weighed in the ratio.
      sleep 0.5
      start "$p" "$work/$run/floors/$p" "$d" "$f" 1
      floor_pid[$p]=$started_pid
      # shellcheck disable=SC2206 # two numbers
      args+=(-s "$p" "$d" "$s" "$f" -w "${kind[$p]}" "$started_pid" 1 $started_at)
    done
    stretches=() stretch_seconds=()
    [ "$quiet" = 0 ] || { stretches+=(quiet); stretch_seconds+=("$quiet"); }
    [ "$steered" = 0 ] || { stretches+=(steered); stretch_seconds+=("$steered"); }
    stretches+=(play); stretch_seconds+=("$play")
    before_stop=memory watch "$(IFS=,; echo "${stretches[*]}")" "$seed" "$work/$run/watch.floors" "${args[@]}"
    end_phase
  fi

  if [[ $phases == *" scale "* ]]; then
    args=()
    list=()
    for s in 1 2 3; do for p in game qt; do list+=("$p@$s"); done; done
    ((run % 2)) || { list=(qt@3 game@3 qt@2 game@2 qt@1 game@1); }
    for ps in "${list[@]}"; do
      p=${ps%@*} s=${ps#*@}
      session "$work/$run/scale/$p$s/x"
      eval "d_$p$s=\$session_display s_$p$s=\$session_server f_$p$s=\$session_fb"
    done
    sleep 0.5
    for ps in "${list[@]}"; do
      p=${ps%@*} s=${ps#*@}
      eval "d=\$d_$p$s sv=\$s_$p$s f=\$f_$p$s"
      start "$p" "$work/$run/scale/$p$s" "$d" "$f" "$s"
      # shellcheck disable=SC2206 # two numbers
      args+=(-s "$p$s" "$d" "$sv" "$f" -w "${kind[$p]}" "$started_pid" "$s" $started_at)
    done
    stretch_seconds=("$play")
    before_stop='' watch play "$((seed + 100))" "$work/$run/watch.scale" "${args[@]}"
    end_phase
  fi

  if [[ $phases == *" ten "* ]]; then
    args=()
    for p in "${order[@]}"; do
      session "$work/$run/ten/$p/x"
      eval "d_$p=\$session_display s_$p=\$session_server f_$p=\$session_fb"
    done
    sleep 0.5
    for p in "${order[@]}"; do
      eval "d=\$d_$p s=\$s_$p f=\$f_$p"
      args+=(-s "$p" "$d" "$s" "$f")
      for ((i = 0; i < 10; i++)); do
        start "$p" "$work/$run/ten/$p/$i" "$d" "$f" 1 $((24 + 96 * i)) 300
        # shellcheck disable=SC2206 # two numbers
        args+=(-w "${kind[$p]}" "$started_pid" 1 $started_at)
      done
    done
    stretch_seconds=("$play")
    before_stop='' watch play "$((seed + 200))" "$work/$run/watch.ten" "${args[@]}"
    end_phase
  fi

  if [[ $phases == *" bare "* ]]; then
    for p in "${order[@]}"; do
      session "$work/$run/bare/$p/x" bare
      start "$p" "$work/$run/bare/$p" "$session_display" "$session_fb" 1 100 100 bare
    done
    end_phase
  fi
done

awk -v runs="$runs" -v play="$play" -v quiet="$quiet" -v steered="$steered" -v middle="$middle" \
  -v heading="$heading" -v phases="$phases" '
function sorted(list, a,    n, i, j, t) {
  n = split(list, a, " ")
  for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] + 0 < a[i] + 0) { t = a[i]; a[i] = a[j]; a[j] = t }
  return n
}
function median(list,    n, a) {
  n = sorted(list, a)
  if (n == 0) return ""
  return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
}
function cell(key, name, fmt,    m) { m = median(all[key SUBSEP name]); return m == "" ? "-" : sprintf(fmt, m) }
# The ratio of two figures in each run, then the median, smallest and largest
# of those ratios.
function ratios(key, name, other, otherName,    r, list, a, b) {
  list = ""
  for (r = 1; r <= runs; r++) {
    a = v[r SUBSEP key SUBSEP name]; b = v[r SUBSEP other SUBSEP otherName]
    if (a != "" && b != "" && b + 0 != 0) list = list (list == "" ? "" : " ") a / b
  }
  return list
}
function spread(list,    n, a) {
  n = sorted(list, a)
  if (n == 0) return "-"
  return sprintf("%.2f (%.2f-%.2f)", median(list), a[1], a[n])
}
function line(label, list) { printf "  %-66s %s\n", label, spread(list) }
function row3(label, ph, name, fmt, withRatio,    g, q, x) {
  g = ph ".game"; q = ph ".qt"; x = ph ".xlib"
  printf "%-46s %10s %10s %10s  %-17s %-17s\n", label, cell(g, name, fmt), cell(q, name, fmt), cell(x, name, fmt),
    withRatio ? spread(ratios(g, name, q, name)) : "", withRatio ? spread(ratios(g, name, x, name)) : ""
}
{ v[$1 SUBSEP $2 SUBSEP $3] = $4; all[$2 SUBSEP $3] = all[$2 SUBSEP $3] (all[$2 SUBSEP $3] == "" ? "" : " ") $4 }
END {
  printf "%d runs: %d s quiet, %d s steered, %d s of play; each program on its own Xvfb\n", runs, quiet, steered, play
  printf "medians; ratios are the median (smallest-largest) of each run'"'"'s ratio\n"
  if (phases ~ / floors /) {
    printf "\n%-46s %10s %10s %10s  %-17s %-17s\n", "floors phase", "game", middle, "Xlib floor", heading, "game/Xlib"
    row3("exec to first frame (ms)", "floors", "first_ms", "%.1f", 1)
    row3("CPU until the first frame (ms)", "floors", "start_cpu_ms", "%.1f", 1)
    row3("quiet: client CPU (ms/s)", "floors", "quiet_client_ms_s", "%.3f", 0)
    row3("quiet: X server CPU (ms/s)", "floors", "quiet_server_ms_s", "%.3f", 0)
    row3("quiet: wakeups per second", "floors", "quiet_wakeups_s", "%.1f", 0)
    row3("steered: clean ticks", "floors", "clean_ticks", "%d", 0)
    row3("steered: client CPU per clean tick (us)", "floors", "client_us", "%.0f", 1)
    row3("steered: X server CPU per clean tick (us)", "floors", "server_us", "%.0f", 1)
    row3("steered: client + server per clean tick (us)", "floors", "both_us", "%.0f", 1)
    row3("steered: wakeups per clean tick", "floors", "wakeups_tick", "%.2f", 0)
    row3("steered: wakeups per second", "floors", "steered_wakeups_s", "%.1f", 0)
    row3("steered: rest of play: frames", "floors", "rest_frames", "%d", 0)
    row3("steered: rest of play: seconds", "floors", "rest_s", "%.1f", 0)
    row3("steered: rest of play: client + server (ms)", "floors", "rest_ms", "%.1f", 0)
    row3("play: keys sent per second", "floors", "keys_s", "%.1f", 0)
    row3("play: frames shown per second", "floors", "frames_s", "%.1f", 0)
    row3("play: client CPU per frame shown (us)", "floors", "frame_client_us", "%.0f", 1)
    row3("play: X server CPU per frame shown (us)", "floors", "frame_server_us", "%.0f", 1)
    row3("play: client + server per frame shown (us)", "floors", "frame_us", "%.0f", 1)
    row3("play: client + server per second (ms/s)", "floors", "second_ms", "%.3f", 1)
    row3("play: wakeups per frame shown", "floors", "frame_wakeups", "%.2f", 1)
    row3("play: wakeups per second", "floors", "wakeups_s", "%.1f", 1)
    row3("private memory (KiB)", "floors", "private_kb", "%d", 1)
    row3("  of it dirty (KiB)", "floors", "dirty_kb", "%d", 1)
  }
  if (phases ~ / ten /) {
    printf "\n%-46s %10s %10s %10s  %-17s %-17s\n", "ten copies on one server, per copy", "game", middle, "Xlib floor",
      heading, "game/Xlib"
    row3("play: frames shown per second", "ten", "frames_s", "%.1f", 0)
    row3("play: client + server per frame shown (us)", "ten", "frame_us", "%.0f", 1)
    row3("play: client + server per second (ms/s)", "ten", "second_ms", "%.3f", 1)
    row3("play: wakeups per frame shown", "ten", "frame_wakeups", "%.2f", 1)
  }
  if (phases ~ / bare /) {
    printf "\n%-46s %10s %10s %10s  %-17s %-17s\n", "no window manager, a server that resets", "game", middle,
      "Xlib floor", heading, "game/Xlib"
    row3("exec to first frame (ms)", "bare", "first_ms", "%.1f", 1)
    row3("CPU until the first frame (ms)", "bare", "start_cpu_ms", "%.1f", 1)
  }
  if (phases ~ / scale /) {
    printf "\n%-46s %10s %10s %10s  %-17s %-17s\n", "QT_SCALE_FACTOR", "1", "2", "3", "2 / 1", "3 / 1"
    split("game qt", who, " ")
    for (i = 1; i <= 2; i++) {
      w = who[i]; name = w == "game" ? "game" : middle
      printf "%-46s %10s %10s %10s  %-17s %-17s\n", name ": client + server per frame (us)",
        cell("scale." w "1", "frame_us", "%.0f"), cell("scale." w "2", "frame_us", "%.0f"),
        cell("scale." w "3", "frame_us", "%.0f"), spread(ratios("scale." w "2", "frame_us", "scale." w "1", "frame_us")),
        spread(ratios("scale." w "3", "frame_us", "scale." w "1", "frame_us"))
      printf "%-46s %10s %10s %10s\n", name ": frames shown per second", cell("scale." w "1", "frames_s", "%.1f"),
        cell("scale." w "2", "frames_s", "%.1f"), cell("scale." w "3", "frames_s", "%.1f")
    }
    for (i = 1; i <= 3; i++) {
      m = median(ratios("scale.game" i, "frame_us", "scale.qt" i, "frame_us"))
      same[i] = m == "" ? "-" : sprintf("%.2f", m)
    }
    printf "%-46s %10s %10s %10s\n", "per frame, " heading " at the same scale", same[1], same[2], same[3]
  }
  printf "\nthe ratios: median (smallest-largest) of the runs\n"
  if (phases ~ / floors /) {
    line("client + server per frame shown in play, game / Xlib floor", ratios("floors.game", "frame_us", "floors.xlib", "frame_us"))
    line("client + server per second of play, game / Xlib floor", ratios("floors.game", "second_ms", "floors.xlib", "second_ms"))
    line("client + server per clean tick (steered), game / Xlib floor", ratios("floors.game", "both_us", "floors.xlib", "both_us"))
    line("the game'"'"'s wakeups per frame shown in play", all["floors.game" SUBSEP "frame_wakeups"])
    line("the game'"'"'s wakeups per clean tick (steered)", all["floors.game" SUBSEP "wakeups_tick"])
    line("exec to first frame, openbox, game / " middle, ratios("floors.game", "first_ms", "floors.qt", "first_ms"))
  }
  if (phases ~ / bare /)
    line("exec to first frame, no window manager, game / " middle, ratios("bare.game", "first_ms", "bare.qt", "first_ms"))
  if (phases ~ / scale /) {
    line("per frame at QT_SCALE_FACTOR=2, the game / itself at 1", ratios("scale.game2", "frame_us", "scale.game1", "frame_us"))
    line("per frame at QT_SCALE_FACTOR=3, the game / itself at 1", ratios("scale.game3", "frame_us", "scale.game1", "frame_us"))
    line("per frame at QT_SCALE_FACTOR=2, " middle " / itself at 1", ratios("scale.qt2", "frame_us", "scale.qt1", "frame_us"))
    line("per frame at QT_SCALE_FACTOR=3, " middle " / itself at 1", ratios("scale.qt3", "frame_us", "scale.qt1", "frame_us"))
  }
  if (phases ~ / ten /) {
    line("ten copies, per copy per frame shown, game / Xlib floor", ratios("ten.game", "frame_us", "ten.xlib", "frame_us"))
    line("ten copies, per copy per second, game / Xlib floor", ratios("ten.game", "second_ms", "ten.xlib", "second_ms"))
  }
  if (middle != "Qt floor" && phases ~ / floors /) {
    line("client + server per frame shown in play, game / " middle, ratios("floors.game", "frame_us", "floors.qt", "frame_us"))
    line("client + server per second of play, game / " middle, ratios("floors.game", "second_ms", "floors.qt", "second_ms"))
    line("wakeups per frame shown in play, game / " middle, ratios("floors.game", "frame_wakeups", "floors.qt", "frame_wakeups"))
  }
  if (middle != "Qt floor" && phases ~ / scale /) {
    line("per frame at QT_SCALE_FACTOR=2, game / " middle, ratios("scale.game2", "frame_us", "scale.qt2", "frame_us"))
    line("per frame at QT_SCALE_FACTOR=3, game / " middle, ratios("scale.game3", "frame_us", "scale.qt3", "frame_us"))
  }
  if (middle != "Qt floor" && phases ~ / ten /)
    line("ten copies, per copy per frame shown, game / " middle, ratios("ten.game", "frame_us", "ten.qt", "frame_us"))
}' "$results"
