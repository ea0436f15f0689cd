#!/usr/bin/env bash
# Checks the Debian package as Debian's own tools see it.
# Usage: deb_test.sh CASE DEB VERSION TOOL SPLITTER SOURCE_DIR SCRATCH_DIR, where CASE is one of
#   passes_lintian       lintian reports no error and no warning
#   holds_exactly_its_files
#                        exactly the listed files, owned by root, modes 0755
#                        and 0644, both programs byte for byte the build's; the
#                        control fields
#   installs_on_debian_12_and_splits_a_document
#   installs_on_debian_13_and_splits_a_document
#                        apt-get installs it into a throwaway minimal root of
#                        that Debian, bringing djvulibre-bin as recommended,
#                        and djvu-split-document then splits a document there
set -euo pipefail

case_name=$1
deb=$2
version=$3
tool=$4
splitter=$5
source_dir=$6
scratch=$7
. "$source_dir/tests/shell_test_lib.sh"

[ -f "$deb" ] || fail "no package $deb; make it first: cmake --workflow --preset deb"
fresh_scratch "$scratch"

case $case_name in
  passes_lintian)
    command -v lintian > /dev/null || fail "lintian not found: install it (Debian: apt-get install lintian)"
    # Informational tags are shown too, but only errors and warnings fail.
    lintian --info --display-info --fail-on error,warning "$deb" || fail "lintian found errors or warnings"
    echo "lintian: no error, no warning"
    ;;
  holds_exactly_its_files)
    expected="drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/bin/
-rwxr-xr-x root/root ./usr/bin/djvu-split-document
-rwxr-xr-x root/root ./usr/bin/djvu-split-script
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/djvu-split-script/
-rw-r--r-- root/root ./usr/share/doc/djvu-split-script/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/djvu-split-script/copyright
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man1/
-rw-r--r-- root/root ./usr/share/man/man1/djvu-split-document.1.gz
-rw-r--r-- root/root ./usr/share/man/man1/djvu-split-script.1.gz"
    listed=$(dpkg-deb --contents "$deb" | awk '{ print $1, $2, $6 }' | sort -k 3)
    [ "$listed" = "$expected" ] || fail "the package holds:
$listed"
    dpkg-deb --extract "$deb" "$scratch/root"
    cmp "$tool" "$scratch/root/usr/bin/djvu-split-script" || fail "the packaged tool is not the build's"
    cmp "$splitter" "$scratch/root/usr/bin/djvu-split-document" || fail "the packaged djvu-split-document is not the build's"
    for page in djvu-split-script djvu-split-document; do
      gzip -dc "$scratch/root/usr/share/man/man1/$page.1.gz" | cmp - "$source_dir/man/$page.1" ||
        fail "the man page $page.1.gz is not $page.1"
    done
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
      "$scratch/root/usr/share/doc/djvu-split-script/copyright" || fail "copyright is not machine-readable"
    # control fields
    [ "$(dpkg-deb --field "$deb" Package)" = djvu-split-script ] || fail "wrong Package"
    [ "$(dpkg-deb --field "$deb" Version)" = "$version" ] || fail "Version is not the project's $version"
    [ "$(dpkg-deb --field "$deb" Architecture)" = "$(dpkg --print-architecture)" ] || fail "wrong Architecture"
    [[ $(dpkg-deb --field "$deb" Depends) =~ ^libc6\ \(\>=\ [0-9.]+\)$ ]] ||
      fail "Depends is '$(dpkg-deb --field "$deb" Depends)', not libc6 alone"
    [ "$(dpkg-deb --field "$deb" Recommends)" = djvulibre-bin ] || fail "djvulibre-bin is not recommended"
    dpkg-deb --info "$deb"
    ;;
  installs_on_debian_*_and_splits_a_document)
    release=${case_name#installs_on_debian_}
    release=${release%%_*}
    bash "$source_dir/scripts/debian-host.sh" prepare "$release"
    command -v cjb2 > /dev/null || fail "DjVuLibre (cjb2, djvm, ddjvu) not found to make and check the document"
    bash "$source_dir/tests/make-sample-document.sh" "$scratch/document.djvu" 12
    cp "$deb" "$scratch/"
    # The split runs on the Debian root alone; the pages are checked here.
    bash "$source_dir/scripts/debian-host.sh" run "$release" "$scratch" sh -ec "
      apt-get install -y -q ./$(basename "$deb") > apt.log
      dpkg-query --show --showformat '\${Status}\n' djvulibre-bin | grep -qx 'install ok installed'
      command -v djvu-split-document > where.txt
      djvu-split-document /work/document.djvu"
    [ "$(cat "$scratch/where.txt")" = /usr/bin/djvu-split-document ] || fail "djvu-split-document is not in /usr/bin"
    check_split "$scratch/document.djvu" "$scratch/document-pages/output"
    echo "installed with apt-get on Debian $release; djvu-split-document split 12 pages"
    ;;
  *)
    fail "no such case"
    ;;
esac
