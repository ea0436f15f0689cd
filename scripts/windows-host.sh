#!/usr/bin/env bash
# A Windows host for the tests: Wine that runs 32-bit Windows programs on any
# x86-64 Linux kernel, and a djvused.exe to run beside the tool.
#
#   windows-host.sh prepare      make both, once; later calls reuse them
#   windows-host.sh wine ARG...  run Wine (set WINEPREFIX first, and
#                                WINE_LOCALE for a locale of the root's own,
#                                which sets Wine's code pages)
#   windows-host.sh djvused      print the path of djvused.exe
#
# Both are made into the cache of debian-roots.sh; docs/testing.md ("The
# test machines") tells what they hold, why, and what they take.
set -euo pipefail

project=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$project/scripts/debian-roots.sh"
wine_root=$cache/wine-root
djvused_exe=$cache/djvulibre-win32/djvused.exe
# The Wine the Windows tests are known to pass under.
expected_wine=10.0
# Wine takes its ANSI and OEM code pages from the locale (LC_ALL): the
# tests run Windows programs under a Western, a Russian and a Japanese one.
wine_locales="en_US.UTF-8 ru_RU.UTF-8 ja_JP.UTF-8"

# in_root COMMAND...: runs the command inside the sid root. The project, the
# cache and /tmp are seen at their own paths, the same in every call, so that
# a wineserver left running by one call serves the next one just as well.
in_root() {
  local runtime_dir=$cache/runtime
  mkdir -p "$runtime_dir"
  chmod 700 "$runtime_dir"
  local binds=(--bind "$wine_root" / --proc /proc --dev /dev --bind /tmp /tmp
    --bind "$project" "$project" --bind "$cache" "$cache")
  # Windows keeps even administrators from writing a read-only file. Wine
  # keeps that attribute as permission bits, which root would pass over.
  local as_windows_user=(--cap-drop CAP_DAC_OVERRIDE --cap-drop CAP_DAC_READ_SEARCH)
  [ "$(id -u)" -eq 0 ] || as_windows_user=()
  local locale=()
  [ -z "${WINE_LOCALE:-}" ] || locale=(--setenv LC_ALL "$WINE_LOCALE")
  # Wine 10 aborts ("free(): invalid pointer") whenever TMPDIR is set, as
  # build chroots and many desktops set it; its Windows programs take TEMP
  # from the prefix all the same.
  XDG_RUNTIME_DIR=$runtime_dir exec bwrap "${binds[@]}" "${as_windows_user[@]}" "${locale[@]}" --unsetenv TMPDIR \
    --chdir "$PWD" "$@"
}

prepare_wine_root() {
  local locale
  for locale in $wine_locales; do
    if [ -d "$wine_root" ] && ! grep -qx "$locale UTF-8" "$wine_root/etc/locale.gen" 2> /dev/null; then
      echo "The Wine root in $wine_root lacks the locale $locale; making it anew."
      rm -rf "$wine_root"
    fi
  done
  make_root "$wine_root" sid "apt-get install -y -qq --no-install-recommends wine64 wine locales &&
    printf '%s UTF-8\n' $wine_locales > /etc/locale.gen && locale-gen && apt-get clean"
  local version
  version=$(dpkg-query --admindir="$wine_root/var/lib/dpkg" --show --showformat '${Version}' wine) ||
    fail "no Wine package in $wine_root"
  case $version in
    "$expected_wine"~* | "$expected_wine"-*) ;;
    *)
      rm -rf "$wine_root"
      fail "Debian sid now gives Wine $version, but the Windows tests expect Wine $expected_wine." \
        "Run them under it (set expected_wine in $0 and prepare again) before trusting it."
      ;;
  esac
}

