#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian/Ubuntu packages that building and testing need, when missing.
# Required: the compiler, CMake, Ninja, Qt 6 (with Qt Multimedia: the preview plays sounds; Qt's
# translation tools and its own translations: the windows speak English and Russian), zlib,
# libimagequant (re-skinning reduces colours to a palette), nlohmann's JSON library (a sprite sheet's
# frame list), ISA-L, libpng, giflib, GoogleTest, the peers the
# tests run (gzip, python3, ImageMagick), clang-format (the test command checks formatting), and what the
# install test checks the installed tree and the Debian package with (desktop-file-utils,
# appstream, shared-mime-info, man-db, dpkg-dev and file for cpack, lintian), shellcheck (the
# test command checks the shell scripts and the completion). Optional, installed when
# the distribution has them: gio (libglib2.0-bin, the file type detected as a desktop does),
# clang with its fuzzer runtime (the
# fuzzing pass), Xvfb (screenshots), igzip (package isal) and pigz (peers of the
# benchmarks under bench/), libdeflate-gzip (package libdeflate-tools, a peer of the extraction benchmark).
set -euo pipefail
required=(cmake ninja-build g++ qt6-base-dev qt6-multimedia-dev qt6-tools-dev qt6-l10n-tools qt6-translations-l10n zlib1g-dev libisal-dev libdeflate-dev libpng-dev libgif-dev libimagequant-dev nlohmann-json3-dev libgtest-dev gzip python3 imagemagick clang-format git
  desktop-file-utils appstream shared-mime-info man-db dpkg-dev file lintian shellcheck)
optional=(libglib2.0-bin clang libclang-rt-dev xvfb xauth isal pigz libdeflate-tools)
missing() {
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}
mapfile -t need < <(missing "${required[@]}")
mapfile -t want < <(missing "${optional[@]}")
[ ${#need[@]} -eq 0 ] && [ ${#want[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
if [ ${#need[@]} -gt 0 ]; then
  echo "Installing: ${need[*]}"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi
for p in "${want[@]}"; do
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "$p" >/dev/null 2>&1 ||
    echo "Optional package $p is not available here; skipped."
done
