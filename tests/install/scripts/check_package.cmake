# What the Debian package holds and declares: the files a desktop and a
# distribution look for, the dependencies, a stripped and hardened program,
# and metadata that AppStream accepts as installed.
include(${CMAKE_CURRENT_LIST_DIR}/require.cmake)
require_variables(DEB WORK VERSION)
set(root ${WORK}/package-contents)
file(REMOVE_RECURSE ${root})

function(run out what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE errors)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${text}${errors}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

run(ignored "dpkg-deb -x" dpkg-deb -x ${DEB} ${root})
run(listing "dpkg-deb -c" dpkg-deb -c ${DEB})
set(expected
  usr/games/quibbet
  usr/share/applications/quibbet.desktop
  usr/share/metainfo/org.quibbet.quibbet.metainfo.xml
  usr/share/man/man6/quibbet.6.gz
  usr/share/doc/quibbet/copyright
  usr/share/doc/quibbet/changelog.gz
  usr/share/quibbet/installed
  usr/share/icons/hicolor/scalable/apps/quibbet.svg)
foreach(size 32 64 128 256)
  list(APPEND expected usr/share/icons/hicolor/${size}x${size}/apps/quibbet.png)
endforeach()
file(GLOB_RECURSE files RELATIVE ${root} ${root}/*)
list(SORT files)
list(SORT expected)
if(NOT files STREQUAL expected)
  string(REPLACE ";" "\n  " files "${files}")
  message(FATAL_ERROR "the package holds:\n  ${files}")
endif()

# The installed program knows itself by this file, which names where the
# package puts it.
file(READ ${root}/usr/share/quibbet/installed mark)
if(NOT mark STREQUAL "/usr/games\n")
  message(FATAL_ERROR "usr/share/quibbet/installed names '${mark}', not /usr/games")
endif()

run(version "dpkg-deb -f Version" dpkg-deb -f ${DEB} Version)
string(STRIP "${version}" version)
if(NOT version STREQUAL VERSION)
  message(FATAL_ERROR "package version ${version}, not ${VERSION}")
endif()
run(depends "dpkg-deb -f Depends" dpkg-deb -f ${DEB} Depends)
string(STRIP "${depends}" depends)
# The font, and what dpkg-shlibdeps found the program linked against: the C
# library and every Qt library the program loads. A package made without
# dpkg-shlibdeps names the font alone, installs, and cannot start.
string(FIND "${depends}" "fonts-ipafont-gothic | fonts-noto-cjk" at)
if(at EQUAL -1)
  message(FATAL_ERROR "Depends lacks a Japanese font: ${depends}")
endif()
foreach(library libc6 libqt6core6 libqt6gui6 libqt6widgets6 libx11-6 libxcb1)
  if(NOT depends MATCHES "(^|, )${library}( \\(|,|$)")
    message(FATAL_ERROR "Depends lacks ${library}: ${depends}")
  endif()
endforeach()

# A stripped program has no symbol table left.
run(sections "readelf -S" readelf -S -W ${root}/usr/games/quibbet)
if(sections MATCHES "\\.symtab|\\.debug_")
  message(FATAL_ERROR "usr/games/quibbet is not stripped")
endif()

# Built as Debian builds its own packages (cmake/hardening.cmake).
# Debian 12's C library start files carry no control-flow marks, so no
# program linked there can have them: that check alone is left out.
run(hardening "hardening-check" hardening-check --nocfprotection ${root}/usr/games/quibbet)
message(STATUS "${hardening}")

# AppStream's view of the installed tree: the metainfo, the desktop entry it
# names and the icon found through it.
run(tree "appstreamcli validate-tree" appstreamcli validate-tree --no-net ${root})
message(STATUS "${tree}")
