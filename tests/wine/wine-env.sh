#!/usr/bin/env bash
# The Wine environment of one test run: a prefix of its own under the build
# folder, one wineserver kept for the whole run, and an X display for it.
#
#   tests/wine/wine-env.sh start DIR   a fresh prefix in DIR/prefix (a copy of
#                                      DIR/template, made once), an Xvfb
#                                      with openbox when DISPLAY is not set,
#                                      one `wineserver -p` and Wine's helpers
#   tests/wine/wine-env.sh stop DIR    `wineserver -k`, the display ended
#   tests/wine/wine-env.sh show DIR    the environment a Wine program of the
#                                      run gets, as shell assignments
#
# CTest starts and stops it around the tests labelled wine (a fixture); a
# benchmark or a developer can do the same by hand. tests/wine/wine-run runs
# one program in it. Sourced, this file only defines the functions.
#
# Why each setting:
# - WINEDLLOVERRIDES: mscoree and mshtml empty, so a new prefix does not look
#   for Mono and Gecko; winedbg.exe disabled, since with the crash debugger a
#   crashing program can end with status 0; winemenubuilder.exe disabled,
#   else a new prefix and every Start menu entry an installer makes land in
#   the build machine's own desktop menus (~/.local/share/applications,
#   ~/.config/menus).
# - one wineserver started apart from the tests, with Wine's helper processes
#   (services, explorer and the rest) started here by one wineboot: a helper
#   started by a test keeps that test's output open until it ends, seconds
#   after the test, and every test would wait for it.
# - the Japanese faces mapped to the IPA fonts Debian installs: without it the
#   menu's captions are boxes.
# - LC_ALL=C.UTF-8: the run behaves the same whatever locale started it.

wine_env_wine() { echo "${QUIBBET_WINE:-wine}"; }
wine_env_server() { echo "${QUIBBET_WINESERVER:-wineserver}"; }

# wine_env_export DIR: the environment of every Wine process of the run.
wine_env_export() {
  local dir=$1
  export WINEPREFIX=$dir/prefix
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe,winemenubuilder.exe=d"
  export WINEARCH=win64
  export LC_ALL=C.UTF-8
  unset WINELOADER WINESERVER
  if [ -f "$dir/session" ]; then
    # The run's display, whichever the caller has: the run's explorer and
    # every window of the run live there.
    # shellcheck source=/dev/null
    . "$dir/session"
    export DISPLAY=$QUIBBET_WINE_DISPLAY
  fi
}

# The faces Windows programs name, each on the installed face that has its
# glyphs and metrics: the UI's and the Gothics on IPA Gothic, the Minchos on
# IPA Mincho, the proportional ones on their P faces.
wine_env_font_replacements() {
  cat <<'EOF'
Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"MS UI Gothic"="IPAGothic"
"MS Gothic"="IPAGothic"
"ＭＳ ゴシック"="IPAGothic"
"MS PGothic"="IPAPGothic"
"ＭＳ Ｐゴシック"="IPAPGothic"
"MS Mincho"="IPAMincho"
"ＭＳ 明朝"="IPAMincho"
"MS PMincho"="IPAPMincho"
"ＭＳ Ｐ明朝"="IPAPMincho"
EOF
}

