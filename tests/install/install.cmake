# What is installed and packaged: the layout of `cmake --install`, the icons'
# pixels, the metadata as the desktop's and Debian's own tools judge it, and
# the Debian package built, checked, unpacked and played.
add_test(NAME install_layout
  COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DWORK=${CMAKE_CURRENT_BINARY_DIR}
          -P ${CMAKE_CURRENT_LIST_DIR}/scripts/check_install.cmake)
set_tests_properties(install_layout PROPERTIES LABELS install FIXTURES_SETUP installed)

find_package(Qt6 REQUIRED COMPONENTS Gui)
add_executable(install_icons ${CMAKE_CURRENT_LIST_DIR}/icons_test.cpp)
target_link_libraries(install_icons PRIVATE quibbet_art Qt6::Gui GTest::gtest_main)
target_compile_definitions(install_icons PRIVATE QUIBBET_INSTALLED="${CMAKE_CURRENT_BINARY_DIR}/install-check")
add_test(NAME install_icons COMMAND install_icons)
set_tests_properties(install_icons PROPERTIES LABELS install FIXTURES_REQUIRED installed
                     ENVIRONMENT QT_QPA_PLATFORM=offscreen)

add_test(NAME metadata_desktop_entry COMMAND desktop-file-validate ${CMAKE_SOURCE_DIR}/install/quibbet.desktop)
add_test(NAME metadata_appstream
  COMMAND appstreamcli validate --no-net --pedantic ${CMAKE_SOURCE_DIR}/install/quibbet.metainfo.xml)
add_test(NAME metadata_man_page
  COMMAND ${CMAKE_COMMAND} -DPAGE=${CMAKE_SOURCE_DIR}/install/quibbet.6 -P ${CMAKE_CURRENT_LIST_DIR}/scripts/check_man.cmake)
add_test(NAME metadata_versions
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR} -DVERSION=${PROJECT_VERSION}
          -P ${CMAKE_CURRENT_LIST_DIR}/scripts/check_versions.cmake)
set_tests_properties(metadata_desktop_entry metadata_appstream metadata_man_page metadata_versions
                     PROPERTIES LABELS install)

# The package is built from the sources in a play-only Release folder of its
# own, then judged and played by the tests that need it.
set(QUIBBET_DEB ${CMAKE_CURRENT_BINARY_DIR}/quibbet.deb)
add_test(NAME package_build
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR} -DWORK=${CMAKE_CURRENT_BINARY_DIR}
          -DVERSION=${PROJECT_VERSION} -P ${CMAKE_CURRENT_LIST_DIR}/scripts/build_package.cmake)
set_tests_properties(package_build PROPERTIES LABELS package FIXTURES_SETUP package TIMEOUT 1800)
add_test(NAME package_lintian COMMAND lintian --fail-on error --info --display-level ">=warning" ${QUIBBET_DEB})
add_test(NAME package_contents
  COMMAND ${CMAKE_COMMAND} -DDEB=${QUIBBET_DEB} -DWORK=${CMAKE_CURRENT_BINARY_DIR} -DVERSION=${PROJECT_VERSION}
          -P ${CMAKE_CURRENT_LIST_DIR}/scripts/check_package.cmake)
add_executable(package_e2e ${CMAKE_CURRENT_LIST_DIR}/package_test.cpp)
target_link_libraries(package_e2e PRIVATE quibbet_e2e_support quibbet_art quibbet_version GTest::gtest_main)
target_include_directories(package_e2e PRIVATE ${CMAKE_SOURCE_DIR}/tests/e2e/support)
target_compile_definitions(package_e2e PRIVATE QUIBBET_DEB="${QUIBBET_DEB}")
add_test(NAME package_e2e COMMAND package_e2e)
set_tests_properties(package_lintian package_contents package_e2e
                     PROPERTIES LABELS package FIXTURES_REQUIRED package TIMEOUT 300)