prepare_djvused() {
  [ -f "$djvused_exe" ] && return 0
  echo "Cross-compiling djvused.exe from Debian 12's DjVuLibre (once; a few minutes) ..."
  local work=$cache/djvulibre-build
  rm -rf "$work"
  mkdir -p "$work/apt/lists/partial" "$work/source"
  # A private apt list with the source line, so that the machine's own apt
  # sources stay as they are.
  echo "deb-src $(debian_mirror) bookworm main" > "$work/apt/sources.list"
  local apt_options=(-o Dir::Etc::SourceList="$work/apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
    -o Dir::State::Lists="$work/apt/lists" -o Acquire::Check-Valid-Until=false)
  {
    apt-get "${apt_options[@]}" update &&
      (cd "$work/source" && apt-get "${apt_options[@]}" source --download-only djvulibre)
  } > "$work/fetch.log" 2>&1 || fail "fetching the DjVuLibre source failed; see $work/fetch.log"
  tar -xf "$work"/source/djvulibre_*.orig.tar.* -C "$work/source"
  cd "$work"/source/djvulibre-*/
  # Static linking wants the API macros empty: no __declspec(dllimport).
  {
    autoreconf -fi &&
      ./configure --host=i686-w64-mingw32 CC=i686-w64-mingw32-gcc-posix CXX=i686-w64-mingw32-g++-posix \
        CXXFLAGS="-O2 -DDJVUAPI= -DMINILISPAPI= -DDDJVUAPI=" --disable-xmltools --disable-desktopfiles \
        --without-jpeg --without-tiff --disable-shared --enable-static &&
      make -j"$(nproc)" -C libdjvu &&
      i686-w64-mingw32-g++-posix -O2 -DDJVUAPI= -DMINILISPAPI= -DDDJVUAPI= -DHAVE_CONFIG_H -I. -Ilibdjvu \
        tools/djvused.cpp libdjvu/.libs/libdjvulibre.a -static -s -o djvused.exe
  } > "$work/build.log" 2>&1 || fail "building djvused.exe failed; see $work/build.log"
  mkdir -p "$(dirname "$djvused_exe")"
  cp djvused.exe "$djvused_exe.partial"
  mv "$djvused_exe.partial" "$djvused_exe"
  cd "$cache"
  rm -rf "$work"
}

# start_session: makes sure that a Wine session runs in $WINEPREFIX, making
# the prefix first if it is missing. One session serves every program of a
# test run: its wineserver stays a minute after the last program ends, where
# Wine's own stays 3 seconds, and its Windows services are started here, with
# their output in $WINEPREFIX.log. Otherwise nearly every test started and
# ended a session of its own, and now and then a program that started as a
# session ended failed ("recvmsg: Connection reset by peer"), or a service
# that crashed as a session began or ended failed a test that had passed.
# Calls at once take turns: the first one starts the session and the others
# find it running.
start_session() {
  local wineserver=/usr/lib/x86_64-linux-gnu/wine/wineserver
  mkdir -p "$WINEPREFIX"
  (
    # The wineserver and the services outlive this call: they hold the log
    # and nothing else of the caller's, neither its pipes nor the lock.
    for descriptor in /proc/"$BASHPID"/fd/*; do
      descriptor=${descriptor##*/}
      [ "$descriptor" -gt 2 ] && [ "$descriptor" -ne 9 ] && exec {descriptor}>&-
    done
    flock -w 300 9 || {
      echo "another call has held $WINEPREFIX.lock for 5 minutes"
      exit 1
    }
    local status=0
    (in_root "$wineserver" -p60) 9>&- || status=$?
    # Status 2: a wineserver runs in the prefix already; the call that started
    # it booted the session, unless it failed to make the prefix.
    [ "$status" -eq 0 ] || [ "$status" -eq 2 ] || exit 1
    if [ ! -f "$WINEPREFIX/.made" ]; then
      (in_root /usr/bin/wineboot --init) 9>&- && touch "$WINEPREFIX/.made"
    elif [ "$status" -eq 0 ]; then
      (in_root /usr/bin/wine cmd /c exit) 9>&-
    fi
  ) < /dev/null >> "$WINEPREFIX.log" 2>&1 9> "$WINEPREFIX.lock" ||
    fail "Wine could not start in the prefix $WINEPREFIX; see $WINEPREFIX.log"
}

case ${1:-} in
  prepare)
    exec 9> "$cache/lock"
    flock 9
    prepare_wine_root
    prepare_djvused
    ;;
  wine)
    shift
    [ -d "$wine_root" ] || fail "no Wine root in $wine_root; run: bash $0 prepare"
    [ -z "${WINEPREFIX:-}" ] || start_session
    # By its full path: the root's /usr/bin/wine, never a wrapper that PATH finds.
    in_root /usr/bin/wine "$@"
    ;;
  djvused)
    [ -f "$djvused_exe" ] || fail "no djvused.exe in $cache; run: bash $0 prepare"
    echo "$djvused_exe"
    ;;
  *)
    fail "usage: windows-host.sh prepare | wine ARG... | djvused"
    ;;
esac
