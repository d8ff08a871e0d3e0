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
# expect WANT HOW [CODE]: WANT is a number or "nonzero".
expect() {
  local want=$1 out status
  shift
  out=$("${emulator[@]}" "$probe" "$@" 2>&1)
  status=$?
  if grep -q '^wine-run:' <<<"$out"; then
    echo "FAIL $*: the runner took a program that ran for one that did not: $out"
    failures=$((failures + 1))
  elif [ "$1" = silent ]; then
    # A program that ran and printed nothing is the program's verdict: no
    # second start, no line of the runner's.
    if [ -n "$out" ] || [ "$status" -ne "$want" ]; then
      echo "FAIL $*: status $status, wanted $want and no output: $out"
      failures=$((failures + 1))
    else
      echo "ok   $*: status $status"
    fi
  elif ! grep -q "^ending by $1" <<<"$out"; then
    echo "FAIL $*: the probe did not run (status $status): $out"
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
