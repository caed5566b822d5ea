#!/usr/bin/env bash
# Installs what is missing, builds the release binary and converts the sample
# log of examples/ into demo-output/, with its HTML page.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target navdigest
rm -rf demo-output && mkdir -p demo-output
cd demo-output
../build/navdigest --html ../examples/drive.qbp
echo
echo "Reports written to $(pwd):"
ls -1
echo
echo "Open the page in a browser: file://$(pwd)/drive.html"