# wine_env_template DIR: the prefix every run starts from, in DIR/template,
# made once by `wineboot -i` with the faces mapped (the slow part), and
# again when Wine changes; DIR/template.ready names the Wine that made it.
# Output goes to DIR/logs/template.log.
wine_env_template() {
  local dir=$1 log wine server version
  wine=$(wine_env_wine)
  server=$(wine_env_server)
  version=$(WINEDEBUG=-all "$wine" --version 2>/dev/null) || { echo "wine-env: no $wine to run" >&2; return 1; }
  [ "$(cat "$dir/template.ready" 2>/dev/null)" = "$version" ] && return 0
  rm -f "$dir/template.ready"
  mkdir -p "$dir/logs"
  log=$dir/logs/template.log
  (
    wine_env_export "$dir"
    export WINEPREFIX=$dir/template
    [ -d "$WINEPREFIX" ] && "$server" -k 2>/dev/null && "$server" -w 2>/dev/null
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    "$wine" wineboot -i || exit 1
    # regedit reads a version 5 file as UTF-16, which the face names need.
    wine_env_font_replacements | sed 's/$/\r/' | iconv -f UTF-8 -t UTF-16 >"$dir/fonts.reg" || exit 1
    "$wine" regedit /S "$(winepath_of "$dir/fonts.reg")" || exit 1
    "$wine" reg query 'HKCU\Software\Wine\Fonts\Replacements' /v 'MS UI Gothic' | grep IPAGothic >/dev/null || exit 1
    # Everything on disk before the template is called ready.
    "$server" -w
    # Wine points the user's Desktop, Documents and the like at the build
    # machine's home: a program or an installer that writes there must not
    # reach it.
    for folder in "$WINEPREFIX"/drive_c/users/*/*; do
      if [ -L "$folder" ]; then rm "$folder" && mkdir "$folder" || exit 1; fi
    done
  ) </dev/null >"$log" 2>&1 || { echo "wine-env: making the prefix failed; see $log" >&2; return 1; }
  echo "$version" >"$dir/template.ready"
}

# wine_env_fresh_prefix DIR: DIR/prefix as a copy of the template, nothing of
# an earlier run left in it; ready once DIR/prefix.ready exists.
wine_env_fresh_prefix() {
  local dir=$1
  wine_env_template "$dir" || return 1
  rm -f "$dir/prefix.ready"
  (
    wine_env_export "$dir"
    # A server still running on an old prefix of this name would go on
    # serving its registry from memory.
    if [ -d "$WINEPREFIX" ]; then
      "$(wine_env_server)" -k 2>/dev/null && "$(wine_env_server)" -w 2>/dev/null
    fi
    rm -rf "$WINEPREFIX"
    cp -a "$dir/template" "$WINEPREFIX"
  ) || { echo "wine-env: copying the prefix failed" >&2; return 1; }
  touch "$dir/prefix.ready"
}

# A Unix path as Wine names it: the whole file system is drive Z.
winepath_of() { echo "Z:$1" | tr / '\\'; }

# wine_env_ensure DIR: a prefix, made now if no run made one (CTest lists a
# program's tests by running it before any run starts).
wine_env_ensure() {
  local dir=$1
  [ -f "$dir/prefix.ready" ] && return 0
  mkdir -p "$dir"
  (
    flock 9
    [ -f "$dir/prefix.ready" ] || wine_env_fresh_prefix "$dir"
  ) 9>"$dir/lock"
}

wine_env_wait_for() { # wine_env_wait_for SECONDS COMMAND...: until the command succeeds
  local until=$(($(date +%s) + $1))
  shift
  until "$@"; do
    [ "$(date +%s)" -lt "$until" ] || return 1
    sleep 0.05
  done
}

wine_env_wm_up() {
  DISPLAY=$1 xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep 'window id' >/dev/null
}

# wine_env_display DIR: an Xvfb on a display it picks itself, with openbox as
# the end-to-end harness sets it up; writes its variables to DIR/session.
wine_env_display() {
  local dir=$1 xdir=$1/x number xvfb wm
  mkdir -p "$xdir"
  cat >"$xdir/rc.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
  <margins><top>0</top><bottom>0</bottom><left>0</left><right>0</right></margins>
</openbox_config>
XML
  rm -f "$xdir/display"
  setsid Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -dpi 96 -nocursor -noreset \
    3>"$xdir/display" </dev/null >"$xdir/xvfb.log" 2>&1 &
  xvfb=$!
  if ! wine_env_wait_for 20 grep -q . "$xdir/display"; then
    echo "wine-env: Xvfb did not start; see $xdir/xvfb.log" >&2
    kill "$xvfb" 2>/dev/null
    return 1
  fi
  number=$(head -n 1 "$xdir/display")
  DISPLAY=:$number HOME=$xdir XDG_CONFIG_HOME=$xdir setsid openbox --config-file "$xdir/rc.xml" --sm-disable \
    </dev/null >"$xdir/openbox.log" 2>&1 &
  wm=$!
  if ! wine_env_wait_for 20 wine_env_wm_up ":$number"; then
    echo "wine-env: openbox did not start; see $xdir/openbox.log" >&2
    kill "$wm" "$xvfb" 2>/dev/null
    return 1
  fi
  {
    echo "QUIBBET_WINE_DISPLAY=:$number"
    echo "QUIBBET_WINE_XVFB_PID=$xvfb"
    echo "QUIBBET_WINE_WM_PID=$wm"
  } >"$dir/session.new"
}

# wine_env_server_pid DIR: the wineserver serving DIR/prefix, if one does.
wine_env_server_pid() {
  local prefix=$1/prefix proc comm
  for proc in /proc/[0-9]*; do
    comm=
    read -r comm 2>/dev/null <"$proc/comm"
    case "$comm" in
      wineserver | wineserver64) ;;
      *) continue ;;
    esac
    if tr '\0' '\n' 2>/dev/null <"$proc/environ" | grep -xF "WINEPREFIX=$prefix" >/dev/null; then
      echo "${proc#/proc/}"
      return 0
    fi
  done
  return 1
}

wine_env_start() {
  local dir=$1 wine server
  wine=$(wine_env_wine)
  server=$(wine_env_server)
  mkdir -p "$dir/logs"
  [ -f "$dir/session" ] && wine_env_stop "$dir"
  (
    flock 9
    wine_env_fresh_prefix "$dir"
  ) 9>"$dir/lock" || return 1
  rm -rf "$dir/started"
  rm -f "$dir/session.new"
  if [ -n "${DISPLAY:-}" ]; then
    echo "QUIBBET_WINE_DISPLAY=$DISPLAY" >"$dir/session.new"
  else
    wine_env_display "$dir" || return 1
  fi
  mv "$dir/session.new" "$dir/session"
  (
    wine_env_export "$dir"
    setsid "$server" -p </dev/null >"$dir/logs/wineserver.log" 2>&1
    "$wine" wineboot </dev/null >"$dir/logs/helpers.log" 2>&1
  ) || { echo "wine-env: the run's wineserver did not start; see $dir/logs" >&2; wine_env_stop "$dir"; return 1; }
  # wine-run fails a program whose run lost this server, since Wine then
  # ends the program silently with status 0.
  local pid
  pid=$(wine_env_server_pid "$dir")
  if [ -z "$pid" ]; then
    echo "wine-env: no wineserver runs on $dir/prefix after its start; see $dir/logs" >&2
    wine_env_stop "$dir"
    return 1
  fi
  echo "QUIBBET_WINE_SERVER_PID=$pid" >>"$dir/session"
  wine_env_show "$dir"
}

wine_env_stop() {
  local dir=$1 server
  server=$(wine_env_server)
  [ -d "$dir/prefix" ] && (wine_env_export "$dir" && "$server" -k 2>/dev/null && "$server" -w 2>/dev/null)
  if [ -f "$dir/session" ]; then
    local QUIBBET_WINE_XVFB_PID="" QUIBBET_WINE_WM_PID=""
    # shellcheck source=/dev/null
    . "$dir/session"
    # Only what this file started, by the ids it wrote down, and only while
    # they still name those programs.
    for pid in $QUIBBET_WINE_WM_PID $QUIBBET_WINE_XVFB_PID; do
      case "$(cat "/proc/$pid/comm" 2>/dev/null)" in
        Xvfb | openbox) kill "$pid" 2>/dev/null || true ;;
      esac
    done
    rm -f "$dir/session"
  fi
  rm -rf "$dir/started"
  return 0
}

wine_env_show() {
  (
    wine_env_export "$1"
    for v in WINEPREFIX WINEDEBUG WINEDLLOVERRIDES WINEARCH LC_ALL DISPLAY; do
      printf '%s=%q\n' "$v" "${!v:-}"
    done
  )
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -uo pipefail
  case "${1:-}:${2:-}" in
    start:?*) wine_env_start "$(realpath -m "$2")" ;;
    stop:?*) wine_env_stop "$(realpath -m "$2")" ;;
    show:?*) wine_env_show "$(realpath -m "$2")" ;;
    *)
      echo "usage: $0 start|stop|show DIR" >&2
      exit 2
      ;;
  esac
fi
