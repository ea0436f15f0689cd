#!/usr/bin/env bash
# Builds the tool and runs every test: on Linux once in an optimised build and
# once under AddressSanitizer and UndefinedBehaviorSanitizer; with Clang,
# libc++ and lld, and with GCC under a packager's flags; a minute of fuzzing;
# then for 32-bit Windows, cross-compiled with MinGW-w64 and run under Wine;
# then the Debian package (dpkg-buildpackage, from debian/) and the Windows
# zip, each checked, the package also built from source and run through its
# autopkgtest in fresh Debian roots, and both built twice more to show that
# the bytes come out the same. Warnings are errors.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/ensure-packages.sh

# The Windows tests' Wine and djvused.exe come from scripts/windows-host.sh,
# the Debian 12 machine of the package test from scripts/debian-host.sh:
# they need debootstrap and bubblewrap, and DjVuLibre's build tools. The
# Debian package is made with debhelper. The end-to-end tests make documents
# with DjVuLibre's tools, minidjvu and pdf2djvu (and python3, which writes a
# PDF and changes documents at random), hold runs with
# strace, read --json with jq, and need chattr (e2fsprogs) and pgrep
# (procps), which a minimal Debian 13 lacks; the completion's test needs
# bash-completion. gettext compiles the message catalogs and checks them
# against the sources; the tests that speak Russian make their locale from
# the locales package's sources.
ensure_packages cmake make g++ gettext po4a locales libgtest-dev googletest nlohmann-json3-dev djvulibre-bin minidjvu pdf2djvu python3 groff-base \
  strace xz-utils e2fsprogs procps jq bash-completion clang libclang-rt-dev libc++-dev libc++abi-dev lld \
  g++-mingw-w64-i686-posix \
  debootstrap bubblewrap autoconf automake libtool pkg-config \
  build-essential dpkg-dev debhelper lintian zip faketime diffoscope-minimal git

# As many build and test jobs as the machine has cores.
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}

cmake --workflow --preset default
cmake --workflow --preset sanitize

# Other toolchains, and the flags a Debian packager passes, with level 3
# fortification in place of Debian's level 2, as Fedora's and Arch's flags
# give it (-Wp,-D_FORTIFY_SOURCE=3).
cmake --workflow --preset clang-libcxx
(
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all,-fortify
  CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS) -Wp,-D_FORTIFY_SOURCE=3" \
    LDFLAGS=$(dpkg-buildflags --get LDFLAGS) cmake --workflow --preset packager-flags
)

# The page-count reader and the page list under libFuzzer, sharing 60 seconds.
cmake --workflow --preset fuzz

# The 32-bit build that ships, with its whole suite under Wine; the Wine and
# djvused.exe it runs with are made once, into a cache.
bash scripts/windows-host.sh prepare
cmake --workflow --preset windows

# The packages, then the tests of them; built twice more, in copies of the
# source, they must come out the same to the byte.
cmake --workflow --preset deb
ctest --preset deb
cmake --workflow --preset win32-zip
ctest --preset win32-zip
