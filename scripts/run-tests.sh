#!/usr/bin/env bash
# Builds the tool and runs every test: on Linux once in an optimised build and
# once under AddressSanitizer and UndefinedBehaviorSanitizer; a minute of
# fuzzing; then for 32-bit Windows, cross-compiled with MinGW-w64 and run
# under Wine.
# Warnings are errors.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/ensure-packages.sh

# The Windows tests' Wine and djvused.exe come from scripts/windows-host.sh,
# which needs debootstrap and bubblewrap for the one and DjVuLibre's build
# tools for the other.
ensure_packages cmake make g++ libgtest-dev googletest djvulibre-bin groff-base strace xz-utils \
  clang libclang-rt-14-dev g++-mingw-w64-i686-posix debootstrap bubblewrap autoconf automake libtool pkg-config

cmake --workflow --preset default
cmake --workflow --preset sanitize
# The page-count reader under libFuzzer for 60 seconds.
cmake --workflow --preset fuzz

# The 32-bit build that ships, with its whole suite under Wine.
cmake --workflow --preset windows
