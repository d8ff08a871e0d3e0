# Installs the program, its desktop entry and its icon where a Linux desktop
# finds them.
include(GNUInstallDirs)

add_executable(quibbet_make_icons ${CMAKE_CURRENT_LIST_DIR}/make_icons.cpp)
target_link_libraries(quibbet_make_icons PRIVATE quibbet_art Qt6::Gui)

set(QUIBBET_ICON_DIR ${CMAKE_BINARY_DIR}/icons/hicolor)
add_custom_command(OUTPUT ${QUIBBET_ICON_DIR}/32x32/apps/quibbet.png
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:quibbet_make_icons> ${QUIBBET_ICON_DIR}
  DEPENDS quibbet_make_icons
  COMMENT "Drawing the icon in the hicolor sizes")
add_custom_target(quibbet_icons ALL DEPENDS ${QUIBBET_ICON_DIR}/32x32/apps/quibbet.png)

install(TARGETS quibbet RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/quibbet.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${QUIBBET_ICON_DIR} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
