# The Windows packages, made by CPack from the install rules:
#   cmake --build build-windows && (cd build-windows && cpack)
# gives build-windows/quibbet-<version>-windows-x64.zip (the program, README
# and LICENSE in one folder, to run from anywhere) and
# build-windows/quibbet-<version>-windows-x64-setup.exe, an installer made with
# NSIS: under Program Files, a Start menu entry, an uninstaller, an entry in
# the system's list of programs; /S installs (and the uninstaller's /S
# removes) without a question. Installed under Program Files, where a user
# cannot write, the program keeps its settings in %APPDATA%\Quibbet\.
set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_PACKAGE_NAME Quibbet)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quibbet developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tiny maze game in a 32 x 32-pixel window")
set(CPACK_PACKAGE_FILE_NAME quibbet-${PROJECT_VERSION}-windows-x64)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt)
# The files are stripped when linked; CPack's strip would be the build
# machine's, which does not know the format.
set(CPACK_STRIP_FILES OFF)

set(CPACK_PACKAGE_INSTALL_DIRECTORY Quibbet)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Quibbet)
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_PACKAGE_NAME Quibbet)
set(CPACK_NSIS_DISPLAY_NAME Quibbet)
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_NSIS_MENU_LINKS quibbet.exe Quibbet)
set(CPACK_NSIS_INSTALLED_ICON_NAME quibbet.exe)
set(CPACK_NSIS_MUI_ICON ${QUIBBET_ICO})
set(CPACK_NSIS_MUI_UNIICON ${QUIBBET_ICO})
set(CPACK_NSIS_UNINSTALL_NAME Uninstall)
# A second install replaces the first instead of lying beside it.
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
# A 64-bit installer, for a 64-bit program: NSIS builds for 32-bit x86 unless
# told, and a 64-bit Wine without its 32-bit half cannot start that (it
# ends at once, with status 0 and nothing installed).
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack-generator.cmake)
include(CPack)
