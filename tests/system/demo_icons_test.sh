#!/usr/bin/env bash
# Runs the README's demo (tools/demo.sh) into a build tree, a prefix and an
# output directory of the test's own, and checks that every icon the demo's
# KML names is a file on disk under the prefix it installed to.
#
#   demo_icons_test.sh SOURCE_DIR TREE
set -euo pipefail
source_dir=$1 tree=$2
. "$(dirname "$0")/system_lib.sh"

started=$(date +%s)
tmp=$(mktemp -d /tmp/navdigest-demo.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
NAVDIGEST_DEMO_BUILD=$tree NAVDIGEST_DEMO_PREFIX=$tmp/prefix NAVDIGEST_DEMO_OUTPUT=$tmp/demo-output \
    bash "$source_dir/tools/demo.sh" >"$tmp/demo.log" 2>&1 || { tail -n 40 "$tmp/demo.log"; fail "the demo failed"; }
icons=$(kml_icons_on_disk "$tmp/demo-output/drive.kml")
[ "$icons" = "$tmp/prefix/share/navdigest/kml-icons" ] || fail "the demo's KML points at icons in $icons"
for f in bin/navdigest share/man/man1/navdigest.1.gz share/bash-completion/completions/navdigest \
    share/doc/navdigest/README.md; do
    [ -f "$tmp/prefix/$f" ] || fail "the demo did not install $f"
done
echo "every icon of the demo's KML is on disk in $icons ($(($(date +%s) - started)) s)"
