#!/usr/bin/env bash
# Checks the Debian package, as Debian's own tools see it, and the way it is
# made. The source package and the .changes lie beside DEB.
# Usage: deb_test.sh CASE DEB VERSION SOURCE_DIR SCRATCH_DIR, where CASE is one of
#   passes_lintian       lintian, pedantic, reports no error, warning or
#                        pedantic hint on the .dsc, the .changes and the .deb
#   holds_exactly_its_files
#                        exactly the listed files, owned by root, modes 0755
#                        and 0644; both programs stripped, position-independent
#                        and with read-only relocations; the man pages, the
#                        copyright and the changelog those of debian/ and man/;
#                        the control fields
#   installs_on_debian_12_and_splits_a_document
#   installs_on_debian_13_and_splits_a_document
#                        apt-get installs it into a throwaway minimal root of
#                        that Debian, bringing djvulibre-bin, and
#                        djvu-split-document then splits a document there
#   passes_its_autopkgtest_on_debian_12
#   passes_its_autopkgtest_on_debian_13
#                        debian/tests, run by autopkgtest (null runner) as root
#                        with no --user, as Debian's CI runs it (the test goes
#                        on as nobody), against the .deb in a throwaway root
#   builds_from_source_on_debian_12_with_readme_packages
#   builds_from_source_on_debian_13_with_readme_packages
#                        in a throwaway minimal root with only the packages
#                        that README.md lists for it, README's recipe, run by a
#                        plain user with no network, makes the package with
#                        dpkg-buildpackage -us -uc; that Debian's lintian finds
#                        nothing in it, and its autopkgtest passes there
set -euo pipefail

case_name=$1
deb=$2
version=$3
source_dir=$4
scratch=$5
. "$source_dir/tests/shell_test_lib.sh"

[ -f "$deb" ] || fail "no package $deb; make it first: cmake --workflow --preset deb"
packages=$(dirname "$deb")
dsc=$packages/djvu-split-script_$version.dsc
changes=$packages/djvu-split-script_${version}_$(dpkg --print-architecture).changes
fresh_scratch "$scratch"

# The release of a case's name: installs_on_debian_12_... gives 12.
release=$(sed -n 's/.*_debian_\([0-9][0-9]*\)_.*/\1/p; s/.*_debian_\([0-9][0-9]*\)$/\1/p' <<< "$case_name")

# The command that runs lintian as the project wants it, in a root or here.
lintian_command='lintian --pedantic --display-info --fail-on error,warning,pedantic'

# autopkgtest_in_root DEB_NAME SOURCE_NAME: the shell commands that run the
# package's autopkgtest in a Debian root, with the null runner, as root and
# with no --user, as Debian's CI runs it, against /work/DEB_NAME and the
# source tree /work/SOURCE_NAME.
autopkgtest_in_root() {
  echo "
    apt-get install -y -q autopkgtest > apt-autopkgtest.log
    autopkgtest --output-dir=/tmp/autopkgtest ./$1 ./$2/ -- null > autopkgtest.log 2>&1 ||
      { status=\$?; cat autopkgtest.log; exit \$status; }"
}

case $case_name in
  passes_lintian)
    command -v lintian > /dev/null || fail "lintian not found: install it (Debian: apt-get install lintian)"
    for file in "$dsc" "$changes"; do [ -f "$file" ] || fail "no $file beside the package"; done
    # Informational tags are shown too; errors, warnings and pedantic hints fail.
    $lintian_command "$dsc" "$changes" "$deb" || fail "lintian found errors, warnings or pedantic hints"
    echo "lintian --pedantic: nothing on the .dsc, the .changes and the .deb"
    ;;
  holds_exactly_its_files)
    expected="drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/bin/
-rwxr-xr-x root/root ./usr/bin/djvu-split-document
-rwxr-xr-x root/root ./usr/bin/djvu-split-script
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/bash-completion/
drwxr-xr-x root/root ./usr/share/bash-completion/completions/
-rw-r--r-- root/root ./usr/share/bash-completion/completions/djvu-split-document
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/djvu-split-script/
-rw-r--r-- root/root ./usr/share/doc/djvu-split-script/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/djvu-split-script/copyright
drwxr-xr-x root/root ./usr/share/locale/
drwxr-xr-x root/root ./usr/share/locale/ru/
drwxr-xr-x root/root ./usr/share/locale/ru/LC_MESSAGES/
-rw-r--r-- root/root ./usr/share/locale/ru/LC_MESSAGES/djvu-split-script.mo
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man1/
-rw-r--r-- root/root ./usr/share/man/man1/djvu-split-document.1.gz
-rw-r--r-- root/root ./usr/share/man/man1/djvu-split-script.1.gz
drwxr-xr-x root/root ./usr/share/man/ru/
drwxr-xr-x root/root ./usr/share/man/ru/man1/
-rw-r--r-- root/root ./usr/share/man/ru/man1/djvu-split-document.1.gz"
    listed=$(dpkg-deb --contents "$deb" | awk '$6 != "./" { print $1, $2, $6 }' | sort -k 3)
    [ "$listed" = "$expected" ] || fail "the package holds:
