# The Debian package, made by CPack from the install rules: `scripts/dev
# package` builds a play-only Release in build-package/ and runs cpack there,
# which gives build-package/quibbet_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quibbet)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quibbet developers")
set(CPACK_PACKAGE_CONTACT "The Quibbet developers <quibbet@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tiny maze game in a 32 x 32-pixel window")
set(CPACK_PACKAGE_DESCRIPTION
    "Quibbet shows one borderless, always-on-top window of 32 x 32 pixels in
which a maze game runs: steer the yellow figure with the arrow keys, eat all
36 dots and stay clear of the magenta enemies. The keys are read from the
whole keyboard, so the game plays whichever window has the focus.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# cpack stops before it packs anything when dpkg-shlibdeps could not run.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/package_tools.cmake)
# The menu's captions are Japanese: without a Japanese font every one is a box
# and the user cannot find the exit. The version dialog's Mincho is IPA's;
# Qt's Wayland platform lets the game run where there is no X display.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic | fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-ipafont-mincho, qt6-wayland")
include(CPack)
