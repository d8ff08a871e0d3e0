#!/usr/bin/env bash
# wine-run --check-start with a stand-in for Wine (QUIBBET_WINE), in a run
# folder of its own: which ends it takes for the program's, which it tries
# once more, and which it fails whatever the status said.
#
#   tests/wine/wine-run-test.sh tests/wine/wine-run
set -uo pipefail
wine_run=${1:?usage: $0 WINE-RUN}
work=$(mktemp -d)
server=
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$work"' EXIT
touch "$work/prefix.ready"

# The stand-in does, start after start, what its script's lines say, one a
# start: "never STATUS" ends before the program with that status and
# nothing printed; "ran STATUS [TEXT]" is a program that started, printed
# TEXT (if any) and ended with STATUS; "server" a program during which the
# run's wineserver went away.
cat >"$work/wine" <<'STUB'
#!/usr/bin/env bash
dir=$(dirname "$0")
n=$(($(cat "$dir/starts" 2>/dev/null || echo 0) + 1))
echo "$n" >"$dir/starts"
read -r what status text < <(sed -n "${n}p" "$dir/script")
tell() { p=${QUIBBET_WINE_STARTED#Z:}; echo started >>"${p//\\//}"; }
case "$what" in
  never) exit "$status" ;;
  ran) tell; [ -n "${text:-}" ] && echo "$text"; exit "$status" ;;
  server)
    tell
    pid=$(cat "$dir/server.pid")
    kill "$pid"
    while read -r _ _ state _ 2>/dev/null <"/proc/$pid/stat" && [ "$state" != Z ]; do sleep 0.01; done
    exit 0
    ;;
esac
exit 99
STUB
chmod +x "$work/wine"

failures=0
# case NAME WANT_STATUS WANT_STARTS WANT_NOTES SCRIPT_LINES...: WANT_NOTES is
# how many lines of wine-run's own it prints.
case_() {
  local name=$1 want=$2 starts=$3 notes=$4 out status got_starts got_notes
  shift 4
  printf '%s\n' "$@" >"$work/script"
  rm -f "$work/starts"
  out=$(QUIBBET_WINE=$work/wine "$wine_run" --dir "$work" --check-start program.exe 2>&1)
  status=$?
  got_starts=$(cat "$work/starts" 2>/dev/null || echo 0)
  got_notes=$(grep -c '^wine-run:' <<<"$out")
  if [ "$status" -ne "$want" ] || [ "$got_starts" -ne "$starts" ] || [ "$got_notes" -ne "$notes" ]; then
    echo "FAIL $name: status $status (want $want), $got_starts starts (want $starts), $got_notes notes (want $notes): $out"
    failures=$((failures + 1))
  else
    echo "ok   $name: status $status, $got_starts starts"
  fi
}

case_ "a program that passes" 0 1 0 "ran 0 passed"
case_ "a program that fails" 1 1 0 "ran 1 failed"
case_ "a program that ran and ends non-zero with no output" 7 1 0 "ran 7"
case_ "a program that ran and crashed" 5 1 0 "ran 5"
case_ "a start that never reached the program, then one that did" 0 2 1 "never 1" "ran 0 passed"
case_ "... and the second start's failure is the program's" 3 2 1 "never 1" "ran 3 failed"
case_ "a start ended silently with 0 is not taken for a pass" 0 2 1 "never 0" "ran 0 passed"
case_ "two starts that never reached the program fail" 125 2 2 "never 1" "never 0"

# With a run on, its wineserver's going away fails the program, status 0
# or not: Wine then ends its clients silently with 0.
sleep 300 &
server=$!
echo "$server" >"$work/server.pid"
printf 'QUIBBET_WINE_DISPLAY=:none\nQUIBBET_WINE_SERVER_PID=%s\n' "$server" >"$work/session"
case_ "with a run on, a program that passes" 0 1 0 "ran 0 passed"
case_ "the run's wineserver gone while the program ran" 125 1 1 "server"
# (the stand-in server is gone since the case before)
case_ "the run's wineserver gone before the start" 125 0 1 "ran 0 passed"

# Without the flag wine-run becomes Wine: nothing tried again.
printf '%s\n' "never 1" "ran 0" >"$work/script"
rm -f "$work/starts" "$work/session"
QUIBBET_WINE=$work/wine "$wine_run" --dir "$work" program.exe >/dev/null 2>&1
status=$?
if [ "$status" -ne 1 ] || [ "$(cat "$work/starts")" -ne 1 ]; then
  echo "FAIL without --check-start: status $status after $(cat "$work/starts") starts, want 1 after 1"
  failures=$((failures + 1))
else
  echo "ok   without --check-start: the one start's status"
fi
[ "$failures" -eq 0 ]
