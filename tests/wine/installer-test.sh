#!/usr/bin/env bash
# The installer's silent mode in the run's Wine prefix: /S installs the
# program, its README and LICENSE under Program Files with an uninstaller, a
# Start menu entry and the system's uninstall entry; the installed program,
# ended as a session ends, keeps its place in %APPDATA%\Quibbet\ and writes
# nothing beside itself; the uninstaller's /S, started as the system's list
# of programs starts it, takes all of the program's own away again (the
# user's settings stay theirs).
#
#   tests/wine/installer-test.sh WINE_DIR BUILD_DIR CPACK PROGRAM.exe VERSION SEND_KEYS.exe
#
# The installer is made afresh from BUILD_DIR's install rules, so the test
# checks this build's and not one left from an earlier cpack.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=wine-env.sh
. "$here/wine-env.sh"

wine_dir=${1:?usage: $0 WINE_DIR BUILD_DIR CPACK PROGRAM.exe VERSION SEND_KEYS.exe}
build=${2:?}
cpack=${3:?}
program=${4:?}
version=${5:?}
send_keys=${6:?}

failures=0
fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}
ok() { echo "ok   $*"; }
run() { "$here/wine-run" --dir "$wine_dir" "$@"; }
# reg_value KEY NAME: the value as `reg query` prints it, or nothing. Asked
# twice when the first answer is nothing: Wine now and then ends a start
# before the program runs, and reg, Wine's own, carries no sign of its start
# for wine-run to tell that by.
reg_value() {
  local value
  value=$(run reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p")
  [ -n "$value" ] || value=$(run reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p")
  printf '%s\n' "$value"
}
key_exists() { run reg query "$1" >/dev/null 2>&1; }

work=$(mktemp -d "$build/installer-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
if ! (cd "$build" && "$cpack" -G NSIS -B "$work") >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAIL cpack -G NSIS"
  exit 1
fi
installer=$(find "$work" -maxdepth 1 -name '*-setup.exe' | head -n 1)
[ -n "$installer" ] || { echo "FAIL no installer in $work"; exit 1; }

wine_env_export "$wine_dir"
drive=$WINEPREFIX/drive_c
folder="$drive/Program Files/Quibbet"
menu="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Quibbet"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quibbet'
vendor_key='HKLM\Software\The Quibbet developers\Quibbet'
settings="$drive/users/$(id -un)/AppData/Roaming/Quibbet"

# nothing_left WHEN: none of what the installer makes is there.
nothing_left() {
  local when=$1 before=$failures
  [ -e "$folder" ] && fail "$when: $folder is there: $(ls -A "$folder" | tr '\n' ' ')"
  [ -e "$menu" ] && fail "$when: the Start menu folder is there: $(ls -A "$menu" | tr '\n' ' ')"
  key_exists "$uninstall_key" && fail "$when: the uninstall entry $uninstall_key is there"
  key_exists "$vendor_key" && fail "$when: $vendor_key is there"
  [ -e "$settings" ] && fail "$when: a settings folder $settings is there"
  [ "$failures" -eq "$before" ] && ok "$when: nothing of the program in the prefix"
}

# The run's Wine processes whose command line matches PATTERN.
prefix_processes() {
  local pid
  for pid in $(pgrep -f -- "$1"); do
    tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" | grep -xF "WINEPREFIX=$WINEPREFIX" >/dev/null && echo "$pid"
  done
}

uninstalled() {
  [ ! -e "$folder" ] && [ ! -e "$menu" ] && ! key_exists "$uninstall_key" && [ -z "$(prefix_processes '~nsu')" ]
}

nothing_left "before the install"

run "$installer" /S
status=$?
[ "$status" -eq 0 ] || fail "the installer ended with status $status"
for f in quibbet.exe README.txt LICENSE.txt Uninstall.exe; do
  [ -f "$folder/$f" ] || fail "installed: no $f in $folder"
done
cmp -s "$program" "$folder/quibbet.exe" || fail "installed: quibbet.exe is not $program"
for link in Quibbet.lnk Uninstall.lnk; do
  [ -f "$menu/$link" ] || fail "installed: no Start menu entry $link"
done
# A shortcut names its target's whole path among its other fields, in the
# 8-bit code page or in UTF-16.
{ strings -a "$menu/Quibbet.lnk"; strings -a -el "$menu/Quibbet.lnk"; } 2>/dev/null |
  grep -ixF 'C:\Program Files\Quibbet\quibbet.exe' >/dev/null || fail "installed: the Start menu entry does not start the program"
uninstall=$(reg_value "$uninstall_key" UninstallString)
[ "$uninstall" = '"C:\Program Files\Quibbet\Uninstall.exe"' ] || fail "installed: UninstallString is '$uninstall'"
shown=$(reg_value "$uninstall_key" DisplayVersion)
[ "$shown" = "$version" ] || fail "installed: DisplayVersion is '$shown', not $version"
[ "$failures" -eq 0 ] && ok "installed: the files, the Start menu entries and the uninstall entry"

# The installed program, started as its Start menu entry starts it, then
# ended as a logoff ends it: the place it had goes to the user's folder, in
# twips, and nothing is written beside the program.
installed_files() { (cd "$folder" && find . | LC_ALL=C sort); }
before_run=$(installed_files)
game_log=$work/game.log
run "C:\\Program Files\\Quibbet\\quibbet.exe" >"$game_log" 2>&1 &
game=$!
if ! timeout 60 xdotool search --sync --onlyvisible --name '^Form1$' >/dev/null 2>&1; then
  fail "the installed program showed no window \"Form1\": $(cat "$game_log")"
  kill "$game" 2>/dev/null
else
  # With nothing stored, the window stands in the middle of the screen (no
  # panel: the work area is the screen), and that is the place it keeps.
  read -r width height < <(xdotool getdisplaygeometry)
  x=$(((width - 32) / 2))
  y=$(((height - 32) / 2))
  # Where the X server had the window when it showed, for a failure's line.
  shown_at=$(xdotool search --onlyvisible --name '^Form1$' getwindowgeometry 2>&1 | tr '\n' ' ')
  run "$send_keys" --end-session Form1 || fail "the helper could not end the session for the program"
  if ! wine_env_wait_for 60 sh -c "! kill -0 $game 2>/dev/null"; then
    fail "the installed program did not end with the session"
    kill "$game" 2>/dev/null
  fi
  wait "$game"
  status=$?
  [ "$status" -eq 0 ] || fail "the installed program ended with status $status: $(cat "$game_log")"
  stored=$(tr -d '\r' <"$settings/quibbet.ini" 2>/dev/null)
  want=$(printf '[Data]\nX=%s\nY=%s' $((x * 15)) $((y * 15)))
  [ "$stored" = "$want" ] || fail "the place in $settings/quibbet.ini is '$stored', not '$want' (the window as it showed: $shown_at; the program printed: $(cat "$game_log"))"
  [ "$(installed_files)" = "$before_run" ] || fail "the program wrote beside itself: $(installed_files | tr '\n' ' ')"
  [ "$failures" -eq 0 ] && ok "run: the place went to %APPDATA%\\Quibbet\\quibbet.ini, nothing beside the program"
fi
# The user's own: an uninstaller leaves it, and the test takes it away.
rm -rf "$settings"

# As the list of programs starts it. The uninstaller copies itself to the
# temporary folder, starts the copy and ends at once; the copy does the work.
uninstall=${uninstall#\"}
uninstall=${uninstall%\"}
run "$uninstall" /S
status=$?
[ "$status" -eq 0 ] || fail "the uninstaller ended with status $status"
if wine_env_wait_for 60 uninstalled; then
  nothing_left "after the uninstall"
else
  fail "the uninstall did not finish in 60 s; running: $(prefix_processes '~nsu' | tr '\n' ' ')"
  nothing_left "after the uninstall"
fi
[ "$failures" -eq 0 ]
