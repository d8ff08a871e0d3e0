# Installs the program and what a Linux desktop and a distribution look for
# beside it: the desktop entry, the icons, the AppStream metainfo, the manual
# page and the licence. The Debian package is made from these same rules.
include(GNUInstallDirs)

add_executable(quibbet_make_icons ${CMAKE_CURRENT_LIST_DIR}/make_icons.cpp)
target_link_libraries(quibbet_make_icons PRIVATE quibbet_art Qt6::Gui)

# Drawn afresh into an empty folder, so that no size dropped since is installed.
set(QUIBBET_ICON_DIR ${CMAKE_BINARY_DIR}/icons/hicolor)
add_custom_command(OUTPUT ${QUIBBET_ICON_DIR}/32x32/apps/quibbet.png ${QUIBBET_ICON_DIR}/scalable/apps/quibbet.svg
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${QUIBBET_ICON_DIR}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:quibbet_make_icons> ${QUIBBET_ICON_DIR}
  DEPENDS quibbet_make_icons
  COMMENT "Drawing the icon in the hicolor sizes")

# Manual pages are installed compressed, as Debian's policy asks; -n leaves
# the name and time out, so the same page always makes the same bytes.
set(QUIBBET_MAN_PAGE ${CMAKE_BINARY_DIR}/man/quibbet.6.gz)
add_custom_command(OUTPUT ${QUIBBET_MAN_PAGE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
  COMMAND gzip -9n -c ${CMAKE_CURRENT_LIST_DIR}/quibbet.6 > ${QUIBBET_MAN_PAGE}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/quibbet.6
  COMMENT "Compressing the manual page")
set(QUIBBET_CHANGELOG ${CMAKE_BINARY_DIR}/doc/changelog.gz)
add_custom_command(OUTPUT ${QUIBBET_CHANGELOG}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
  COMMAND gzip -9n -c ${CMAKE_CURRENT_LIST_DIR}/changelog > ${QUIBBET_CHANGELOG}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog
  COMMENT "Compressing the change log")
add_custom_target(quibbet_install_files ALL
  DEPENDS ${QUIBBET_ICON_DIR}/32x32/apps/quibbet.png ${QUIBBET_MAN_PAGE} ${QUIBBET_CHANGELOG})

# Debian's machine-readable copyright file, with the licence's own text from
# LICENSE (Expat is Debian's name for the MIT licence).
file(READ ${CMAKE_SOURCE_DIR}/LICENSE licence)
string(FIND "${licence}" "Permission is hereby granted" start)
string(SUBSTRING "${licence}" ${start} -1 licence)
string(STRIP "${licence}" licence)
string(REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REPLACE "\n" "\n " licence "${licence}")
file(WRITE ${CMAKE_BINARY_DIR}/doc/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Quibbet
Comment: SPDX-License-Identifier: MIT

Files: *
Copyright: 2026 The Quibbet developers
License: Expat
 ${licence}
")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE)

# Debian's policy puts games in /usr/games (and /usr/local/games), both on a
# user's PATH there.
set(QUIBBET_INSTALL_BINDIR games CACHE STRING "Where the program is installed, under the prefix")
set(QUIBBET_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/quibbet)
install(TARGETS quibbet RUNTIME DESTINATION ${QUIBBET_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/quibbet.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${QUIBBET_ICON_DIR} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
# Installed under its component id, as AppStream looks it up.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/quibbet.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        RENAME org.quibbet.quibbet.metainfo.xml)
install(FILES ${QUIBBET_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_BINARY_DIR}/doc/copyright ${QUIBBET_CHANGELOG} DESTINATION ${QUIBBET_DOC_DIR})

include(${CMAKE_CURRENT_LIST_DIR}/package.cmake)
