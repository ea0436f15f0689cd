# Toolchain file for the cross build for 32-bit Windows, the tool's home:
# PE32 programs for Intel 80386, from Debian's MinGW-w64 -posix compilers,
# whose std::mutex GoogleTest needs. Programs are linked statically, so they
# need no DLL beyond Windows' own.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(mingw_triplet i686-w64-mingw32)

set(CMAKE_C_COMPILER ${mingw_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triplet}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No link time in the PE header, so that a program is the same whenever it
# is built.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")

# Wine runs the programs, in a prefix of the build tree's own made on first
# use. scripts/windows-host.sh provides a Wine that runs 32-bit programs on
# any x86-64 kernel (the tests prepare it). WINEDEBUG keeps Wine's
# diagnostics off the programs' stderr, and the overrides skip the .NET and
# HTML engines that a new prefix offers to install.
get_filename_component(windows_host_script ${CMAKE_CURRENT_LIST_DIR}/../scripts/windows-host.sh ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR
    env "WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix" WINEDEBUG=-all "WINEDLLOVERRIDES=mscoree,mshtml="
    bash "${windows_host_script}" wine)
