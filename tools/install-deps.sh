#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, skipping those
# already there, and the npm packages pinned in package-lock.json (`npm ci`,
# only when node_modules does not match the lock file yet).
#
#   bash tools/install-deps.sh           what the build needs
#   bash tools/install-deps.sh --tests   and what the tests need besides: the browser of the HTML page
#                                        tests (Chromium, large) and the readers the GIS outputs are
#                                        checked with (xmllint, GPSBabel, Python; GDAL is there already),
#                                        the job runners the campaign recipes are tested on (Slurm with
#                                        munge, OpenSSH's server, GNU parallel), man-db, bash-completion and
#                                        dpkg-dev for the package tests. Their services are not started:
#                                        each test starts its own on 127.0.0.1 and stops it.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake g++ make libgtest-dev libjsmn-dev libzip-dev gnuplot-nox gdal-bin clang libclang-rt-14-dev)
# The Python package (python/): built with pybind11 for Debian's /usr/bin/python3, installed with
# pip into a virtual environment, used with numpy and pandas; matplotlib draws its example.
packages+=(python3 python3-dev python3-pybind11 python3-numpy python3-pandas python3-setuptools python3-pip
           python3-venv python3-matplotlib)
if [ "${1:-}" = "--tests" ]; then
    # python3 reads the JSON statistics and the summary CSV in the batch
    # tests; GNU parallel runs the recipe of docs/campaigns.md. xmllint,
    # GPSBabel and python3 read the GIS outputs (GDAL is there already).
    # pytest runs the Python package's tests.
    packages+=(chromium python3 parallel libxml2-utils gpsbabel python3-pytest)
    packages+=(slurm-wlm munge openssh-server openssh-client man-db bash-completion dpkg-dev)
fi
# Node.js and npm from Debian unless the machine already has them (from wherever).
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    # Packages of services (munge, slurmctld, slurmd, sshd) would start them
    # for the whole machine; a policy that refuses starts keeps them stopped
    # while they are installed.
    policy=/usr/sbin/policy-rc.d
    if [ ! -e "$policy" ]; then
        printf '#!/bin/sh\nexit 101\n' >"$policy"
        chmod 755 "$policy"
        trap 'rm -f "$policy"' EXIT
    fi
    apt-get update -qq
    apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# The stamp holds the checksum of the lock file that node_modules was installed from.
# --ignore-scripts: no package runs code at install time (none needs to, and no browser is fetched).
stamp=node_modules/.navdigest-lock.sha256
want=$(sha256sum package-lock.json | cut -d' ' -f1)
if [ "$(cat "$stamp" 2>/dev/null)" != "$want" ]; then
    echo "Installing the npm packages of package-lock.json"
    npm ci --ignore-scripts --no-audit --no-fund --loglevel=error
    echo "$want" >"$stamp"
fi
