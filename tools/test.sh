#!/usr/bin/env bash
# Installs what is missing (the browser of the HTML page tests too), builds
# with AddressSanitizer and UndefinedBehaviorSanitizer, runs every test, then
# fuzzes the frame parser, the message log and the JSON-line path for about a
# minute.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh --tests
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DNAVDIGEST_SANITIZE=ON >/dev/null
cmake --build build-test -j"$(nproc)"
ctest --test-dir build-test --output-on-failure -j"$(nproc)"
bash tools/fuzz.sh
