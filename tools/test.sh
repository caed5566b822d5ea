#!/usr/bin/env bash
# Installs what is missing (the browser of the HTML page tests and the GIS
# readers too), fetches the XML schemas of the GIS outputs, builds
# with AddressSanitizer and UndefinedBehaviorSanitizer, runs every test (the
# Python package's too), installs the Python package with pip into a virtual
# environment and runs its tests against that installation, runs
# the tests of conversions on several threads (each also on two threads of
# its own) and of the ring between those once more in a ThreadSanitizer
# build, then fuzzes the frame parser, the message log and the JSON-line path
# for about a minute.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh --tests
# The GPX 1.1 and KML 2.2 schemas for the GIS output tests (also a test fixture of ctest).
bash tools/fetch-schemas.sh build-test/schemas
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DNAVDIGEST_SANITIZE=ON >/dev/null
cmake --build build-test -j"$(nproc)"
ctest --test-dir build-test --output-on-failure -j"$(nproc)"
# The Python package as a user installs it (pip into a virtual environment of Debian's interpreter,
# a Release build of the extension), and its tests once more against that installation.
/usr/bin/python3 -m venv --system-site-packages build-test/venv
NAVDIGEST_BUILD_JOBS="$(nproc)" build-test/venv/bin/python -m pip install --no-build-isolation --quiet ./python
(cd build-test && NAVDIGEST_BIN="$PWD/navdigest" NAVDIGEST_TOOLS_DIR="$PWD" ASAN_OPTIONS=detect_leaks=0 \
    venv/bin/python -m pytest -q -p no:cacheprovider ../python/tests)
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DNAVDIGEST_TSAN=ON -DNAVDIGEST_BENCH=OFF >/dev/null
cmake --build build-tsan -j"$(nproc)" --target frontend_conversion_threads_test frontend_chunk_ring_test
TSAN_OPTIONS=halt_on_error=1 build-tsan/tests/frontend_conversion_threads_test
TSAN_OPTIONS=halt_on_error=1 build-tsan/tests/frontend_chunk_ring_test
bash tools/fuzz.sh
