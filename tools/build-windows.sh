#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-builds the cores, vantrel-cli.exe and the Windows tests for x86_64
# Windows with Debian's mingw-w64 into build-windows/bin/ (statically linked:
# the programs need no DLLs), and the test plug-in DLLs for x86_64 and i686.
# Installs what is missing: mingw-w64, zlib for mingw, Wine, GoogleTest's source.
#   tools/build-windows.sh [BUILD_DIR]
#   tools/build-windows.sh --install-only   what is missing, nothing built (fails when it cannot)
set -euo pipefail
cd "$(dirname "$0")/.."
install_only=0
if [ "${1:-}" = --install-only ]; then
  install_only=1
  shift
fi
dir=${1:-build-windows}
need=()
# wine64 holds the emulator, wine the wine and wineserver commands the tests run.
for p in mingw-w64 libz-mingw-w64-dev googletest wine64 wine ninja-build cmake; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi
[ $install_only = 1 ] && exit 0
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include >/dev/null
cmake --build "$dir"