$listed"
    dpkg-deb --extract "$deb" "$scratch/root"
    for program in djvu-split-script djvu-split-document; do
      file=$scratch/root/usr/bin/$program
      readelf --file-header "$file" | grep -q 'Type: *DYN' || fail "$program is not position-independent"
      readelf --dynamic "$file" | grep -q 'FLAGS.*BIND_NOW' || fail "$program binds lazily"
      readelf --program-headers "$file" | grep -q GNU_RELRO || fail "$program has no read-only relocations"
      ! readelf --section-headers "$file" | grep -q '\.symtab' || fail "$program is not stripped"
    done
    for page in djvu-split-script djvu-split-document; do
      gzip -dc "$scratch/root/usr/share/man/man1/$page.1.gz" | cmp - "$source_dir/man/$page.1" ||
        fail "the man page $page.1.gz is not $page.1"
    done
    doc=$scratch/root/usr/share/doc/djvu-split-script
    cmp "$doc/copyright" "$source_dir/debian/copyright" || fail "copyright is not debian/copyright"
    gzip -dc "$doc/changelog.gz" | cmp - "$source_dir/debian/changelog" || fail "changelog.gz is not debian/changelog"
    # The copyright's licence is LICENSE's, as the machine-readable format
    # writes it in its own paragraph: indented, a blank line as ".".
    awk 'on; previous == "" && $0 == "License: Expat" { on = 1 } { previous = $0 }' "$source_dir/debian/copyright" |
      sed 's/^ //; s/^\.$//' |
      cmp - <(tail -n +5 "$source_dir/LICENSE") || fail "debian/copyright's licence text is not LICENSE's"
    # control fields
    [ "$(dpkg-deb --field "$deb" Package)" = djvu-split-script ] || fail "wrong Package"
    [ "$(dpkg-deb --field "$deb" Version)" = "$version" ] || fail "Version is not the project's $version"
    [ "$(dpkg-deb --field "$deb" Architecture)" = "$(dpkg --print-architecture)" ] || fail "wrong Architecture"
    [[ $(dpkg-deb --field "$deb" Depends) =~ ^djvulibre-bin,\ libc6\ \(\>=\ [0-9.]+\)$ ]] ||
      fail "Depends is '$(dpkg-deb --field "$deb" Depends)', not djvulibre-bin and libc6"
    dpkg-deb --info "$deb"
    ;;
  installs_on_debian_*_and_splits_a_document)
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
  passes_its_autopkgtest_on_debian_*)
    bash "$source_dir/scripts/debian-host.sh" prepare "$release"
    bash "$source_dir/scripts/debian-host.sh" keep "$release" autopkgtest jq locales
    cp "$deb" "$scratch/"
    dpkg-source --extract "$dsc" "$scratch/source" > /dev/null
    bash "$source_dir/scripts/debian-host.sh" run "$release" "$scratch" bash -ec \
      "$(autopkgtest_in_root "$(basename "$deb")" source)" || fail "the autopkgtest failed on Debian $release"
    grep -E '^splits-a-document +PASS$' "$scratch/autopkgtest.log" || fail "no PASS for splits-a-document"
    echo "autopkgtest on Debian $release: splits-a-document passed"
    ;;
  builds_from_source_on_debian_*_with_readme_packages)
    # README's recipe: its apt-get line for the package, then its command.
    readme_packages=$(sed -n 's/^apt-get install \(.*debhelper.*\)$/\1/p' "$source_dir/README.md")
    [ "$(wc -l <<< "$readme_packages")" -eq 1 ] && [ -n "$readme_packages" ] ||
      fail "README.md has not exactly one 'apt-get install ... debhelper ...' line"
    readme_command=$(grep -o '^cmake --workflow --preset deb\b' "$source_dir/README.md") ||
      fail "README.md does not say 'cmake --workflow --preset deb'"
    bash "$source_dir/scripts/debian-host.sh" prepare "$release"
    # shellcheck disable=SC2086
    bash "$source_dir/scripts/debian-host.sh" keep "$release" $readme_packages lintian autopkgtest jq locales
    # The files git knows, as the source package holds them.
    dpkg-source --extract "$dsc" "$scratch/source" > /dev/null
    bash "$source_dir/scripts/debian-host.sh" run "$release" "$scratch" bash -ec "
      apt-get install -y -q --no-install-recommends $readme_packages > apt-build.log
      useradd --create-home builder
      chown -R builder: source
      # A plain user, and no network from here on.
      unshare --net setpriv --reuid=builder --regid=builder --init-groups env HOME=/home/builder \
        sh -c 'cd source && $readme_command' > build.log 2>&1 || { status=\$?; tail -n 50 build.log; exit \$status; }
      apt-get install -y -q lintian > apt-lintian.log
      cd source/build/deb
      $lintian_command *.dsc *.changes *.deb > /work/lintian.log 2>&1 || { status=\$?; cat /work/lintian.log; exit \$status; }
      cp *.deb /work/
      cd /work
      $(autopkgtest_in_root "djvu-split-script_${version}_$(dpkg --print-architecture).deb" source)" ||
      fail "README's recipe, lintian or the autopkgtest failed on Debian $release"
    cat "$scratch/lintian.log"
    grep -E '^splits-a-document +PASS$' "$scratch/autopkgtest.log" || fail "no PASS for splits-a-document"
    echo "Debian $release with $readme_packages: built by a plain user offline; lintian quiet; autopkgtest passed"
    ;;
  *)
    fail "no such case"
    ;;
esac
