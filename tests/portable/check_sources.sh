#!/usr/bin/env bash
# Every .cpp under core/, rgn/, art/, game/ and ui/ compiles with the project's
# root as its include path (and the folder of the generated version header,
# which is the project's own), and neither it nor a header of the project it
# includes names a header of Qt, X11, xcb or POSIX: what the portable rooms
# may include is the C++ standard library, core/ and host/host.h.
#
#   check_sources.sh COMPILER ROOT GENERATED [--no-include-list]
#
# The compiler's -H list of headers says which header each one was included
# from; only those a project file names count (the standard library's own
# may include what it likes). With --no-include-list only the compile is
# asked for: a cross compiler for another system is proof enough.
set -uo pipefail
compiler=$1 root=$2 generated=$3 list=${4:-}
cd "$root" || exit 2

# Headers of a window system or of POSIX, by the name an #include gives.
deny='^(Q[A-Za-z]+|Qt[A-Za-z]*/.*|qt[56]?/.*|X11/.*|xcb/.*|(unistd|fcntl|pthread|dirent|pwd|grp|poll|dlfcn|termios|spawn|sched|semaphore|syslog|utmp|glob|fnmatch|regex|netdb|langinfo|iconv|wordexp)\.h|(sys|netinet|arpa|linux|bits)/.+|windows\.h)$'

check() { # check FILE: prints what is wrong with it, nothing when all is well
  local file=$1 out
  if [ "$list" = --no-include-list ]; then
    out=$("$compiler" -std=c++20 -fsyntax-only -I"$root" -I"$generated" "$file" 2>&1) || {
      echo "$file does not compile:"; echo "$out" | head -n 20; }
    return
  fi
  out=$("$compiler" -std=c++20 -fsyntax-only -H -I"$root" -I"$generated" "$file" 2>&1) || {
    echo "$file does not compile:"; echo "$out" | grep -v '^\.' | head -n 20; return; }
  # The file and every header of the project it reaches (the -H list names
  # each header once, wherever it was first included): what they include
  # themselves must be the standard library's or the project's. A system
  # header the standard library has included already is not opened again, so
  # the names are read from the project's own #include lines.
  local own
  own=$( { echo "$root/$file"; echo "$out" | sed -n 's/^\.\+ //p' | grep "^$root/"; } | sort -u)
  local f name
  for f in $own; do
    while read -r name; do
      [[ "$name" =~ $deny ]] && echo "${f#"$root"/} includes <$name> (reached from $file)"
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]\([^>"]*\)[>"].*/\1/p' "$f")
  done
}
export -f check
export compiler root generated list deny

files=$(git ls-files 'core/*.cpp' 'rgn/*.cpp' 'art/*.cpp' 'game/*.cpp' 'ui/*.cpp' 2>/dev/null ||
  find core rgn art game ui -name '*.cpp' | sort)
[ -n "$files" ] || { echo "no source found under $root"; exit 2; }
problems=$(printf '%s\n' $files | xargs -P 4 -I{} bash -c 'check "$1"' _ {})
count=$(printf '%s\n' $files | wc -l)
if [ -n "$problems" ]; then
  echo "$problems"
  exit 1
fi
echo "$count sources compile with only the project's headers and the standard library's"
