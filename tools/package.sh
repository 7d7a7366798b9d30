#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package (build/vantrel_<version>-1_<arch>.deb) and installs it
# with apt-get, which also installs the libraries it depends on.
#   tools/package.sh            build and install
#   tools/package.sh --no-install   build the package only
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh
tools/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
(cd build && cpack -G DEB)
deb=$(find build -maxdepth 1 -name 'vantrel_*.deb' -printf '%T@ %p\n' | sort -rn | head -1 | cut -d' ' -f2-)
echo "Package: $deb"
[ "${1:-}" = --no-install ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get install -y "./$deb"
