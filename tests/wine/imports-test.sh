#!/usr/bin/env bash
# The Windows program needs no DLL beside it: every DLL it imports is one
# that Windows itself ships. A C++ runtime, a thread library or a DLL of our
# own in the list means a user's copy will not start.
#
#   tests/wine/imports-test.sh OBJDUMP PROGRAM.exe...
set -uo pipefail
objdump=${1:?usage: $0 OBJDUMP PROGRAM.exe...}
shift
# Windows' own libraries the program may import, by lower-case name.
system='advapi32 bcrypt comctl32 comdlg32 dwmapi gdi32 imm32 kernel32 msimg32 msvcrt ntdll ole32 oleaut32
  shcore shell32 shlwapi user32 uxtheme version winmm'
failures=0
for program in "$@"; do
  if ! dump=$("$objdump" -p "$program"); then
    echo "FAIL $program: objdump -p failed"
    failures=$((failures + 1))
    continue
  fi
  dlls=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$dump" | tr -d '\r')
  if [ -z "$dlls" ]; then
    echo "FAIL $program: no imports found (not a program objdump reads?)"
    failures=$((failures + 1))
    continue
  fi
  for dll in $dlls; do
    name=$(tr '[:upper:]' '[:lower:]' <<<"${dll%.[dD][lL][lL]}")
    if grep -qw -- "$name" <<<"$system"; then
      echo "ok   $(basename "$program") imports $dll"
    else
      echo "FAIL $(basename "$program") imports $dll, which Windows does not ship"
      failures=$((failures + 1))
    fi
  done
done
[ "$failures" -eq 0 ]
