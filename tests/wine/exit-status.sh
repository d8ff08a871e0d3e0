#!/usr/bin/env bash
# The emulator's exit status is the program's: what a test program's end
# looks like to CTest through tests/wine/wine-run.
#
#   tests/wine/exit-status.sh EMULATOR... -- exit_probe.exe
set -uo pipefail
emulator=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do emulator+=("$1"); shift; done
shift
probe=${1:?usage: $0 EMULATOR... -- exit_probe.exe}

failures=0
ran=$(mktemp)
trap 'rm -f "$ran"' EXIT
# expect WANT HOW [CODE]: WANT is a number or "nonzero". The probe must have
# run once: the runner starts a program again only when Wine ended the
# start before it (and says so in a line of its own), never after it ran.
expect() {
  local want=$1 out status runs
  shift
  : >"$ran"
  if [ "$1" = silent ]; then
    out=$("${emulator[@]}" "$probe" "$@" "Z:$(tr / '\\' <<<"$ran")" 2>&1)
    status=$?
    runs=$(grep -c '^ran' "$ran")
  else
    out=$("${emulator[@]}" "$probe" "$@" 2>&1)
    status=$?
    runs=$(grep -c "^ending by $1" <<<"$out")
  fi
  if [ "$runs" -ne 1 ]; then
    echo "FAIL $*: the probe ran $runs times (status $status): $out"
    failures=$((failures + 1))
  elif [ "$1" = silent ] && grep -v '^wine-run:' <<<"$out" | grep -q .; then
    echo "FAIL $*: output from a program that prints nothing: $out"
    failures=$((failures + 1))
  elif { [ "$want" = nonzero ] && [ "$status" -eq 0 ]; } || { [ "$want" != nonzero ] && [ "$status" -ne "$want" ]; }; then
    echo "FAIL $*: status $status, wanted $want"
    failures=$((failures + 1))
  else
    echo "ok   $*: status $status"
  fi
}

expect 0 exit 0
expect 7 exit 7
expect 9 exitprocess 9
# Only the low byte reaches the build machine; a code that is not 0 must
# never look like success.
expect nonzero exitprocess 256
expect nonzero crash
expect nonzero abort
expect nonzero throw
expect 7 silent 7
expect 0 silent 0
[ "$failures" -eq 0 ]
