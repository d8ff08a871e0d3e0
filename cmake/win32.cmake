# The Windows build, included by the root CMakeLists.txt when QUIBBET_HOST is
# win32 (the cross toolchain cmake/mingw-w64-x86_64.cmake sets it): the game
# from the same portable libraries as on Linux on the Windows host, as
# quibbet.exe with its resources and packages; the Win32 floor its
# measurements are set beside; and the tests, which CTest runs under Wine.
if(NOT CMAKE_CROSSCOMPILING AND NOT CMAKE_HOST_WIN32)
  message(FATAL_ERROR "QUIBBET_HOST=win32 is built with the cross toolchain: "
                      "cmake -S . -B build-windows --toolchain cmake/mingw-w64-x86_64.cmake")
endif()

# No Qt here: the toolkit's code generator has nothing to do.
set(CMAKE_AUTOMOC OFF)

# Wide-character Win32 calls throughout, and no min/max macros over the
# standard library's.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)

if(QUIBBET_TESTS)
  enable_testing()
  # GoogleTest from Debian's sources (package googletest), built with the
  # cross compilers: nothing is downloaded.
  set(QUIBBET_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources, built for the target")
  if(NOT EXISTS ${QUIBBET_GTEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest's sources are missing in ${QUIBBET_GTEST_SOURCE}: apt-get install googletest")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  # Its own lists name the targets GTest::gtest, GTest::gmock and their mains.
  add_subdirectory(${QUIBBET_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()

# The programs the build runs on the build machine (the icon's writer, the
# end-to-end tests of the Windows programs), built there with its own
# compiler, before anything needs them.
include(ExternalProject)
set(QUIBBET_BUILD_MACHINE_DIR ${CMAKE_BINARY_DIR}/build-machine)
ExternalProject_Add(quibbet_build_machine
  SOURCE_DIR ${PROJECT_SOURCE_DIR}/cmake/native-tools
  BINARY_DIR ${QUIBBET_BUILD_MACHINE_DIR}
  CMAKE_ARGS -DQUIBBET_SOURCE=${PROJECT_SOURCE_DIR} -DQUIBBET_TESTS=${QUIBBET_TESTS} -DCMAKE_BUILD_TYPE=Release
             -DQUIBBET_VERSION=${PROJECT_VERSION}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${QUIBBET_BUILD_MACHINE_DIR}/quibbet_make_ico ${QUIBBET_BUILD_MACHINE_DIR}/quibbet_wine_floor_test
                   ${QUIBBET_BUILD_MACHINE_DIR}/quibbet_wine_game_test)

# The libraries, lowest first, as in the root list; host/ builds the Windows
# host (host/win32) as quibbet_host, and the test host with the tests.
add_subdirectory(core)
add_subdirectory(host)
add_subdirectory(art)
add_subdirectory(rgn)
add_subdirectory(ui)
add_subdirectory(game)
add_subdirectory(app)

# Optimised as a whole, as on Linux (the root list says why; the figures are
# in docs/performance.md).
if(QUIBBET_LTO AND NOT QUIBBET_SANITIZE)
  foreach(lib quibbet_core quibbet_host_win32 quibbet_art quibbet_rgn quibbet_ui quibbet_game quibbet_app)
    target_compile_options(${lib} PRIVATE -flto=auto -ffat-lto-objects)
  endforeach()
  target_compile_options(quibbet PRIVATE -flto=auto)
  target_link_options(quibbet PRIVATE -flto=auto)
endif()

add_subdirectory(bench/win32)

# The program the packages carry as quibbet.exe, with the resources, and the
# one the installer's and the end-to-end tests start.
set(QUIBBET_WINDOWS_PROGRAM quibbet)
add_subdirectory(install/windows)

if(QUIBBET_TESTS)
  # The unit, scenario and ui tests on the test host (tests/CMakeLists.txt
  # takes only those in a cross build), then Wine's own and the Windows
  # host's.
  add_subdirectory(tests)
  add_subdirectory(tests/wine)
  # The Windows host's own tests under Wine.
  add_subdirectory(tests/win32)
endif()
