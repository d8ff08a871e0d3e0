# Cross-builds the Windows program on Debian with mingw-w64 (64-bit):
#   cmake -S . -B build-windows --toolchain cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release
# The posix-thread compilers, because GoogleTest's port layer needs
# std::thread and std::mutex, which the win32-thread ones lack. Everything is
# linked statically (libgcc, libstdc++, winpthread), so the program needs no
# DLL beside it: only the system's own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUIBBET_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUIBBET_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUIBBET_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QUIBBET_MINGW_TRIPLE}-windres)
set(CMAKE_OBJDUMP ${QUIBBET_MINGW_TRIPLE}-objdump)

# Headers and libraries come from the cross root only; tools (windres, the
# build machine's own helpers) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${QUIBBET_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")
set(CMAKE_EXE_LINKER_FLAGS_MINSIZEREL_INIT "-s")

# The window system the build is for; the root CMakeLists.txt builds the
# Windows side, and looks for neither Qt nor X11.
set(QUIBBET_HOST win32 CACHE STRING "The window system the program is built for" FORCE)

# CTest and GoogleTest's discovery run the cross-built programs under Wine,
# in the build folder's own prefix (tests/wine/wine-env.sh). Every program
# they run links tests/wine/unix_lines.cpp, which tells wine-run that Wine
# reached it (--check-start).
get_filename_component(QUIBBET_WINE_TOOLS ${CMAKE_CURRENT_LIST_DIR}/../tests/wine ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QUIBBET_WINE_TOOLS}/wine-run --dir ${CMAKE_BINARY_DIR}/wine --check-start)
