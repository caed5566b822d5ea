#!/usr/bin/env bash
# Builds the Debian package with CPack from a release tree configured for
# /usr, installs it with apt-get as a colleague would, uses what it installed
# (the program on the sample log, whose KML icons must be on disk and whose
# reports must equal those of the program under test but for the icons' URL;
# the manual page; the completion through bash-completion's loader), and
# removes it again, leaving none of its files behind.
#
#   deb_package_test.sh SOURCE_DIR TREE NAVDIGEST
set -euo pipefail
source_dir=$1 tree=$2 navdigest=$3
. "$(dirname "$0")/system_lib.sh"

require cmake cmake cpack
require dpkg-dev dpkg-shlibdeps
require man-db man
[ -f /usr/share/bash-completion/bash_completion ] ||
    fail "Debian's bash-completion is not installed (bash tools/install-deps.sh --tests installs it)"
require_root
if dpkg-query -W -f='${Status}' navdigest 2>/dev/null | grep -q "install ok installed"; then
    fail "a navdigest package is installed already; this test installs and removes its own (apt-get remove navdigest first)"
fi

started=$(date +%s)
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$source_dir" -B "$tree" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DNAVDIGEST_TESTS=OFF \
    -DNAVDIGEST_BENCH=OFF -DNAVDIGEST_SANITIZE=OFF -DNAVDIGEST_TSAN=OFF "${launcher[@]}" >/dev/null
cmake --build "$tree" -j"$(nproc)" >"$tree/build.log" 2>&1 || { tail -n 40 "$tree/build.log"; fail "the release build failed"; }
rm -f "$tree"/navdigest_*.deb
(cd "$tree" && cpack -G DEB >cpack.log 2>&1) || { cat "$tree/cpack.log"; fail "cpack -G DEB failed"; }
deb=$(realpath "$tree"/navdigest_*.deb)
echo "built $(basename "$deb") in $(($(date +%s) - started)) s; Depends: $(dpkg-deb -f "$deb" Depends)"
dpkg-deb -f "$deb" Depends | grep -q "libzip" || fail "the package does not declare its dependency on libzip"
dpkg-deb -f "$deb" Depends | grep -q "libasan" && fail "the package was built with the sanitizers"

tmp=$(mktemp -d /tmp/navdigest-deb.XXXXXX)
# apt-get, waiting while another apt-get or dpkg of the machine holds one of its locks.
apt_get()
{
    local attempt
    for attempt in $(seq 60); do
        DEBIAN_FRONTEND=noninteractive apt-get -y -qq -o DPkg::Lock::Timeout=300 "$@" >"$tmp/apt.log" 2>&1 && return 0
        grep -q "Could not get lock\|is held by\|Unable to acquire" "$tmp/apt.log" || return 1
        sleep 5
    done
    return 1
}
installed=
remove_package()
{
    if [ -n "$installed" ]; then
        apt_get purge navdigest || dpkg --purge navdigest >/dev/null 2>&1 || true
    fi
    rm -rf "$tmp"
}
trap remove_package EXIT
trap 'exit 1' INT TERM HUP

installed=1
apt_get install "$deb" || { cat "$tmp/apt.log"; fail "apt-get install $(basename "$deb") failed"; }
dpkg-query -W -f='${Status}' navdigest | grep -q "install ok installed" || fail "the package is not installed"

[ "$(/usr/bin/navdigest --version)" = "navdigest v2.3.6." ] || fail "navdigest --version: $(/usr/bin/navdigest --version)"
sample=/usr/share/doc/navdigest/examples/drive.qbp
mkdir "$tmp/installed" "$tmp/built"
(cd "$tmp/installed" && /usr/bin/navdigest --all-formats "$sample" >../installed.out) ||
    fail "the installed navdigest failed on the sample: $(cat "$tmp/installed.out")"
icons=$(kml_icons_on_disk "$tmp/installed/drive.kml")
[ "$icons" = /usr/share/navdigest/kml-icons ] || fail "the KML points at icons in $icons"
# The same reports as the program under test, but for where the icons are.
(cd "$tmp/built" && "$navdigest" --all-formats "$sample" >../built.out) || fail "navdigest failed on the sample"
[ "$(ls "$tmp/installed")" = "$(ls "$tmp/built")" ] || fail "other reports: $(ls "$tmp/installed") / $(ls "$tmp/built")"
for f in $(ls "$tmp/installed"); do
    if [ "$f" = drive.kml ]; then
        cmp <(sed 's|file://[^<]*/kml-icons/|ICONS/|g' "$tmp/installed/$f") \
            <(sed 's|file://[^<]*/kml-icons/|ICONS/|g' "$tmp/built/$f") || fail "drive.kml differs beyond the icons' URL"
    else
        cmp "$tmp/installed/$f" "$tmp/built/$f" || fail "$f differs from the one of the program under test"
    fi
done
echo "the installed program wrote $(ls "$tmp/installed" | wc -l) reports of the sample, its KML icons on disk"

[ "$(man -w navdigest)" = /usr/share/man/man1/navdigest.1.gz ] || fail "man -w navdigest: $(man -w navdigest 2>&1)"
LC_ALL=C MANWIDTH=120 man navdigest 2>/dev/null | grep -q -- "--all-formats" || fail "man navdigest does not show the options"
[ -f /usr/share/bash-completion/completions/navdigest ] || fail "no bash completion installed"
loaded=$(bash -c 'source /usr/share/bash-completion/bash_completion; __load_completion navdigest && complete -p navdigest')
[ "$loaded" = "complete -F _navdigest navdigest" ] || fail "bash-completion does not load the completion: $loaded"

files=$(dpkg -L navdigest)
apt_get purge navdigest || { cat "$tmp/apt.log"; fail "apt-get purge navdigest failed"; }
installed=
dpkg-query -W -f='${Status}' navdigest 2>/dev/null | grep -q "install ok installed" && fail "the package is still installed"
for f in $files; do
    [ -d "$f" ] && continue
    [ ! -e "$f" ] || fail "$f is left after the package was removed"
done
for d in /usr/share/navdigest /usr/share/doc/navdigest; do
    [ ! -e "$d" ] || fail "$d is left after the package was removed"
done
echo "installed, used and removed in $(($(date +%s) - started)) s"
