#!/usr/bin/env bash
# Installs what is missing, builds the release binary, installs it under
# /usr/local (the program, the KML icons its documents point at, the manual
# page, the bash completion and the docs) and converts the sample log of
# examples/ with the installed program into demo-output/, with its HTML page.
#
# NAVDIGEST_DEMO_BUILD, NAVDIGEST_DEMO_PREFIX and NAVDIGEST_DEMO_OUTPUT change
# the build tree (build), the prefix (/usr/local) and the output directory
# (demo-output); the tests run the demo into directories of their own.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$(pwd)
build=${NAVDIGEST_DEMO_BUILD:-build}
prefix=${NAVDIGEST_DEMO_PREFIX:-/usr/local}
output=${NAVDIGEST_DEMO_OUTPUT:-demo-output}
bash tools/install-deps.sh
# What is installed is a release build, whatever the tree had been configured with before.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DNAVDIGEST_SANITIZE=OFF -DNAVDIGEST_TSAN=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target navdigest navdigest_usage_docs
if ! cmake --install "$build" >/dev/null; then
    echo "Cannot install under $prefix: run as root, or choose a prefix of your own:" >&2
    echo "  NAVDIGEST_DEMO_PREFIX=\$HOME/.local bash tools/demo.sh" >&2
    exit 1
fi
rm -rf "$output" && mkdir -p "$output"
cd "$output"
"$prefix/bin/navdigest" --html "$(realpath --relative-to=. "$source_dir/examples/drive.qbp")"
echo
echo "Installed under $prefix: bin/navdigest, the KML icons in share/navdigest/kml-icons, man navdigest, the bash completion."
echo "Reports written to $(pwd):"
ls -1
echo
echo "Open the page in a browser: file://$(pwd)/drive.html"
echo "Open the track in a globe viewer: $(pwd)/drive.kml"
