#!/usr/bin/env bash
# Two Windows programs as whole processes under Wine, side by side: the game
# against the Win32 floor (bench/win32/floor.cpp), or the floor against
# itself to see what the measurement itself scatters. Each program runs in a
# Wine environment of its own (tests/wine/wine-env.sh: a prefix, one
# wineserver, an Xvfb with openbox), so that the wineserver's and the X
# server's work for it can be counted and nothing else loads them; the two
# run over the same stretch of time, started one after the other in an order
# that turns round from one run to the next (A B, then B A).
#
#   bench/measure-wine.sh BUILD_WINDOWS_DIR A.exe B.exe [PLAY_SECONDS [QUIET_SECONDS [RUNS]]]
#
# Defaults: 20 s of play, 8 s waiting, 3 runs. Each run waits until both
# windows are on the screen, then measures a stretch with no key (waiting),
# then one of play: Return, then an arrow key every 400 ms and Return every
# 2 s, sent with xdotool to the program's window, which has the focus. Per
# program, stretch and run, from /proc (the time on the CPU of every thread),
# in milliseconds of CPU per second of wall time:
#   - the program: its Wine process;
#   - the wineserver of its prefix;
#   - Wine's helpers: every other process of its prefix (services, the
#     desktop's explorer, device and plug-and-play services);
#   - the X server.
# It prints the median of the runs and A's ratio to B.
# BUILD_WINDOWS_DIR gives the Wine tools' template prefix when it has one
# (BUILD_WINDOWS_DIR/wine/template), which saves making it per environment.
# QUIBBET_MEASURE_KEEP=1 keeps the folder with every log.
set -euo pipefail

usage="usage: bench/measure-wine.sh BUILD_WINDOWS_DIR A.exe B.exe [PLAY_SECONDS [QUIET_SECONDS [RUNS]]]"
build=${1:?$usage}
a=${2:?$usage}
b=${3:?$usage}
play=${4:-20}
quiet=${5:-8}
runs=${6:-3}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "$build" && pwd)
a=$(realpath "$a")
b=$(realpath "$b")
for f in "$a" "$b"; do
  [ -f "$f" ] || { echo "missing $f: build it first" >&2; exit 2; }
done
for tool in wine wineserver Xvfb openbox xdotool xprop; do
  command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 2; }
done
wine_env=$here/tests/wine/wine-env.sh
wine_run=$here/tests/wine/wine-run
# shellcheck source=../tests/wine/wine-env.sh
. "$wine_env"

work=$(mktemp -d "${TMPDIR:-/tmp}/quibbet-measure-wine-XXXXXX")
started=()
cleanup() {
  local pid dir
  for pid in $(jobs -p); do kill "$pid" 2>/dev/null || true; done
  for dir in "${started[@]}"; do "$wine_env" stop "$dir" >/dev/null 2>&1 || true; done
  if [ -n "${QUIBBET_MEASURE_KEEP:-}" ]; then echo "kept: $work" >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT
unset DISPLAY WAYLAND_DISPLAY XAUTHORITY SESSION_MANAGER

declare -A exe=([A]=$a [B]=$b)
declare -A name=([A]=$(basename "$a" .exe) [B]=$(basename "$b" .exe))

# The CPU time of each thread of a process, "TID NS" a line: the time on the
# CPU from the thread's schedstat, to the nanosecond (/proc/PID/stat counts
# in clock ticks of 10 ms, too coarse for a floor's few milliseconds a
# second). A thread that ends between two samples takes its last part with
# it; one that starts between them counts whole.
threads_of() {
  local t ns
  for t in /proc/"$1"/task/*; do
    read -r ns _ 2>/dev/null <"$t/schedstat" && echo "${t##*/} $ns"
  done
}

# The processes of a prefix, from their environment.
prefix_pids() {
  local pid
  for pid in /proc/[0-9]*; do
    tr '\0' '\n' 2>/dev/null <"$pid/environ" | grep -xF "WINEPREFIX=$1" >/dev/null && echo "${pid#/proc/}"
  done
}

# sample P: "PART TID NS" for every thread of program P's parts: the
# program, its prefix's wineserver, Wine's other processes there, the X
# server.
sample() {
  local p=$1 dir=$work/$run/$1 pid part x
  x=$(sed -n 's/^QUIBBET_WINE_XVFB_PID=//p' "$dir/wine/session")
  for pid in $(prefix_pids "$dir/wine/prefix"); do
    if [ "$pid" = "${program_pid[$p]}" ]; then
      part=program
    else
      case "$(cat "/proc/$pid/comm" 2>/dev/null)" in
        wineserver*) part=server ;;
        *) part=helpers ;;
      esac
    fi
    threads_of "$pid" | sed "s/^/$part /"
  done
  threads_of "$x" | sed 's/^/x /'
}

