#!/usr/bin/env bash
# Builds the tool and runs every test: on Linux once in an optimised build and
# once under AddressSanitizer and UndefinedBehaviorSanitizer; a minute of
# fuzzing; then for 32-bit Windows, cross-compiled with MinGW-w64 and run
# under Wine; then the Debian package and the Windows zip, each checked.
# Warnings are errors.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/ensure-packages.sh

# The Windows tests' Wine and djvused.exe come from scripts/windows-host.sh,
# the Debian 12 machine of the package test from scripts/debian-host.sh:
# they need debootstrap and bubblewrap, and DjVuLibre's build tools.
ensure_packages cmake make g++ libgtest-dev googletest djvulibre-bin groff-base strace xz-utils \
  clang libclang-rt-14-dev g++-mingw-w64-i686-posix debootstrap bubblewrap autoconf automake libtool pkg-config \
  dpkg-dev lintian zip faketime diffoscope-minimal

cmake --workflow --preset default
cmake --workflow --preset sanitize
# The page-count reader under libFuzzer for 60 seconds.
cmake --workflow --preset fuzz

# The 32-bit build that ships, with its whole suite under Wine.
cmake --workflow --preset windows

# The packages, then the tests of them; built twice more, in copies of the
# source, they must come out the same to the byte.
cmake --workflow --preset deb
ctest --preset deb
cmake --workflow --preset win32-zip
ctest --preset win32-zip
