#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, skipping those
# already there.
set -euo pipefail
packages=(cmake g++ make libgtest-dev libjsmn-dev gnuplot-nox gdal-bin clang libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq "${missing[@]}" >/dev/null
fi