results=$work/results  # lines: PROGRAM STRETCH PART MS_PER_S
: >"$results"
# measure STRETCH SECONDS [DRIVER]: samples both programs before and after,
# and writes each part's CPU per second, and the program's and the
# wineserver's together.
measure() {
  local stretch=$1 seconds=$2 driver=${3:-} p t0 t1
  for p in A B; do sample "$p" >"$work/$run/$p/before"; done
  t0=$(date +%s%N)
  if [ -n "$driver" ]; then "$driver" "$seconds"; else sleep "$seconds"; fi
  t1=$(date +%s%N)
  for p in A B; do
    sample "$p" | awk -v p="$p" -v s="$stretch" -v ns="$((t1 - t0))" '
      NR == FNR { before[$1 " " $2] = $3; next }
      { cpu[$1] += $3 - before[$1 " " $2] }
      END {
        split("program server helpers x", parts, " ")
        for (i = 1; i <= 4; i++) printf "%s %s %s %.3f\n", p, s, parts[i], cpu[parts[i]] / 1e6 / (ns / 1e9)
        printf "%s %s both %.3f\n", p, s, (cpu["program"] + cpu["server"]) / 1e6 / (ns / 1e9)
      }' "$work/$run/$p/before" - >>"$results"
  done
}

key() { # key P KEYSYM: through XTEST, to program P's window, which has the focus
  DISPLAY=${display[$1]} xdotool key "$2" >/dev/null 2>&1 || true
}
player() { # player SECONDS: keys to both programs as a player would press them
  local until=$(($(date +%s%N) + $1 * 1000000000)) i=0 p arrows=(Left Up Right Down)
  for p in A B; do key "$p" Return; done
  while [ "$(date +%s%N)" -lt "$until" ]; do
    sleep 0.4
    i=$((i + 1))
    for p in A B; do
      key "$p" "${arrows[i % 4]}"
      ((i % 5)) || key "$p" Return
    done
  done
}

for ((run = 1; run <= runs; run++)); do
  if ((run % 2)); then order=(A B); else order=(B A); fi
  declare -A display=() window=() program_pid=()
  for p in "${order[@]}"; do
    dir=$work/$run/$p
    mkdir -p "$dir/wine"
    if [ -f "$build/wine/template.ready" ]; then
      cp -a "$build/wine/template" "$dir/wine/template"
      cp "$build/wine/template.ready" "$dir/wine/"
    fi
    started+=("$dir/wine")
    "$wine_env" start "$dir/wine" >"$dir/env.log" 2>&1 || { cat "$dir/env.log" >&2; exit 1; }
    display[$p]=$(sed -n 's/^QUIBBET_WINE_DISPLAY=//p' "$dir/wine/session")
    (cd "$dir" && exec "$wine_run" --dir "$dir/wine" "${exe[$p]}" -geometry +100+100 >"$dir/out" 2>"$dir/err") &
    program_pid[$p]=$!
    # The next starts once this one's window is on the screen.
    wine_env_wait_for 60 sh -c "DISPLAY=${display[$p]} xdotool search --onlyvisible --pid ${program_pid[$p]} >/dev/null 2>&1" ||
      { echo "run $run: no window from ${name[$p]}" >&2; cat "$dir/err" >&2; exit 1; }
    window[$p]=$(DISPLAY=${display[$p]} xdotool search --onlyvisible --pid "${program_pid[$p]}" | head -n 1)
    DISPLAY=${display[$p]} xdotool windowactivate "${window[$p]}" >/dev/null 2>&1 || true
  done
  measure waiting "$quiet"
  measure play "$play" player
  for p in A B; do kill "${program_pid[$p]}" 2>/dev/null || true; done
  for p in A B; do
    "$wine_env" stop "$work/$run/$p/wine" >/dev/null 2>&1 || true
    rm -rf "$work/$run/$p/wine/prefix" "$work/$run/$p/wine/template"
  done
  unset display window program_pid
done

awk -v runs="$runs" -v play="$play" -v quiet="$quiet" -v na="${name[A]}" -v nb="${name[B]}" '
function median(key,    n, i, j, t, v) {
  n = split(vals[key], v, " ")
  if (n == 0) return ""
  for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] + 0 < v[i] + 0) { t = v[i]; v[i] = v[j]; v[j] = t }
  return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
}
function row(label, stretch, part,    ma, mb) {
  ma = median("A" SUBSEP stretch SUBSEP part); mb = median("B" SUBSEP stretch SUBSEP part)
  printf "%-34s %14.3f %14.3f %8s\n", label, ma, mb, (mb > 0 ? sprintf("%.2f", ma / mb) : "-")
}
{ vals[$1 SUBSEP $2 SUBSEP $3] = vals[$1 SUBSEP $2 SUBSEP $3] (vals[$1 SUBSEP $2 SUBSEP $3] == "" ? "" : " ") $4 }
END {
  printf "median of %d runs, each program in a Wine prefix and on an Xvfb of its own;\n", runs
  printf "%d s waiting (no key), then %d s of play; CPU in ms per second\n", quiet, play
  printf "%-34s %14s %14s %8s\n", "", "A " na, "B " nb, "A/B"
  split("play waiting", stretches, " ")
  for (s = 1; s <= 2; s++) {
    st = stretches[s]
    row(st ": program", st, "program")
    row(st ": wineserver", st, "server")
    row(st ": program + wineserver", st, "both")
    row(st ": Wine'\''s helpers", st, "helpers")
    row(st ": X server", st, "x")
  }
}' "$results"
